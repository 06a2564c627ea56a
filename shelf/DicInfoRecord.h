// One entry of the dictionary list: a dictionary, a set member of either sort, a set's display
// entry or a set entry. Entries are stored in two forms: the list form of "LIBRARY.MBF" and the
// file form of dictionary files (*.FPD) and set index files (*.SID), which lacks string 1 (the
// readers of those files add it). Both are little-endian and the device's own.
//
// The five strings are held as the files' code page 932 bytes, so that an entry goes back to its
// file byte for byte; the accessors of strings 2 to 4 give and take UTF-8. String 1 is a name
// relative to the DIC folder with the device's "\" between a set folder and a file name.
//
// The record size is always computed from the fields (type, strings, trailing bytes), so it stays
// true whatever is changed.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <string>
#include <vector>

class CDicByteReader;
class CFile;

// The type field of an entry.
enum DicEntryType : WORD {
    kDicTypeDictionary = 0,
    kDicTypeMemberFirst = 1, // set member of the first sort
    kDicTypeSet = 2, // head of a set, from its index file
    kDicTypeDisplay = 3, // the title strings of a set
    kDicTypeMemberSecond = 4, // set member of the second sort
};

// The kind code the list operations return and test: types 2 and 4 trade places.
enum DicEntryKind : int {
    kDicKindDictionary = 0,
    kDicKindMemberFirst = 1,
    kDicKindMemberSecond = 2,
    kDicKindDisplay = 3,
    kDicKindSet = 4,
    kDicKindInvalid = 5,
};

constexpr BYTE kDicPresent = 0;
constexpr BYTE kDicAbsent = 255;
constexpr size_t kDicIdBytes = 16;
constexpr size_t kDicDateBytes = 10;
constexpr size_t kDicStringCount = 5;
constexpr size_t kDicMaxTrailingBytes = 0xFFFF;

typedef std::array<BYTE, kDicIdBytes> DicId;
typedef std::array<BYTE, kDicDateBytes> DicDate;

// The causes of a file exception that mean a missing or unreadable medium.
bool IsMediumErrorCause(int cause);

class CDicInfoRecord {
public:
    // A zeroed entry of the type, absent.
    explicit CDicInfoRecord(WORD type = kDicTypeDictionary) : m_type(type) {}

    // Reads one entry in list form at the file's position: its kind, or kDicKindInvalid for a
    // type above 4, a short read, a length or record size that reaches beyond the file or does
    // not fit the fields read, a name of another form (see IsValidListName) or a file exception,
    // whose cause is kept as the last file error. A type 3 entry's ID is cleared.
    int ReadDicInfoRecord(CFile& file);
    // Writes the entry in list form; FALSE for a type above 4 or a string longer than 65,535
    // bytes. A file exception is kept as the last file error and thrown on.
    BOOL WriteDicInfoRecord(CFile& file);
    // The list form appended to out; FALSE, with nothing appended, where the writer says FALSE.
    BOOL AppendListForm(std::vector<BYTE>& out) const;

    // Reads one entry in file form at the file's position (string 1 stays empty; the entry is
    // absent): its kind, or kDicKindInvalid when the bytes do not make an entry. withCount: the
    // count of types 1, 2 and 4 is taken (set index files only). File exceptions and memory
    // exceptions go to the caller.
    int ReadFileForm(CFile& file, BOOL withCount);

    WORD GetType() const { return m_type; }
    void SetType(WORD type) { m_type = type; }
    int GetKind() const { return KindOfType(m_type); }
    bool IsMember() const { return m_type == kDicTypeMemberFirst || m_type == kDicTypeMemberSecond; }
    static int KindOfType(WORD type);
    // Bytes of the list form, from the type field on; the file form is 2 + string 1 shorter.
    DWORD GetRecordSize() const;

    BYTE GetPresence() const { return m_presence; }
    void SetPresence(BYTE presence) { m_presence = presence; }
    bool IsPresent() const { return m_presence == kDicPresent; }
    WORD GetCount() const { return m_count; }
    void SetCount(WORD count) { m_count = count; }
    const DicId& GetId() const { return m_id; }
    void SetId(const BYTE* id);
    bool HasId(const BYTE* id) const;
    const DicDate& GetDate() const { return m_date; }
    void SetDate(const BYTE* date);

    // String 1: the name relative to the DIC folder ("\" inside).
    CString GetString1() const { return CString(m_strings[0]); }
    void SetString1(const char* name) { m_strings[0] = name ? name : ""; }
    // Strings 2 to 4 in UTF-8; stored in code page 932.
    CString GetTitle() const;
    void SetTitle(const char* utf8);
    CString GetTitleReading() const;
    void SetTitleReading(const char* utf8);
    CString GetPublisher() const;
    void SetPublisher(const char* utf8);
    // String index (0-4) as stored, code page 932 bytes without a terminator.
    const std::string& GetStringBytes(size_t index) const { return m_strings[index]; }
    void SetStringBytes(size_t index, std::string bytes) { m_strings[index] = std::move(bytes); }
    const std::vector<BYTE>& GetTrailingBytes() const { return m_trailing; }
    // At most kDicMaxTrailingBytes are kept.
    void SetTrailingBytes(std::vector<BYTE> bytes);

    int GetLastFileError() const { return m_lastFileError; }
    void SetLastFileError(int cause) { m_lastFileError = cause; }

    // "S" + ID bytes 4, 5, 6, 9, 10, 11, 12 (set entries only), with ".SID" for the index file;
    // "C" + the same + ".FPD" for dictionaries and members. FALSE for other types, and when one
    // of the seven bytes is not a letter, a digit, "_" or "-".
    BOOL MakeSetFolderName(CString& name) const;
    BOOL MakeSidFileName(CString& name) const;
    BOOL MakeFpdFileName(CString& name) const;

    // Whether string 1 has the form the type's entries have in the list: "C???????.FPD" for a
    // dictionary; "S???????\C???????.FPD" or empty for a member; "S???????\S???????.SID" for a
    // set or display entry (each ? a letter, digit, "_" or "-"; letters and extensions in either
    // case). Nothing else may reach a path.
    bool IsValidListName() const;
    // Whether the seven ID bytes that make the entry's file names are of the safe set (types
    // without such names pass).
    bool HasNameSafeId() const;

private:
    // Reads strings first to last (indices 0-4); false on a short read.
    bool ReadStrings(CDicByteReader& reader, size_t first, size_t last);
    // Takes the bytes up to the record's end as trailing bytes; false when the end lies before
    // the bytes read, beyond the file, or more than kDicMaxTrailingBytes away.
    bool ReadTrailing(CDicByteReader& reader, ULONGLONG start, DWORD recordSize);
    BOOL MakeIdName(char prefix, const char* extension, CString& name) const;

    WORD m_type = kDicTypeDictionary;
    BYTE m_presence = kDicAbsent;
    WORD m_count = 0;
    DicDate m_date{};
    DicId m_id{};
    std::string m_strings[kDicStringCount];
    std::vector<BYTE> m_trailing;
    int m_lastFileError = 0;
};
