// The search history file.
#include "shelf/SearchHistoryFile.h"

#include "shelf/ShelfFile.h"

#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/TextConv.h"

#include <new>
#include <string>

int CSearchHistoryFile::LoadSearchHistory(std::vector<CString>& paths, DWORD& field, CString& text, DWORD& time) const
{
    paths.clear();
    std::vector<BYTE> bytes;
    if (ReadShelfFile(m_path, &bytes) != ShelfFileRead::Read)
        return 0;
    try {
        CShelfByteReader in(bytes);
        DWORD magic = 0, readField = 0, readTime = 0;
        WORD count = 0, textBytes = 0;
        // The chain takes the fields in file order and stops at the first that fails. The text
        // length must be checked against the bytes left here, because LoadUtf16 does no bounds
        // check of its own.
        if (!in.U32(&magic) || magic != kSearchHistoryMagic || !in.U16(&count) || !in.U32(&readField) ||
            !in.U32(&readTime) || !in.U16(&textBytes) || textBytes > in.Left())
            return 0;
        // A text of an odd byte length keeps its whole units.
        const std::u16string units = LoadUtf16(in.Here(), textBytes / 2);
        // Skips the stored byte length, not the decoded units: with a length of 5, two units are
        // decoded but all 5 bytes are passed, so the first path is found where it starts.
        in.Skip(textBytes);
        std::vector<CString> read;
        BYTE length = 0;
        // A missing, zero or overlong length ends the loop early. The list is then shorter than
        // the stored count, and the whole file is rejected rather than returned in part.
        while (read.size() < count && in.U8(&length) && length != 0 && length <= in.Left()) {
            read.emplace_back(Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(in.Here()), length)).c_str());
            in.Skip(length);
        }
        if (read.size() < count)
            return 0;
        paths = std::move(read);
        field = readField;
        time = readTime;
        text = Utf16ToUtf8(units).c_str();
        return 1;
    } catch (const std::bad_alloc&) {
        paths.clear();
        return 0;
    }
}

int CSearchHistoryFile::SaveSearchHistory(const std::vector<const tag_MgrContentsTbl*>& found, DWORD field,
                                          const CString& text, DWORD time) const
{
    std::u16string units = Utf8ToUtf16(text.GetString());
    // The length field is 16 bits wide and counts bytes, so at most 32767 units (65534 bytes) fit;
    // a longer text is cut.
    if (units.size() > 0xFFFF / 2)
        units.resize(0xFFFF / 2);
    std::vector<std::string> stored;
    for (const tag_MgrContentsTbl* record : found) {
        std::string path = record && record->path ? Utf8ToCp932(record->path) : std::string();
        // A length of 0 would end the list early; one over 255 bytes cannot be stored.
        if (!path.empty() && path.size() <= 0xFF && stored.size() < 0xFFFF)
            stored.push_back(std::move(path));
    }
    std::vector<BYTE> bytes;
    AppendLE32(bytes, kSearchHistoryMagic);
    // Counts the paths kept, not those passed in: loading rejects a file that holds fewer entries
    // than its count.
    AppendLE16(bytes, static_cast<WORD>(stored.size()));
    AppendLE32(bytes, field);
    AppendLE32(bytes, time);
    AppendLE16(bytes, static_cast<WORD>(units.size() * 2));
    AppendUtf16(bytes, units.data(), units.size());
    for (const std::string& path : stored) {
        bytes.push_back(static_cast<BYTE>(path.size()));
        bytes.insert(bytes.end(), path.begin(), path.end());
    }
    return ReplaceShelfFile(m_path, bytes) == ERROR_SUCCESS ? 1 : 0;
}
