/*
 * Loads a dictionary set from its folder and deletes such folders. LoadDictionarySet reads the
 * index through CSIDFile, holds the set's name against the folder's, and lets MatchMemberFiles
 * mark the entries whose files are there; a failure at any of these steps leaves no entries
 * behind. m_foundInvalid then tells a folder judged wrong from one that could not be read, while
 * m_state carries the reader's state. Deletion first passes IsDirectChildFolder, then DeleteTree
 * works from the innermost files outwards.
 */
#include "shelf/SetDirectory.h"

#include "shelf/DicFileHeader.h"
#include "shelf/SIDFile.h"
#include "shelf/ShelfFile.h"

#include "platform/Errors.h"
#include "platform/Exception.h"
#include "platform/FileFind.h"
#include "platform/Path.h"

#include <string>

namespace {

std::string WithoutTrailingSeparators(std::string path)
{
    // The size test keeps a lone "/" from becoming empty: "/dic/S1//" becomes "/dic/S1", but "/"
    // stays.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

enum class TreeDeletion {
    Deleted,
    Failed, // FALSE: a medium error, or the folder could not be listed or removed
    Stopped, // TRUE: a file could not be removed for another cause; the rest stays
};

void NoteMediumError(DWORD error, int* state)
{
    if (state && IsMediumError(error))
        *state = kDicReaderMediumError;
}

// Removes the contents before the folder, since only an empty folder can be removed. A result
// other than Deleted from a subfolder goes straight up, so the folders around it are not tried.
TreeDeletion DeleteTree(const std::string& folder, int* state)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(JoinPath(folder, "*").c_str(), &data);
    // ERROR_FILE_NOT_FOUND means an empty folder: the loop is skipped and the folder itself is
    // still removed.
    if (find == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) {
        NoteMediumError(GetLastError(), state);
        return TreeDeletion::Failed;
    }
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileA(find, &data)) {
        const std::string child = JoinPath(folder, data.cFileName);
        const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // A link to a folder is not entered; it goes on to DeleteFileA below like a file, so its
        // target's contents stay.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
            const TreeDeletion inner = DeleteTree(child, state);
            if (inner != TreeDeletion::Deleted) {
                FindClose(find);
                return inner;
            }
            continue;
        }
        // A link's own attributes are its target's: leave them alone.
        if (!link)
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(child.c_str())) {
            // Taken before FindClose, which may change the last error.
            const DWORD error = GetLastError();
            FindClose(find);
            NoteMediumError(error, state);
            return IsMediumError(error) ? TreeDeletion::Failed : TreeDeletion::Stopped;
        }
    }
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!RemoveDirectoryA(folder.c_str())) {
        NoteMediumError(GetLastError(), state);
        return TreeDeletion::Failed;
    }
    return TreeDeletion::Deleted;
}

} // namespace

// Compares the text before the last slash with the whole DIC path. For "/dic", "/dic/S1" passes,
// but "/dic/S1/x" fails because its parent is "/dic/S1", and "/dic" itself fails too.
bool IsDirectChildFolder(const char* dicFolder, const char* path)
{
    const std::string dic = WithoutTrailingSeparators(AbsolutePath(dicFolder ? dicFolder : ""));
    const std::string child = WithoutTrailingSeparators(AbsolutePath(path ? path : ""));
    const size_t slash = child.rfind('/');
    return slash != std::string::npos && slash + 1 < child.size() && child.substr(0, slash) == dic;
}

BOOL DeleteFolderTree(const char* dicFolder, const char* folderPath, int* state)
{
    if (!IsDirectChildFolder(dicFolder, folderPath)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::string folder = WithoutTrailingSeparators(AbsolutePath(folderPath));
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    // When the folder itself is a link, any failure to remove it gives FALSE, unlike a file inside
    // the tree, where only a medium error does.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (DeleteFileA(folder.c_str()))
            return TRUE;
        NoteMediumError(GetLastError(), state);
        return FALSE;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    return DeleteTree(folder, state) != TreeDeletion::Failed;
}

CSetDirectory::CSetDirectory(const char* dicFolder, const char* folderPath)
    : m_dicFolder(dicFolder),
      m_folderPath(WithoutTrailingSeparators(folderPath ? folderPath : ""))
{
    // For "/dic/SABC" this is "SABC\". It is both what the set's own folder name is checked
    // against and the start of each matched member's string 1.
    m_folderPrefix = DicFileNameOf(m_folderPath) + "\\";
}

CDicInfoRecord* CSetDirectory::GetEntry(int index) const
{
    return index >= 0 && index < GetEntryCount() ? m_entries[static_cast<size_t>(index)].get() : nullptr;
}

// Leaves m_foundInvalid and m_state alone, so a failing load can set its verdict before or after
// this call.
void CSetDirectory::Forget()
{
    m_setEntry.reset();
    m_entries.clear();
    m_loaded = false;
}

BOOL CSetDirectory::LoadDictionarySet()
{
    Forget();
    m_foundInvalid = false;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(JoinPath(m_folderPath.str(), "*.SID").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // Only this error shows that the folder was searched and holds no index. Other errors say
        // nothing about its contents, so they must not mark it as fit for deletion.
        m_foundInvalid = GetLastError() == ERROR_FILE_NOT_FOUND;
        if (IsMediumError(GetLastError()))
            m_state = kDicReaderMediumError;
        return FALSE;
    }
    FindClose(find);
    // The first match is the one used; further *.SID files are not looked at.
    m_indexFileName = data.cFileName;

    CSIDFile index(JoinPath(m_folderPath.str(), data.cFileName).c_str());
    if (!index.ReadSetIndex()) {
        m_state = index.GetState();
        m_foundInvalid = index.IsFoundInvalid();
        return FALSE;
    }
    m_setEntry = index.TakeSetEntry();
    m_entries = index.TakeEntries();

    CString folderName;
    if (!m_setEntry->MakeSetFolderName(folderName) || folderName + "\\" != m_folderPrefix) {
        Forget();
        m_foundInvalid = true;
        return FALSE;
    }
    bool allRead = true;
    // No match condemns the folder only if every member file could be read. One unreadable file
    // leaves m_foundInvalid false, as it might have been the match.
    if (MatchMemberFiles(&allRead) == 0) {
        Forget();
        m_foundInvalid = allRead;
        return FALSE;
    }
    m_loaded = true;
    return TRUE;
}

// Pairs each *.fpd file with the first member entry of the same ID. The result counts files, not
// entries: two files with one ID count twice, and the later one's name stays in string 1.
int CSetDirectory::MatchMemberFiles(bool* allRead)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(JoinPath(m_folderPath.str(), "*.fpd").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        *allRead = GetLastError() == ERROR_FILE_NOT_FOUND;
        return 0;
    }
    // The display entry is recognised only at the front of the list; otherwise nothing marks it
    // present here.
    CDicInfoRecord* display =
        !m_entries.empty() && m_entries.front()->GetType() == kDicTypeDisplay ? m_entries.front().get() : nullptr;
    int matches = 0;
    for (BOOL more = TRUE; more; more = FindNextFileA(find, &data)) {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string path = JoinPath(m_folderPath.str(), data.cFileName);
        CFPDFile member(path.c_str());
        std::unique_ptr<CDicInfoRecord> read = member.ReadSetMember();
        if (!read) {
            m_state = member.GetState();
            // An invalid file is deleted without clearing allRead, because it was read and its
            // content is known. Only a file that could not be judged clears it.
            if (member.IsFoundInvalid())
                DeleteInvalidDicFile(path.c_str());
            else
                *allRead = false;
            continue;
        }
        for (auto& entry : m_entries) {
            const bool isMember = entry->GetType() == kDicTypeMemberFirst || entry->GetType() == kDicTypeMemberSecond;
            if (!isMember || !entry->HasId(read->GetId().data()))
                continue;
            entry->SetPresence(kDicPresent);
            entry->SetString1(m_folderPrefix + UpperCaseExtension(data.cFileName));
            // The display entry has no file matched to it here; a matched member of the second
            // type makes it present.
            if (read->GetType() == kDicTypeMemberSecond && display)
                display->SetPresence(kDicPresent);
            ++matches;
            break;
        }
    }
    FindClose(find);
    return matches;
}

// The leading :: selects the free function; without it the name would find this member, which
// takes no arguments.
BOOL CSetDirectory::DeleteFolderTree() { return ::DeleteFolderTree(m_dicFolder, m_folderPath, &m_state); }
