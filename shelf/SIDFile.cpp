/*
 * Turns a set index file into one set record and a list of entry records, which callers borrow
 * through the getters or take over. ReadSetIndex drops the old records, then passes ReadEntries to
 * ReadDicFile as a callback and sorts the outcome. ReadEntries needs the set record first, since
 * its count says how many records follow.
 */
#include "shelf/SIDFile.h"

#include "shelf/DicFileHeader.h"

#include "platform/File.h"
#include "platform/Path.h"

namespace {

constexpr ULONGLONG kSetEntryOffset = 32;

// The last two parts of the absolute path with "\" between them, the extension in upper case.
CString SetRelativeName(const char* path)
{
    const std::string full = AbsolutePath(path);
    const size_t fileSlash = full.rfind('/');
    const std::string parent = fileSlash == std::string::npos ? std::string() : full.substr(0, fileSlash);
    const size_t folderSlash = parent.rfind('/');
    const std::string folder = folderSlash == std::string::npos ? parent : parent.substr(folderSlash + 1);
    // Without a slash, npos + 1 wraps to 0 and the whole string is the file name.
    // "/dic/SABC/x.sid" gives "SABC\x.SID".
    return CString(folder) + "\\" + UpperCaseExtension(full.substr(fileSlash + 1).c_str());
}

} // namespace

CDicInfoRecord* CSIDFile::GetEntry(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<size_t>(index)].get() : nullptr;
}

bool CSIDFile::ReadEntries(CFile& file)
{
    if (!ReadDicFileMagic(file) || file.Seek(kSetEntryOffset, CFile::begin) != kSetEntryOffset)
        return false;
    m_setEntry = std::make_unique<CDicInfoRecord>();
    if (m_setEntry->ReadFileForm(file, TRUE) != kDicKindSet)
        return false;
    const CString name = SetRelativeName(m_path);
    m_setEntry->SetString1(name);
    CString expected;
    // The file must bear the name its set record yields, case aside; a mismatch ends the read
    // before any entry is taken.
    if (!m_setEntry->MakeSidFileName(expected) || expected.CompareNoCase(DicFileNameOf(m_path)) != 0)
        return false;
    for (WORD i = 0; i < m_setEntry->GetCount(); ++i) {
        auto entry = std::make_unique<CDicInfoRecord>();
        const int kind = entry->ReadFileForm(file, TRUE);
        if (kind != kDicKindMemberFirst && kind != kDicKindMemberSecond && kind != kDicKindDisplay)
            return false;
        if (kind == kDicKindDisplay)
            entry->SetString1(name);
        m_entries.push_back(std::move(entry));
    }
    return true;
}

BOOL CSIDFile::ReadSetIndex()
{
    m_setEntry.reset();
    m_entries.clear();
    const DicFileRead read = ReadDicFile(m_path, &m_state, [this](CFile& file) { return ReadEntries(file); });
    m_foundInvalid = read == DicFileRead::Invalid;
    if (read == DicFileRead::Read)
        return TRUE;
    // ReadEntries may have stored the set record and some entries before it failed, so a partial
    // set is dropped here.
    m_setEntry.reset();
    m_entries.clear();
    return FALSE;
}
