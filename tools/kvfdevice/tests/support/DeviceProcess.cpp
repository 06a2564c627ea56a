/*
 * Runs the simulated device as a child process for a test and talks to it over a local socket, one
 * command line per connection. The constructor points the device link at a private folder, Start
 * forks the device and polls its control socket, and Stop or Kill reaps it; m_pid is -1 while
 * there is no child to reap. Packets are checked through the trace file, which TakePcPackets reads
 * on from where its last call stopped.
 */
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include "device/DevCtl.h"
#include "platform/Clock.h"
#include "platform/LocalSocket.h"
#include "tools/kvfdevice/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

CDeviceProcess::CDeviceProcess() : m_link(m_folder.File("link")), m_trace(m_folder.File("trace"))
{
    fs::create_directory(m_link);
    // The replace option sets exactly 0700, dropping group and other bits that the umask may have
    // let through.
    fs::permissions(m_link, fs::perms::owner_all, fs::perm_options::replace);
    DevCtlSetLinkFolder(m_link);
    DevCtlSetTimeout(kTimeoutMs);
}

CDeviceProcess::~CDeviceProcess()
{
    // The link is released while the device still runs; Stop then returns at once if no child is
    // left.
    DevCtlRelease();
    Stop();
    DevCtlSetLinkFolder(std::string());
}

bool CDeviceProcess::Start(const std::vector<std::string>& options)
{
    std::vector<std::string> words = {KVFDEVICE_PATH,  "--memory", MemoryRoot(), "--card", CardRoot(),
                                      "--link-folder", m_link,     "--trace",    m_trace};
    words.insert(words.end(), options.begin(), options.end());
    pid_t child = ::fork();
    if (child < 0)
        return false;
    // The argv pointers reach into words, so that vector must stay unchanged until execv. When
    // execv fails, _exit ends the child without running the test program's exit handlers or
    // flushing its copied buffers.
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // The device's own greeting would only clutter the test's output.
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout))
            (void)quiet;
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    m_pid = child;
    // 250 tries with 20 ms between them give the device at least 5 seconds. On failure m_pid stays
    // set, so the destructor still reaps the child.
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (Control("state").rfind("ok", 0) == 0)
            return true;
        Sleep(20);
    }
    return false;
}

void CDeviceProcess::Stop()
{
    if (m_pid < 0)
        return;
    Control("quit");
    int status = 0;
    for (int attempt = 0; attempt < 250; ++attempt) {
        // WNOHANG gives 0 while the child runs, and its pid once it has ended and been reaped.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        Sleep(20);
    }
    Kill();
}

void CDeviceProcess::Kill()
{
    if (m_pid < 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

std::string CDeviceProcess::Control(const std::string& command)
{
    CLocalConnection connection;
    if (!connection.Connect(m_link + "/" + kControlSocketName, 2000))
        return "error: no device";
    std::string line = command + "\n";
    if (!connection.SendAll(line.data(), line.size(), 2000))
        return "error: not sent";
    std::string answer;
    char c = 0;
    // Reads byte by byte so that nothing past the newline is taken. A time-out or the 65536 byte
    // limit ends the loop too, and what came so far is returned.
    while (answer.size() < 65536 && connection.ReceiveAll(&c, 1, 5000) && c != '\n')
        answer.push_back(c);
    return answer;
}

void CDeviceProcess::WaitIdle()
{
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (Control("state").find("session=0") != std::string::npos)
            return;
        Sleep(10);
    }
    // A non-fatal failure: the test is marked failed but runs on.
    ADD_FAILURE() << "the device still serves a session";
}

std::vector<std::string> CDeviceProcess::TakePcPackets()
{
    std::string trace = ReadFileBytes(m_trace);
    std::vector<std::string> packets;
    size_t at = std::min(m_traceRead, trace.size());
    const std::string prefix = "pc packet ";
    while (at < trace.size()) {
        size_t end = trace.find('\n', at);
        // A last line without its newline is still being written; the offset stays at its start,
        // so the next call gets it whole.
        if (end == std::string::npos)
            break;
        std::string line = trace.substr(at, end - at);
        // "pc packet LENGTH HEX": the hexadecimal bytes.
        size_t blank = line.find(' ', prefix.size());
        // In "pc packet 8 0A1B" the prefix takes 10 characters, the blank after the length is at
        // 11 and the bytes start at 12.
        if (line.rfind(prefix, 0) == 0 && blank != std::string::npos)
            packets.push_back(line.substr(blank + 1));
        at = end + 1;
    }
    m_traceRead = at;
    return packets;
}

std::vector<std::string> ListFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code overloads, a folder that does not exist gives an empty list instead of
    // an exception.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file())
            names.push_back(fs::relative(it->path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
