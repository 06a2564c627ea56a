/*
 * Builds each dictionary entry in a buffer of its own and then joins the entries into one of three
 * file layouts. Header, String and Finish make an entry in that order, and ListFormBytes and
 * FileFormBytes choose which strings go in. The Build methods put a file header before the entries
 * and cut the result last, so truncateTo counts bytes of the whole file.
 */
#include "tests/support/DictionaryBuilder.h"

#include "tests/support/ByteWriter.h"

#include "platform/TextConv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

constexpr size_t kNameBytes[] = {4, 5, 6, 9, 10, 11, 12};

void Header(ByteWriter& out, const DicEntrySpec& entry)
{
    // The size at offset 2 is written as 0 and filled in by Finish. These fields take 16 bytes,
    // with presence in the last one; the date, its padding and the ID add 32 more.
    out.U16(entry.type).U32(0).U16(entry.count).Zeros(7).U8(entry.presence);
    if (entry.type != 3) {
        std::string date = entry.date;
        date.resize(10, '\0');
        out.Bytes(date.data(), date.size()).Zeros(6).Bytes(entry.id.data(), entry.id.size());
    }
}

void String(ByteWriter& out, const std::string& bytes)
{
    // The prefix counts bytes, not characters, and no terminator follows. An empty string is still
    // stored, as a zero length.
    out.U16(static_cast<WORD>(bytes.size())).Bytes(bytes.data(), bytes.size());
}

std::vector<BYTE> Finish(ByteWriter& out, const DicEntrySpec& entry)
{
    out.Bytes(entry.trailing);
    // The default size covers the header, the strings and the trailing bytes. Offset 2 is right
    // only because the entry starts at the beginning of its own writer.
    out.PatchU32(2, entry.size.value_or(static_cast<DWORD>(out.Size())));
    return out.Data();
}

std::vector<BYTE> Cut(std::vector<BYTE> bytes, const std::optional<size_t>& truncateTo)
{
    if (truncateTo && *truncateTo < bytes.size())
        bytes.resize(*truncateTo);
    return bytes;
}

void Magic(ByteWriter& out, const std::string& magic, WORD version)
{
    std::string two = magic;
    two.resize(2, '\0');
    out.Bytes(two.data(), 2).U16(version);
}

} // namespace

std::array<BYTE, 16> DicIdFor(const std::string& name, BYTE fill)
{
    std::array<BYTE, 16> id;
    id.fill(fill);
    std::string seven = name;
    // Short names are padded with '0' whatever fill is: "AB" becomes "AB00000", which puts 'A' at
    // byte 4, 'B' at byte 5 and '0' at the other name bytes.
    seven.resize(7, '0');
    for (size_t i = 0; i < 7; ++i)
        id[kNameBytes[i]] = static_cast<BYTE>(seven[i]);
    return id;
}

std::string Sjis(const std::string& utf8) { return Utf8ToCp932(utf8); }

std::string SetFolderName(const std::string& name) { return "S" + name; }
std::string SidFileName(const std::string& name) { return "S" + name + ".SID"; }
std::string FpdFileName(const std::string& name) { return "C" + name + ".FPD"; }

DicEntrySpec DictionaryEntry(const std::string& name, const std::string& title)
{
    DicEntrySpec entry;
    entry.type = 0;
    entry.id = DicIdFor(name);
    entry.strings[0] = FpdFileName(name);
    entry.strings[1] = Sjis(title);
    entry.strings[2] = Sjis("じしょ");
    entry.strings[3] = Sjis("出版社");
    return entry;
}

DicEntrySpec MemberEntry(WORD type, const std::string& setName, const std::string& name, const std::string& title)
{
    DicEntrySpec entry;
    entry.type = type;
    entry.id = DicIdFor(name);
    // Set "ABC" and name "X" give "SABC\CX.FPD", a path relative to the folder that holds the set
    // folders.
    entry.strings[0] = SetFolderName(setName) + "\\" + FpdFileName(name);
    entry.strings[1] = Sjis(title);
    entry.strings[3] = Sjis("出版社");
    entry.count = 7;
    return entry;
}

DicEntrySpec SetEntry(const std::string& name, WORD count)
{
    DicEntrySpec entry;
    entry.type = 2;
    entry.id = DicIdFor(name);
    entry.count = count;
    entry.strings[0] = SetFolderName(name) + "\\" + SidFileName(name);
    return entry;
}

DicEntrySpec DisplayEntry(const std::string& setName, const std::string& title)
{
    DicEntrySpec entry;
    entry.type = 3;
    entry.strings[0] = SetFolderName(setName) + "\\" + SidFileName(setName);
    entry.strings[1] = Sjis(title);
    entry.strings[2] = Sjis("じしょせっと");
    entry.strings[3] = Sjis("出版社");
    return entry;
}

std::vector<BYTE> ListFormBytes(const DicEntrySpec& entry)
{
    ByteWriter out;
    Header(out, entry);
    // The array counts from 0, so strings[0] is the string 1 of the header comments, the only one
    // a type 2 entry has.
    const size_t strings = entry.type == 2 ? 1 : 5;
    for (size_t i = 0; i < strings; ++i)
        String(out, entry.strings[i]);
    return Finish(out, entry);
}

std::vector<BYTE> FileFormBytes(const DicEntrySpec& entry)
{
    ByteWriter out;
    Header(out, entry);
    if (entry.type != 2)
        for (size_t i = 1; i < 5; ++i)
            String(out, entry.strings[i]);
    return Finish(out, entry);
}

std::vector<BYTE> MbfFileSpec::Build() const
{
    // An overridden count also moves the default base: two entries give 24, but a count of 3 gives
    // 28, although only two offsets are written.
    const WORD n = count.value_or(static_cast<WORD>(entries.size()));
    ByteWriter out;
    Magic(out, magic, version);
    out.U16(n).U32(base.value_or(n ? 16 + 4 * DWORD(n) : 0)).Zeros(6);
    std::vector<std::vector<BYTE>> forms;
    DWORD offset = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The offset table comes before the entries in the file, so the forms are kept here until
        // all offsets are out.
        forms.push_back(ListFormBytes(entries[i]));
        // Offsets count from base, so a first form of 60 bytes gives 0 and 60. An override changes
        // only the stored value; the running offset goes on from the real sizes.
        out.U32(i < offsets.size() && offsets[i] ? *offsets[i] : offset);
        offset += static_cast<DWORD>(forms.back().size());
    }
    for (const auto& form : forms)
        out.Bytes(form);
    return Cut(out.Data(), truncateTo);
}

std::vector<BYTE> FpdFileSpec::Build() const
{
    ByteWriter out;
    Magic(out, magic, version);
    // The count sits at offset 48 and the blocks it announces are left as zeros. With blockCount 2
    // the entry starts at 96.
    out.PadTo(48).U16(blockCount).PadTo(64 + 16 * size_t(blockCount)).Bytes(FileFormBytes(entry));
    return Cut(out.Data(), truncateTo);
}

std::vector<BYTE> SidFileSpec::Build() const
{
    ByteWriter out;
    Magic(out, magic, version);
    // The set entry starts at 32 and the others follow without gaps or an offset table. Its count
    // is written as given, not taken from entries.
    out.PadTo(32).Bytes(FileFormBytes(setEntry));
    for (const auto& entry : entries)
        out.Bytes(FileFormBytes(entry));
    return Cut(out.Data(), truncateTo);
}

void WriteDicFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

std::vector<BYTE> ReadDicFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result, the same as an empty file.
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
