// A kvfdevice process for one test: its own link folder, memory, card and trace under a test
// folder; the device link pointed at it with a short time-out; stopped when the test ends.
#pragma once

#include "tests/support/TestFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

class CDeviceProcess {
public:
    // The link time-out the tests use, short so that a silent device fails fast.
    static constexpr unsigned kTimeoutMs = 1500;

    CDeviceProcess();
    ~CDeviceProcess();
    CDeviceProcess(const CDeviceProcess&) = delete;
    CDeviceProcess& operator=(const CDeviceProcess&) = delete;

    // Starts the device with these extra options; true when its control socket answers.
    bool Start(const std::vector<std::string>& options = {});
    // Ends the device by its quit command, else by a signal.
    void Stop();
    // Kills the device without letting it end its connections.
    void Kill();

    // Waits until the device serves no session, so that what it does when a session ends is done.
    void WaitIdle();
    // One control command line; the device's answer line.
    std::string Control(const std::string& command);
    // The bytes (hexadecimal) of the PC's packets in the trace since the last call.
    std::vector<std::string> TakePcPackets();

    const std::string& LinkFolder() const { return m_link; }
    std::string MemoryRoot() const { return m_folder.File("memory"); }
    std::string CardRoot() const { return m_folder.File("card"); }
    std::string MemoryBooks() const { return MemoryRoot() + "/DATA/EBOOK/KOVA/BOOK/"; }
    std::string MemoryDictionaries() const { return MemoryRoot() + "/DATA/EBOOK/KOVA/DIC/"; }
    std::string CardBooks() const { return CardRoot() + "/EBOOK/KOVA/BOOK/"; }
    const TestFolder& Folder() const { return m_folder; }

private:
    TestFolder m_folder;
    std::string m_link;
    std::string m_trace;
    size_t m_traceRead = 0;
    pid_t m_pid = -1;
};

// The names of the files under a folder, with their paths below it, sorted.
std::vector<std::string> ListFiles(const std::string& folder);
std::string ReadFileBytes(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
