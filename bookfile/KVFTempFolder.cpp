// The readers' temporary folder of this process.
#include "bookfile/KVFTempFolder.h"

#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/FileFind.h"
#include "platform/Path.h"
#include "platform/TempFolder.h"

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex s_folderLock;
// The live folder of each path.
std::map<std::string, std::weak_ptr<CKVFTempFolder>> s_folders;

} // namespace

CString CKVFTempFolder::IntendedPath()
{
    const std::string& root = ProcessTempFolder();
    return CString(root.empty() ? std::string() : JoinPath(root, "KVF"));
}

std::shared_ptr<CKVFTempFolder> CKVFTempFolder::Acquire() { return Acquire(IntendedPath()); }

std::shared_ptr<CKVFTempFolder> CKVFTempFolder::Acquire(const CString& path)
{
    if (path.GetLength() == 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(s_folderLock);
    std::weak_ptr<CKVFTempFolder>& slot = s_folders[std::string(path)];
    std::shared_ptr<CKVFTempFolder> folder = slot.lock();
    if (folder)
        return folder;
    // The folder lies in the user's private temporary folder, which nobody else can enter.
    // Another process of the user may make the folder between the look and the creation.
    if (!CreateDirectoryA(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return nullptr;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    folder.reset(new CKVFTempFolder(path));
    slot = folder;
    return folder;
}

CKVFTempFolder::~CKVFTempFolder()
{
    std::lock_guard<std::mutex> guard(s_folderLock);
    // A reader that came after the last one went may already use the folder again.
    auto live = s_folders.find(std::string(m_path));
    if (live != s_folders.end()) {
        if (live->second.lock())
            return;
        s_folders.erase(live);
    }
    if (RemoveDirectoryA(m_path))
        return;
    WIN32_FIND_DATAA found{};
    CString pattern(JoinPath(std::string(m_path), "*.tmp"));
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            DeleteFileA(CString(JoinPath(std::string(m_path), found.cFileName)));
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(m_path);
}
