// A store of the simulated device over a folder.
#include "tools/kvfdevice/DeviceStore.h"

#include "tools/kvfdevice/ShelfDeviceIndex.h"

#include "device/DevicePackets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Folds only the ASCII capitals of the name, so tail must be three lower-case characters. No dot
// is looked for: "A.KVF" and "akvf" both match "kvf".
bool EndsWithNoCase(const std::string& name, const char* tail)
{
    if (name.size() < 3)
        return false;
    for (size_t i = 0; i < 3; ++i) {
        char c = name[name.size() - 3 + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i])
            return false;
    }
    return true;
}

} // namespace

DeviceFileKind GetDeviceFileKind(const std::string& name)
{
    if (EndsWithNoCase(name, "kvf"))
        return DeviceFileKind::Book;
    if (EndsWithNoCase(name, "kvx"))
        return DeviceFileKind::ProtectedBook;
    if (EndsWithNoCase(name, "fpd"))
        return DeviceFileKind::Dictionary;
    if (EndsWithNoCase(name, "sid"))
        return DeviceFileKind::SetIndex;
    if (EndsWithNoCase(name, "ant"))
        return DeviceFileKind::Memo;
    return DeviceFileKind::Other;
}

// BooklistFolder() reads m_root and m_card while m_index is being built. That works because the
// class declares both ahead of m_index, and members are initialised in declaration order; moving
// m_index above them would build the table path from unset members.
CDeviceStore::CDeviceStore(std::string root, bool card, uint64_t capacity)
    : m_root(std::move(root)),
      m_card(card),
      m_capacity(capacity),
      m_index(std::make_unique<CShelfDeviceIndex>(BooklistFolder() + "MgrTbl.dat", card))
{}

std::string CDeviceStore::BooklistFolder() const
{
    return m_root + (m_card ? "/FPTARN/QUILLO/BOOKLIST/" : "/DATA/BOOKLIST/");
}

std::string CDeviceStore::BookFolder() const
{
    return m_root + (m_card ? "/EBOOK/KOVA/BOOK/" : "/DATA/EBOOK/KOVA/BOOK/");
}

std::string CDeviceStore::DictionaryFolder() const
{
    return m_root + (m_card ? "/EBOOK/KOVA/DIC/" : "/DATA/EBOOK/KOVA/DIC/");
}

std::string CDeviceStore::AnnotationFolder(const std::string& bookName) const
{
    std::string base = m_root + (m_card ? "/FPTARN/QUILLO/READER/BOOK/" : "/DATA/READER/BOOK/");
    // Any name that is not a protected book lands in KVF/, so a caller needs only a sample name
    // such as "x.kvf" to get the folder.
    return base + (GetDeviceFileKind(bookName) == DeviceFileKind::ProtectedBook ? "KVX/" : "KVF/");
}

std::string CDeviceStore::MemoNameOf(const std::string& bookName)
{
    // Guards the subtraction below, which would wrap for shorter names. The dot stays in the part
    // kept: "Novel.kvf" gives "Novel.ant".
    if (bookName.size() < 3)
        return std::string();
    return bookName.substr(0, bookName.size() - 3) + "ant";
}

std::string CDeviceStore::PlaceOf(const std::string& name, const std::string& setFolder,
                                  const std::string& bookName) const
{
    // Both names are joined into a path below, so they are checked first. bookName is read only
    // for its kind and its text never enters the path.
    if (!IsPlainFileName(name) || (!setFolder.empty() && !IsPlainFileName(setFolder)))
        return std::string();
    switch (GetDeviceFileKind(name)) {
    case DeviceFileKind::Book:
    case DeviceFileKind::ProtectedBook:
        // Books and memos have no place inside a set, so a set folder makes the result empty.
        return setFolder.empty() ? BookFolder() + name : std::string();
    case DeviceFileKind::Memo:
        return setFolder.empty() ? AnnotationFolder(bookName) + name : std::string();
    case DeviceFileKind::Dictionary:
        // With set folder "S", "a.fpd" lies at DIC/S/a.fpd, and without one at DIC/a.fpd.
        return setFolder.empty() ? DictionaryFolder() + name : DictionaryFolder() + setFolder + "/" + name;
    case DeviceFileKind::SetIndex:
        // The reverse of books: a set index exists only inside its set's folder.
        return setFolder.empty() ? std::string() : DictionaryFolder() + setFolder + "/" + name;
    case DeviceFileKind::Other:
        break;
    }
    return std::string();
}

bool CDeviceStore::Prepare()
{
    std::error_code error;
    for (const std::string& folder :
         {BooklistFolder(), BookFolder(), DictionaryFolder(), AnnotationFolder("x.kvf"), AnnotationFolder("x.kvx")}) {
        fs::create_directories(folder, error);
        // create_directories returns false for a folder that already exists, so the outcome is
        // judged by whether the folder is there now.
        if (!fs::is_directory(folder))
            return false;
    }
    for (const char* name : {"MgrTbl.dat", "MgrTag.dat"}) {
        std::string path = BooklistFolder() + name;
        // An existing table keeps its records; opening it for output would empty it.
        if (!fs::exists(path, error))
            std::ofstream(path, std::ios::binary).flush();
    }
    // Books and dictionaries the folders hold and the index does not list join it.
    std::vector<SDeviceIndexEntry> listed = m_index->Entries();
    // Compares against the list read before the scan. Name and set folder must both match, so the
    // same file name in two sets gives two entries.
    auto add = [this, &listed](const fs::path& file, const std::string& setFolder) {
        std::string name = file.filename().string();
        for (const SDeviceIndexEntry& entry : listed) {
            if (entry.name == name && entry.setFolder == setFolder)
                return;
        }
        std::error_code e;
        SDeviceIndexEntry entry;
        entry.setFolder = setFolder;
        entry.name = file.filename().string();
        // The host path lets the index open the file for its titles and IDs; the path it records
        // is the device's own.
        entry.path = file.string();
        entry.size = static_cast<DWORD>(fs::file_size(file, e));
        m_index->Added(entry);
    };
    // If the folder cannot be opened, the iterator equals the end and the loop does not run.
    for (const auto& item : fs::directory_iterator(BookFolder(), error)) {
        DeviceFileKind kind = GetDeviceFileKind(item.path().filename().string());
        if (item.is_regular_file() && (kind == DeviceFileKind::Book || kind == DeviceFileKind::ProtectedBook))
            add(item.path(), std::string());
    }
    for (const auto& item : fs::directory_iterator(DictionaryFolder(), error)) {
        if (item.is_regular_file() && GetDeviceFileKind(item.path().filename().string()) == DeviceFileKind::Dictionary)
            add(item.path(), std::string());
        if (!item.is_directory())
            continue;
        std::error_code e;
        // Sets are searched one level deep, and the folder's name becomes the set folder of each
        // dictionary found.
        for (const auto& member : fs::directory_iterator(item.path(), e)) {
            if (member.is_regular_file() &&
                GetDeviceFileKind(member.path().filename().string()) == DeviceFileKind::Dictionary)
                add(member.path(), item.path().filename().string());
        }
    }
    return true;
}

void CDeviceStore::SetCapacity(uint64_t capacity)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_capacity = capacity;
}

DWORD CDeviceStore::Free() const
{
    uint64_t used = 0;
    std::error_code error;
    // The walk runs before the lock is taken, so a slow scan does not hold up the other calls that
    // need it.
    for (auto it = fs::recursive_directory_iterator(m_root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // Kept apart from error, which the loop tests, so trouble with one file does not end the
        // walk.
        std::error_code e;
        if (it->is_regular_file(e))
            used += it->file_size(e);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // Unsigned subtraction would wrap when the files outgrow the capacity: 100 less 130 must give
    // 0.
    uint64_t free = m_capacity > used ? m_capacity - used : 0;
    // Without the limit the cast would drop the high bits, and 5 GiB free would be reported as 1
    // GiB.
    return static_cast<DWORD>(std::min<uint64_t>(free, 0xFFFFFFFFu));
}

void CDeviceStore::AddBuiltIn(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Adding a name twice leaves one entry.
    if (std::find(m_builtIn.begin(), m_builtIn.end(), name) == m_builtIn.end())
        m_builtIn.push_back(name);
}

// Compares names exactly, case included, unlike the test for a file's kind.
bool CDeviceStore::IsBuiltIn(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return std::find(m_builtIn.begin(), m_builtIn.end(), name) != m_builtIn.end();
}
