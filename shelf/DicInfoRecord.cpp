/*
 * Reads, checks, names and writes dictionary list entries in their two little-endian layouts. Both
 * readers reset the entry and then pull fixed fields, strings and trailing bytes, in that order,
 * through one bounds-checked byte reader; the trailing step needs the position the earlier steps
 * reached. The type, read first, decides which parts follow and which names are acceptable. The
 * writer derives the record size from the same fields it is about to store, so size and content
 * agree.
 */
#include "shelf/DicInfoRecord.h"

#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

// Reads a file from its position on, refusing any read that would reach beyond its length.
class CDicByteReader {
public:
    // Position and length are taken once here and tracked by hand afterwards, so nothing else may
    // move or resize the file while the reader is in use.
    explicit CDicByteReader(CFile& file) : m_file(file), m_position(file.GetPosition()), m_length(file.GetLength()) {}

    ULONGLONG Position() const { return m_position; }
    ULONGLONG Length() const { return m_length; }
    // The comparison keeps the unsigned difference from wrapping when the position lies beyond the
    // end.
    ULONGLONG Remaining() const { return m_length > m_position ? m_length - m_position : 0; }

    bool Read(void* buffer, size_t count)
    {
        // Refused before the file is touched, so the position stays where it was.
        if (count > Remaining())
            return false;
        // A zero count never reaches the file, which lets callers pass the data pointer of an
        // empty vector.
        const UINT got = count ? m_file.Read(buffer, static_cast<UINT>(count)) : 0;
        m_position += got;
        return got == count;
    }
    bool ReadU16(WORD& value)
    {
        BYTE bytes[2];
        if (!Read(bytes, 2))
            return false;
        value = LoadLE16(bytes);
        return true;
    }
    bool ReadU32(DWORD& value)
    {
        BYTE bytes[4];
        if (!Read(bytes, 4))
            return false;
        value = LoadLE32(bytes);
        return true;
    }
    // Reads the bytes away instead of seeking, so the length check and the tracked position stay
    // in force. Skipping 7 takes one step, skipping 40 takes steps of 16, 16 and 8.
    bool Skip(size_t count)
    {
        BYTE ignored[16];
        while (count > 0) {
            const size_t step = std::min(count, sizeof ignored);
            if (!Read(ignored, step))
                return false;
            count -= step;
        }
        return true;
    }

private:
    CFile& m_file;
    ULONGLONG m_position;
    ULONGLONG m_length;
};

namespace {

// Bytes of the fixed parts of the list form: the header of type 3, and of the other types with
// the ID after their header.
constexpr size_t kDisplayHeaderBytes = 16;
// 16 header bytes, 10 of date, 6 that are skipped and 16 of ID.
constexpr size_t kHeaderAndIdBytes = 48;
// The ID bytes that make the seven characters of an entry's file names.
constexpr size_t kNameIdBytes[] = {4, 5, 6, 9, 10, 11, 12};

bool IsNameChar(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
}

char UpperAscii(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

// prefix + seven name characters + extension (extension may be empty).
bool IsIdName(std::string_view name, char prefix, std::string_view extension)
{
    // The 8 is the prefix plus seven characters, so "C1234567.FPD" must be 12 long. The length
    // test comes first because the lines below index without checking. Only the name's first
    // letter is folded, hence prefix must be passed in upper case.
    if (name.size() != 8 + extension.size() || UpperAscii(name[0]) != prefix)
        return false;
    if (!std::all_of(name.begin() + 1, name.begin() + 8, IsNameChar))
        return false;
    return EqualsNoCase(name.substr(8), extension);
}

// "S???????" + "\" + a file name of prefix and extension.
bool IsSetRelativeName(std::string_view name, char prefix, std::string_view extension)
{
    // Splits at the first backslash. A second one would land in the file name part, where neither
    // the prefix, the name characters nor the extension can match it.
    const size_t separator = name.find('\\');
    if (separator == std::string_view::npos)
        return false;
    return IsIdName(name.substr(0, separator), 'S', "") && IsIdName(name.substr(separator + 1), prefix, extension);
}

// A set entry carries string 1 alone in list form and no strings at all in file form.
bool HasStrings(WORD type) { return type != kDicTypeSet; }

} // namespace

bool IsMediumErrorCause(int cause)
{
    return cause == CFileException::genericException || cause == CFileException::badPath ||
           cause == CFileException::hardIO;
}

int CDicInfoRecord::KindOfType(WORD type)
{
    switch (type) {
    case kDicTypeDictionary:
        return kDicKindDictionary;
    case kDicTypeMemberFirst:
        return kDicKindMemberFirst;
    case kDicTypeMemberSecond:
        return kDicKindMemberSecond;
    case kDicTypeDisplay:
        return kDicKindDisplay;
    case kDicTypeSet:
        return kDicKindSet;
    default:
        return kDicKindInvalid;
    }
}

DWORD CDicInfoRecord::GetRecordSize() const
{
    // Each string costs its two length bytes as well. A set entry named "S1234567\S1234567.SID"
    // (21 bytes) comes to 48 + 2 + 21 = 71, plus any trailing bytes.
    size_t size = m_type == kDicTypeDisplay ? kDisplayHeaderBytes : kHeaderAndIdBytes;
    const size_t strings = HasStrings(m_type) ? kDicStringCount : 1;
    for (size_t i = 0; i < strings; ++i)
        size += 2 + m_strings[i].size();
    return static_cast<DWORD>(size + m_trailing.size());
}

// The caller must supply 16 bytes; there is no length to check against.
void CDicInfoRecord::SetId(const BYTE* id) { std::memcpy(m_id.data(), id, kDicIdBytes); }

bool CDicInfoRecord::HasId(const BYTE* id) const { return std::memcmp(m_id.data(), id, kDicIdBytes) == 0; }

void CDicInfoRecord::SetDate(const BYTE* date) { std::memcpy(m_date.data(), date, kDicDateBytes); }

CString CDicInfoRecord::GetTitle() const { return CString(Cp932ToUtf8(m_strings[1])); }
// Index 1 is what the header calls string 2. A null pointer stores an empty title.
void CDicInfoRecord::SetTitle(const char* utf8) { m_strings[1] = Utf8ToCp932(utf8 ? utf8 : ""); }
CString CDicInfoRecord::GetTitleReading() const { return CString(Cp932ToUtf8(m_strings[2])); }
void CDicInfoRecord::SetTitleReading(const char* utf8) { m_strings[2] = Utf8ToCp932(utf8 ? utf8 : ""); }
CString CDicInfoRecord::GetPublisher() const { return CString(Cp932ToUtf8(m_strings[3])); }
void CDicInfoRecord::SetPublisher(const char* utf8) { m_strings[3] = Utf8ToCp932(utf8 ? utf8 : ""); }

void CDicInfoRecord::SetTrailingBytes(std::vector<BYTE> bytes)
{
    // The same limit as in ReadTrailing; a longer tail would be written but refused on the next
    // read.
    if (bytes.size() > kDicMaxTrailingBytes)
        bytes.resize(kDicMaxTrailingBytes);
    m_trailing = std::move(bytes);
}

BOOL CDicInfoRecord::MakeIdName(char prefix, const char* extension, CString& name) const
{
    // On refusal name is left untouched.
    if (!HasNameSafeId())
        return FALSE;
    std::string made(1, prefix);
    // With "ABC" in ID bytes 4 to 6 and "1234" in bytes 9 to 12, prefix 'C' and ".FPD" give
    // "CABC1234.FPD".
    for (size_t at : kNameIdBytes)
        made += static_cast<char>(m_id[at]);
    name = CString(made + extension);
    return TRUE;
}

BOOL CDicInfoRecord::MakeSetFolderName(CString& name) const
{
    return m_type == kDicTypeSet ? MakeIdName('S', "", name) : FALSE;
}

BOOL CDicInfoRecord::MakeSidFileName(CString& name) const
{
    return m_type == kDicTypeSet ? MakeIdName('S', ".SID", name) : FALSE;
}

BOOL CDicInfoRecord::MakeFpdFileName(CString& name) const
{
    const bool hasFpd = m_type == kDicTypeDictionary || m_type == kDicTypeMemberFirst || m_type == kDicTypeMemberSecond;
    return hasFpd ? MakeIdName('C', ".FPD", name) : FALSE;
}

bool CDicInfoRecord::HasNameSafeId() const
{
    // A display entry read from the list has an all-zero ID, which the character test would
    // reject.
    if (m_type == kDicTypeDisplay)
        return true;
    return std::all_of(std::begin(kNameIdBytes), std::end(kNameIdBytes),
                       [this](size_t at) { return IsNameChar(static_cast<char>(m_id[at])); });
}

bool CDicInfoRecord::IsValidListName() const
{
    const std::string_view name = m_strings[0];
    switch (m_type) {
    case kDicTypeDictionary:
        return IsIdName(name, 'C', ".FPD");
    case kDicTypeMemberFirst:
    case kDicTypeMemberSecond:
        // An absent member has lost its name; a present one must name its file.
        return (name.empty() && !IsPresent()) || IsSetRelativeName(name, 'C', ".FPD");
    case kDicTypeSet:
    case kDicTypeDisplay:
        return IsSetRelativeName(name, 'S', ".SID");
    default:
        return false;
    }
}

bool CDicInfoRecord::ReadStrings(CDicByteReader& reader, size_t first, size_t last)
{
    // last is included. Strings outside the range keep the empty value from the reset.
    for (size_t i = first; i <= last; ++i) {
        WORD length = 0;
        // Checked before the string is sized, so a length the file cannot satisfy allocates
        // nothing.
        if (!reader.ReadU16(length) || length > reader.Remaining())
            return false;
        m_strings[i].assign(length, '\0');
        if (!reader.Read(m_strings[i].data(), length))
            return false;
    }
    return true;
}

bool CDicInfoRecord::ReadTrailing(CDicByteReader& reader, ULONGLONG start, DWORD recordSize)
{
    // The sum is 64 bits wide and cannot wrap. With start 100, size 80 and the fields ending at
    // 171, the end is 180 and 9 bytes are trailing.
    const ULONGLONG end = start + recordSize;
    // The first test must stay first: the subtraction in the last one would wrap if the end lay
    // before the position.
    if (end < reader.Position() || end > reader.Length() || end - reader.Position() > kDicMaxTrailingBytes)
        return false;
    m_trailing.assign(static_cast<size_t>(end - reader.Position()), 0);
    return reader.Read(m_trailing.data(), m_trailing.size());
}

int CDicInfoRecord::ReadDicInfoRecord(CFile& file)
{
    // The reset also clears the last file error and drops the former content, so a failed read
    // does not leave the old entry behind.
    try {
        *this = CDicInfoRecord();
        CDicByteReader reader(file);
        const ULONGLONG start = reader.Position();
        DWORD recordSize = 0;
        if (!reader.ReadU16(m_type) || !reader.ReadU32(recordSize) || !reader.ReadU16(m_count) || !reader.Skip(7) ||
            !reader.Read(&m_presence, 1))
            return kDicKindInvalid;
        // The valid types run from 0 to 4 without a gap, so one comparison covers them. It has to
        // precede the branches that choose a layout by type.
        if (m_type > kDicTypeMemberSecond)
            return kDicKindInvalid;
        // A display entry has neither date nor ID here; its strings follow the 16-byte header
        // directly.
        if (m_type != kDicTypeDisplay &&
            (!reader.Read(m_date.data(), kDicDateBytes) || !reader.Skip(6) || !reader.Read(m_id.data(), kDicIdBytes)))
            return kDicKindInvalid;
        if (!ReadStrings(reader, 0, HasStrings(m_type) ? kDicStringCount - 1 : 0) ||
            !ReadTrailing(reader, start, recordSize))
            return kDicKindInvalid;
        if (m_type == kDicTypeDisplay)
            m_id.fill(0);
        // Left until last because the check needs the type, presence, ID and string 1 together: an
        // empty member name passes only when the entry is absent.
        if (!HasNameSafeId() || !IsValidListName())
            return kDicKindInvalid;
        return GetKind();
    } catch (CFileException* error) {
        // The memory handlers below leave this at 0, so a caller can tell a file exception from
        // other causes of an invalid entry.
        m_lastFileError = error->m_cause;
        error->Delete();
    } catch (CMemoryException* error) {
        error->Delete();
    } catch (const std::bad_alloc&) {
    }
    return kDicKindInvalid;
}

int CDicInfoRecord::ReadFileForm(CFile& file, BOOL withCount)
{
    *this = CDicInfoRecord();
    CDicByteReader reader(file);
    const ULONGLONG start = reader.Position();
    DWORD entrySize = 0;
    WORD count = 0;
    // The eight bytes cover the place where the list form has its presence byte, so presence keeps
    // its absent default.
    if (!reader.ReadU16(m_type) || !reader.ReadU32(entrySize) || !reader.ReadU16(count) || !reader.Skip(8))
        return kDicKindInvalid;
    if (m_type > kDicTypeMemberSecond)
        return kDicKindInvalid;
    if (withCount && m_type != kDicTypeDictionary && m_type != kDicTypeDisplay)
        m_count = count;
    if (m_type != kDicTypeDisplay &&
        (!reader.Read(m_date.data(), kDicDateBytes) || !reader.Skip(6) || !reader.Read(m_id.data(), kDicIdBytes)))
        return kDicKindInvalid;
    // Starts at index 1 since this form has no string 1. For a set entry nothing is read and the
    // trailing bytes begin right after the ID.
    if (HasStrings(m_type) && !ReadStrings(reader, 1, kDicStringCount - 1))
        return kDicKindInvalid;
    // The list name is not tested here, as string 1 is still empty; the caller sets it before the
    // entry joins the list.
    if (!ReadTrailing(reader, start, entrySize) || !HasNameSafeId())
        return kDicKindInvalid;
    return GetKind();
}

BOOL CDicInfoRecord::AppendListForm(std::vector<BYTE>& out) const
{
    if (m_type > kDicTypeMemberSecond)
        return FALSE;
    const size_t strings = HasStrings(m_type) ? kDicStringCount : 1;
    // Each length is stored in 16 bits, so a longer string would be cut in its prefix and shift
    // all that follows.
    for (size_t i = 0; i < strings; ++i)
        if (m_strings[i].size() > 0xFFFF)
            return FALSE;
    // Built apart from out, which is extended only once the whole record is ready.
    std::vector<BYTE> bytes;
    bytes.reserve(GetRecordSize());
    AppendLE16(bytes, m_type);
    // Counts from the type field to the last trailing byte, which is how ReadTrailing finds the
    // end again.
    AppendLE32(bytes, GetRecordSize());
    AppendLE16(bytes, m_count);
    bytes.insert(bytes.end(), 7, 0);
    // Dictionaries and sets are written as present whatever the field holds, since one read in
    // file form still says absent. Members and display entries store their own value.
    const bool keepsPresence = m_type != kDicTypeDictionary && m_type != kDicTypeSet;
    bytes.push_back(keepsPresence ? m_presence : kDicPresent);
    if (m_type != kDicTypeDisplay) {
        bytes.insert(bytes.end(), m_date.begin(), m_date.end());
        bytes.insert(bytes.end(), 6, 0);
        bytes.insert(bytes.end(), m_id.begin(), m_id.end());
    }
    for (size_t i = 0; i < strings; ++i) {
        AppendLE16(bytes, static_cast<WORD>(m_strings[i].size()));
        bytes.insert(bytes.end(), m_strings[i].begin(), m_strings[i].end());
    }
    bytes.insert(bytes.end(), m_trailing.begin(), m_trailing.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return TRUE;
}

BOOL CDicInfoRecord::WriteDicInfoRecord(CFile& file)
{
    std::vector<BYTE> bytes;
    if (!AppendListForm(bytes))
        return FALSE;
    try {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    } catch (CFileException* error) {
        m_lastFileError = error->m_cause;
        // Throws the same exception object on, so it must not be deleted here; that falls to the
        // handler that finally catches it.
        throw;
    }
    return TRUE;
}
