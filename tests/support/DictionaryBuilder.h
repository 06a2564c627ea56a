// The dictionary-file builder: writes the dictionary list ("LIBRARY.MBF"), dictionary and member
// files (*.FPD) and set index files (*.SID) byte for byte from a small description. Every field
// can be set, and each can be set wrong, to make damaged files for tests.
//
// An entry is described once and written in either form: the list form (LIBRARY.MBF) or the
// file form (*.FPD, *.SID), which leaves string 1 out.
#pragma once

#include "platform/Types.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct DicEntrySpec {
    WORD type = 0;
    std::optional<DWORD> size; // the record or entry size; default: the bytes written
    WORD count = 0;
    BYTE presence = 0; // list form offset 15 (written in the file form too, where it is not read)
    std::string date = "2005-04-01"; // cut or zero-padded to 10 bytes
    std::array<BYTE, 16> id{};
    std::string strings[5]; // as stored: code page 932 bytes; string 1 only in the list form
    std::vector<BYTE> trailing;
};

// A 16-byte ID whose name bytes (4, 5, 6, 9, 10, 11, 12) are the seven characters of name (cut
// or padded with '0'); the other bytes are fill.
std::array<BYTE, 16> DicIdFor(const std::string& name, BYTE fill = '0');
// UTF-8 text in code page 932, as the files store it.
std::string Sjis(const std::string& utf8);

// "S" + name, "S" + name + ".SID", "C" + name + ".FPD".
std::string SetFolderName(const std::string& name);
std::string SidFileName(const std::string& name);
std::string FpdFileName(const std::string& name);

// Ready-made entries: a dictionary "C<name>.FPD", a member of type 1 or 4 of set setName, a set
// entry of set name with its count, and a display entry of set setName; titles in UTF-8.
DicEntrySpec DictionaryEntry(const std::string& name, const std::string& title = "辞書");
DicEntrySpec MemberEntry(WORD type, const std::string& setName, const std::string& name,
                         const std::string& title = "収録辞書");
DicEntrySpec SetEntry(const std::string& name, WORD count);
DicEntrySpec DisplayEntry(const std::string& setName, const std::string& title = "辞書セット");

// The entry in list form: header (16 bytes for type 3, else 32), the ID (not for type 3), the
// strings (string 1 alone for type 2), the trailing bytes.
std::vector<BYTE> ListFormBytes(const DicEntrySpec& entry);
// The entry in file form: as the list form without string 1 (type 2: no strings at all).
std::vector<BYTE> FileFormBytes(const DicEntrySpec& entry);

struct MbfFileSpec {
    std::string magic = "BD";
    WORD version = 0x0100;
    std::optional<WORD> count; // default: the number of entries
    std::optional<DWORD> base; // default: 16 + 4 x count, 0 for none
    std::vector<DicEntrySpec> entries;
    std::vector<std::optional<DWORD>> offsets; // per entry, replacing its offset from base
    std::optional<size_t> truncateTo;

    std::vector<BYTE> Build() const;
};

struct FpdFileSpec {
    std::string magic = "BD";
    WORD version = 0x0100;
    WORD blockCount = 0; // N: the entry lies at 64 + 16 x N
    DicEntrySpec entry;
    std::optional<size_t> truncateTo;

    std::vector<BYTE> Build() const;
};

struct SidFileSpec {
    std::string magic = "BD";
    WORD version = 0x0100;
    DicEntrySpec setEntry; // its count says how many entries are read
    std::vector<DicEntrySpec> entries;
    std::optional<size_t> truncateTo;

    std::vector<BYTE> Build() const;
};

// Writes the bytes to path (replacing the file); fails the calling test on an error.
void WriteDicFile(const std::string& path, const std::vector<BYTE>& bytes);
std::vector<BYTE> ReadDicFile(const std::string& path);
