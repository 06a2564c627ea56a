/*
 * Creates the rich edit control and moves its text in and out. The stream messages call back into
 * ReadPiece and WritePiece, which keep their place in a Reader or Writer on the caller's stack.
 * The control chooses the size of each piece, so both callbacks count in bytes while the strings
 * count in UTF-16 units.
 */
#include "ui/RichEditCtrl20.h"

#include "platform/TextConv.h"

#include <cstring>

namespace {

constexpr const char16_t* kRichEditClass = u"RichEdit20A";

struct Reader {
    const char16_t* next;
    size_t left; // characters
};

// Hands out the next piece and advances the reader. A request for 5 bytes with 10 units left gives
// 2 units, 4 bytes; once nothing is left it reports 0 bytes, which ends the stream.
DWORD ReadPiece(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* moved)
{
    auto* reader = reinterpret_cast<Reader*>(cookie);
    // Whole UTF-16 units only: an odd request leaves its last byte.
    size_t units = std::min(reader->left, static_cast<size_t>(size > 0 ? size : 0) / 2);
    std::memcpy(buffer, reader->next, units * 2);
    reader->next += units;
    reader->left -= units;
    *moved = static_cast<LONG>(units * 2);
    return 0;
}

struct Writer {
    std::u16string* out;
    size_t capacity; // characters
    bool oddByte = false;
    BYTE pending = 0;
};

// Rebuilds UTF-16 units from bytes, low byte first, since a piece may end in the middle of a unit.
// After 41 00 42 the string holds 'A' and 42 waits in pending; a 00 at the start of the next piece
// completes 'B'.
DWORD WritePiece(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* moved)
{
    auto* writer = reinterpret_cast<Writer*>(cookie);
    LONG taken = 0;
    for (; taken < size; ++taken) {
        // The limit is tested only before a new unit, so one already begun can still be completed.
        if (!writer->oddByte && writer->out->size() >= writer->capacity)
            break;
        if (writer->oddByte) {
            writer->out->push_back(static_cast<char16_t>(writer->pending | (buffer[taken] << 8)));
            writer->oddByte = false;
        } else {
            writer->pending = buffer[taken];
            writer->oddByte = true;
        }
    }
    *moved = taken;
    return 0;
}

} // namespace

BOOL CRichEditCtrl20::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The control's window class must be registered before a window of it can be created.
    RegisterStandardControls();
    return CWnd::CreateEx(0, kRichEditClass, u"", style | WS_CHILD, rect, parent, id);
}

BOOL CRichEditCtrl20::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!Create(style, rect, parent, id))
        return FALSE;
    ModifyStyleEx(0, exStyle);
    return TRUE;
}

void CRichEditCtrl20::SetText(const char* text) { SetWindowText(Utf8ToUtf16(text != nullptr ? text : "").c_str()); }

void CRichEditCtrl20::SetTextW(const char16_t* text)
{
    // Null streams in as an empty text. The reader may live on the stack because SendMessage
    // returns after the streaming is over.
    Reader reader{text != nullptr ? text : u"", text != nullptr ? std::char_traits<char16_t>::length(text) : 0};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&reader), 0, &ReadPiece};
    SendMessage(EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
}

void CRichEditCtrl20::GetTextW(std::u16string* out) const
{
    out->clear();
    const auto length = static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
    if (length <= 0)
        return;
    out->reserve(static_cast<size_t>(length) + 1);
    // One unit more than the reported length is allowed, and the writer stops there.
    Writer writer{out, static_cast<size_t>(length) + 1};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&writer), 0, &WritePiece};
    const auto reported =
        static_cast<size_t>(SendMessage(EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream)));
    // The message returns the number of characters written; units beyond that count are cut off.
    if (reported < out->size())
        out->resize(reported);
}
