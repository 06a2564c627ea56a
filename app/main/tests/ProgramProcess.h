// The program started as a user starts it, for the tests: the built program with its own home,
// data, settings and runtime folders, on the offscreen platform or on an X server of its own
// (Xvfb), where the desktop's keyboard and window queries come from xdotool.
#pragma once

#include "StoreTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace programtest {

// Runs the program (found on PATH when it has no "/") with the arguments and the environment;
// its output goes to output (a file, appended; empty: inherited). The process id.
inline pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> environment, const std::string& output = "",
                   int keepFd = -1)
{
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (!output.empty()) {
        int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
    }
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            ::close(fd);
    std::vector<char*> args, env;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    ::execvpe(args[0], args.data(), env.data());
    ::_exit(127);
}

// The environment of this process with the entries given replacing theirs.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& mine : entries)
            replaced = replaced || mine.starts_with(name);
        if (!replaced)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), entries.begin(), entries.end());
    return environment;
}

// Starts the program with its own home, data, settings and runtime folders under home; extra
// entries (the platform, the display) go into its environment. Its output goes to home/log.
inline pid_t StartProgram(const std::string& home, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extra = {"QT_QPA_PLATFORM=offscreen"})
{
    const std::string runtime = home + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    std::vector<std::string> environment = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                            "XDG_CONFIG_HOME=" + home + "/config", "XDG_RUNTIME_DIR=" + runtime,
                                            "ASAN_OPTIONS=detect_leaks=0"};
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<std::string> argv = {KVF_LECTORIA_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Spawn(argv, EnvironmentWith(environment), home + "/log");
}

// The exit status of a process that ends within the limit; -1 when it did not.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    int status = 0;
    const bool ended = storetest::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends the process by a signal and waits for it.
inline void EndProcess(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (WaitForExit(pid, std::chrono::seconds(10)) == -1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// Whether a program of the name is on PATH.
inline bool OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

// An X server of the test's own on a free display, ended with the object.
class CXServer {
public:
    CXServer() = default;
    ~CXServer() { EndProcess(m_pid); }
    CXServer(const CXServer&) = delete;
    CXServer& operator=(const CXServer&) = delete;

    // True once the server answers; the display is then ":N". The number is picked well above the
    // usual ones: a desktop's server on the same machine may own a low display's abstract socket
    // where its lock file is out of sight, and a client of ours would reach that server instead.
    bool Start(const std::string& log)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int number = 100 + static_cast<int>((::getpid() * 7 + attempt * 131) % 800);
            int fds[2];
            if (::pipe(fds) != 0)
                return false;
            m_pid = Spawn({"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                           "1280x1024x24", "-nolisten", "tcp"},
                          EnvironmentWith({}), log, fds[1]);
            ::close(fds[1]);
            std::string ready;
            char c = 0;
            while (::read(fds[0], &c, 1) == 1 && c != '\n')
                ready += c;
            ::close(fds[0]);
            m_display = ":" + std::to_string(number);
            // Ready only when it wrote its number and a client of ours is answered.
            if (!ready.empty() &&
                storetest::WaitFor([&] { return !Tool({"getdisplaygeometry"}).empty(); }, std::chrono::seconds(10)))
                return true;
            EndProcess(m_pid);
            m_pid = -1;
            m_display.clear();
        }
        return false;
    }
    const std::string& Display() const { return m_display; }

    // xdotool's output for the arguments on this display; empty when it failed.
    std::string Tool(const std::vector<std::string>& arguments) const
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            std::vector<std::string> environment = EnvironmentWith({"DISPLAY=" + m_display});
            std::vector<char*> env;
            for (std::string& e : environment)
                env.push_back(e.data());
            env.push_back(nullptr);
            ::execvpe(args[0], args.data(), env.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
    }

    // The shown windows whose name is the text, each with its width.
    std::vector<std::pair<std::string, int>> ShownWindows(const std::string& name) const
    {
        std::vector<std::pair<std::string, int>> windows;
        std::stringstream ids(Tool({"search", "--onlyvisible", "--name", "^" + name + "$"}));
        for (std::string id; std::getline(ids, id);) {
            std::stringstream geometry(Tool({"getwindowgeometry", "--shell", id}));
            int width = 0;
            for (std::string line; std::getline(geometry, line);)
                if (line.starts_with("WIDTH="))
                    width = std::atoi(line.c_str() + 6);
            windows.emplace_back(id, width);
        }
        return windows;
    }
    // The names of the shown windows, one a line, for a failure's message.
    std::string DescribeShownWindows() const
    {
        std::string text;
        std::stringstream ids(Tool({"search", "--onlyvisible", "--name", ""}));
        for (std::string id; std::getline(ids, id);)
            text += id + " " + Tool({"getwindowname", id});
        return text;
    }
    // The first shown window of the name whose width lies in [least, most]; empty when none.
    std::string ShownWindowOfWidth(const std::string& name, int least, int most) const
    {
        for (const auto& [id, w] : ShownWindows(name))
            if (w >= least && w <= most)
                return id;
        return {};
    }
    // Gives the window the keyboard focus and presses the key there.
    void PressKey(const std::string& window, const std::string& key) const
    {
        Tool({"windowfocus", "--sync", window});
        Tool({"key", key});
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace programtest
