#include "shelf/FPDFile.h"

#include "shelf/DicFileHeader.h"

#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/File.h"

#include <new>

namespace {

// The entry follows 64 bytes of header and N blocks of 16 bytes; N is the u16 at offset 48.
constexpr ULONGLONG kBlockCountOffset = 48;
constexpr ULONGLONG kEntryBase = 64;
constexpr ULONGLONG kBlockBytes = 16;

} // namespace

std::unique_ptr<CDicInfoRecord> CFPDFile::ReadSetMember()
{
    m_foundInvalid = false;
    m_expectedName.Empty();
    try {
        CFile file;
        int cause = 0;
        if (!OpenDicFile(file, m_path, &cause)) {
            m_state = DicReaderStateForCause(cause, m_state);
            return nullptr;
        }
        auto entry = std::make_unique<CDicInfoRecord>();
        BYTE count[2];
        bool valid = ReadDicFileMagic(file) && file.Seek(kBlockCountOffset, CFile::begin) == kBlockCountOffset &&
                     file.Read(count, 2) == 2;
        if (valid) {
            file.Seek(kEntryBase + kBlockBytes * LoadLE16(count), CFile::begin);
            valid = entry->ReadFileForm(file, FALSE) != kDicKindInvalid;
        }
        CString expected;
        valid = valid && entry->MakeFpdFileName(expected) && expected.CompareNoCase(DicFileNameOf(m_path)) == 0;
        file.Close();
        if (!valid) {
            m_foundInvalid = true;
            return nullptr;
        }
        m_expectedName = expected;
        return entry;
    } catch (CFileException* error) {
        m_state = DicReaderStateForCause(error->m_cause, m_state);
        error->Delete();
    } catch (CMemoryException* error) {
        m_state = kDicReaderOutOfMemory;
        error->Delete();
    } catch (const std::bad_alloc&) {
        m_state = kDicReaderOutOfMemory;
    }
    return nullptr;
}
