// The readers' shared temporary folder.
#include "bookfile/KVFTempFolder.h"

#include "platform/FileApi.h"
#include "platform/FileFind.h"
#include "platform/Path.h"
#include "platform/TempFolder.h"

#include <mutex>

namespace {

std::mutex s_folderLock;
std::weak_ptr<CKVFTempFolder> s_folder;

} // namespace

CString CKVFTempFolder::IntendedPath()
{
    const std::string& root = PrivateTempFolder();
    return CString(root.empty() ? std::string() : JoinPath(root, "KVF"));
}

std::shared_ptr<CKVFTempFolder> CKVFTempFolder::Acquire()
{
    std::lock_guard<std::mutex> guard(s_folderLock);
    std::shared_ptr<CKVFTempFolder> folder = s_folder.lock();
    if (folder)
        return folder;
    CString path = IntendedPath();
    if (path.GetLength() == 0 || !MakePrivateFolder(std::string(path)))
        return nullptr;
    folder.reset(new CKVFTempFolder(path));
    s_folder = folder;
    return folder;
}

CKVFTempFolder::~CKVFTempFolder()
{
    std::lock_guard<std::mutex> guard(s_folderLock);
    // A reader that came after the last one went may already use the folder again.
    if (s_folder.lock())
        return;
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
