// kvfdevice: the simulated reading device. It serves the device link's socket until it is told
// to quit on its control socket or ends by a signal; with --control it sends one control command
// line to a running device and prints the answer.
#include "tools/kvfdevice/SimulatedDevice.h"

#include "platform/LocalSocket.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The signal handler touches nothing but this flag: a volatile sig_atomic_t may be written from a
// handler, where printing or taking a lock may not. main gives Run a predicate that reads it, so
// stopping happens in ordinary code.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void PrintUsage()
{
    std::fprintf(stderr, "usage: kvfdevice --memory DIR --card DIR [--link-folder DIR] [--trace FILE]\n"
                         "                 [--memory-capacity BYTES] [--card-capacity BYTES] [--builtin NAME.FPD]...\n"
                         "                 [--card-state present|protected|absent] [--unplugged]\n"
                         "       kvfdevice [--link-folder DIR] --control \"COMMAND\"\n"
                         "The link folder defaults to the program's: $XDG_RUNTIME_DIR/lectoria, else\n"
                         "/tmp/lectoria-UID/lectoria.\n");
}

// Returns the exit code of the process: 0 when the answer begins with "ok", so "ok none" counts as
// success, and 1 for any other answer, an empty one included, and for a failed connect or send.
int SendControl(const std::string& folder, const std::string& command)
{
    CLocalConnection connection;
    LocalSocketCheck check = LocalSocketCheck::Ok;
    if (!connection.Connect(folder + "/" + kControlSocketName, 5000, &check)) {
        std::fprintf(stderr, "kvfdevice: no device to control in %s\n", folder.c_str());
        return 1;
    }
    std::string line = command + "\n";
    if (!connection.SendAll(line.data(), line.size(), 5000))
        return 1;
    std::string answer;
    char c = 0;
    // Reading byte by byte ends exactly at the newline. A failed receive ends it too, and what had
    // arrived by then is still printed and judged. The size limit stops a peer that never sends a
    // newline.
    while (answer.size() < 65536 && connection.ReceiveAll(&c, 1, 10000) && c != '\n')
        answer.push_back(c);
    std::printf("%s\n", answer.c_str());
    return answer.rfind("ok", 0) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    SDeviceOptions options;
    std::string control;
    bool haveControl = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not read it as
        // an option itself. An option at the end of the line exits with 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                PrintUsage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (option == "--memory")
            options.memoryRoot = value();
        else if (option == "--card")
            options.cardRoot = value();
        else if (option == "--link-folder")
            options.linkFolder = value();
        else if (option == "--trace")
            options.tracePath = value();
        else if (option == "--memory-capacity")
            options.memoryCapacity = std::strtoull(value().c_str(), nullptr, 10);
        else if (option == "--card-capacity")
            options.cardCapacity = std::strtoull(value().c_str(), nullptr, 10);
        else if (option == "--builtin")
            options.builtIns.push_back(value());
        else if (option == "--unplugged")
            options.plugged = false;
        else if (option == "--card-state") {
            std::string state = value();
            options.card = state == "absent"      ? CardState::Absent
                           : state == "protected" ? CardState::Protected
                                                  : CardState::Present;
        } else if (option == "--control") {
            control = value();
            haveControl = true;
        } else {
            PrintUsage();
            return 2;
        }
    }
    // Settled after the loop, since --control may stand after the other options.
    if (options.linkFolder.empty())
        options.linkFolder = GetProgramRuntimeFolder("lectoria", !haveControl);
    // A control command leaves here, so it needs neither --memory nor --card.
    if (haveControl)
        return SendControl(options.linkFolder, control);
    if (options.memoryRoot.empty() || options.cardRoot.empty()) {
        PrintUsage();
        return 2;
    }
    // Set before Start, so a signal during start-up raises the flag and does not kill the process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    CSimulatedDevice device(options);
    if (!device.Start())
        return 1;
    std::printf("kvfdevice: serving in %s\n", options.linkFolder.c_str());
    // Output to a pipe is buffered in full, so without the flush a parent waiting for this line
    // would not see it.
    std::fflush(stdout);
    device.Run([] { return g_stop != 0; });
    device.Stop();
    return 0;
}
