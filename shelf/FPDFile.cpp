/*
 * Opens a dictionary file, checks its magic, steps over its blocks to the entry and accepts that
 * entry only when the name made from it matches the file's own.
 */
#include "shelf/FPDFile.h"

#include "shelf/DicFileHeader.h"

#include "platform/ByteOrder.h"

namespace {

// The entry follows 64 bytes of header and N blocks of 16 bytes; N is the u16 at offset 48.
constexpr ULONGLONG kBlockCountOffset = 48;
constexpr ULONGLONG kEntryBase = 64;
constexpr ULONGLONG kBlockBytes = 16;

} // namespace

std::unique_ptr<CDicInfoRecord> CFPDFile::ReadSetMember()
{
    m_expectedName.Empty();
    std::unique_ptr<CDicInfoRecord> entry;
    CString expected;
    const DicFileRead read = ReadDicFile(m_path, &m_state, [&](CFile& file) {
        entry = std::make_unique<CDicInfoRecord>();
        BYTE count[2];
        if (!ReadDicFileMagic(file) || file.Seek(kBlockCountOffset, CFile::begin) != kBlockCountOffset ||
            file.Read(count, 2) != 2)
            return false;
        // With a count of 3 the entry starts at 64 + 16 * 3 = 112.
        file.Seek(kEntryBase + kBlockBytes * LoadLE16(count), CFile::begin);
        return entry->ReadFileForm(file, FALSE) != kDicKindInvalid && entry->MakeFpdFileName(expected) &&
               expected.CompareNoCase(DicFileNameOf(m_path)) == 0;
    });
    m_foundInvalid = read == DicFileRead::Invalid;
    if (read != DicFileRead::Read)
        return nullptr;
    // Stored only after a full success, so a failed read leaves the expected name empty.
    m_expectedName = expected;
    return entry;
}
