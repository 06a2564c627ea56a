// What the store download's tests share: settings and data folders in a test folder, a local
// store served on 127.0.0.1 with its address in the settings, tickets written into a folder, and
// bounded waits.
#pragma once

#include "app/AppEnvironment.h"
#include "app/main/DownloadTicket.h"
#include "platform/CString.h"
#include "platform/Errors.h"
#include "platform/Registry.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace storetest {

inline constexpr const char* kProductKey = "Software\\Tarn Corporation\\Lectoria";

inline void SetMachineString(const char* name, const std::string& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                            static_cast<DWORD>(value.size() + 1)));
    RegCloseKey(key);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Waits at most limit for done; true when it came.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct STicketBook {
    std::string address;
    std::string fileName;
    std::string title;
    std::string author;
};

inline std::string TicketText(const std::vector<STicketBook>& books)
{
    std::string text = std::string(kDownloadTicketHeader) + "\n";
    for (const STicketBook& book : books)
        text += book.address + "\t" + book.fileName + "\t" + book.title + "\t" + book.author + "\n";
    return text;
}

// Settings and data folders in a test folder; the store served at /store/ with its address in
// the settings.
class StoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(m_folder.File("machine").c_str(), 0755);
        ::mkdir(m_folder.File("tickets").c_str(), 0755);
        SetRegistryFolders(m_folder.File("machine").c_str(), m_folder.File("user").c_str());
        const char* data = std::getenv("XDG_DATA_HOME");
        m_savedDataHome = data ? data : "";
        setenv("XDG_DATA_HOME", m_folder.File("userdata").c_str(), 1);
        SetMachineString("StoreUrl", m_server.Url("/store/"));
        CString folder;
        CAppEnvironment::Instance()->GetDownloadFolder(folder);
        m_downloads = folder.GetString();
    }
    void TearDown() override
    {
        SetRegistryFolders(nullptr, nullptr);
        setenv("XDG_DATA_HOME", m_savedDataHome.c_str(), 1);
    }

    // A book of size bytes at /store/books/NAME.
    void ServeBook(const std::string& name, uint64_t size, int pauseMs = 0)
    {
        SHttpReply reply;
        reply.bodyBytes = size;
        reply.pauseMs = pauseMs;
        reply.pieceBytes = pauseMs > 0 ? 4096 : 64 * 1024;
        m_server.Serve("/store/books/" + name, reply);
    }

    // A ticket of the books, each served at books/FILE, in the tickets folder.
    std::string Ticket(const std::string& name, const std::vector<std::string>& files)
    {
        std::vector<STicketBook> books;
        for (const std::string& file : files)
            books.push_back({"books/" + file, file, "Title of " + file, "Author of " + file});
        return WriteTicket(name, TicketText(books));
    }
    std::string WriteTicket(const std::string& name, const std::string& text)
    {
        std::string path = m_folder.File("tickets/" + name);
        WriteFile(path, text);
        return path;
    }
    std::string Download(const std::string& name) const { return m_downloads + "/" + name; }

    TestFolder m_folder;
    CLocalHttpServer m_server;
    std::string m_savedDataHome;
    std::string m_downloads;
};

} // namespace storetest
