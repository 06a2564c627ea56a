// Edit boxes and rich edit boxes ("RichEdit20A") on the toolkit's line edit. Lengths, positions
// and the limit count UTF-16 units; text typed, pasted or committed by an input method past the
// limit is cut at a character boundary, never inside a surrogate pair, and the parent hears
// EN_MAXTEXT. Text set by the program is not limited.
#include "platform/window/ControlQt.h"

#include "platform/TextConv.h"
#include "platform/window/FontQt.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>

namespace winqt {

namespace {

// Runs an edit window on a hosted line edit: EditProc answers the window messages, and Make builds
// the widget on WM_CREATE and connects its edit signal. The text lives in three places, the line
// edit, shown and the window's text, and code that changes it brings them back into step. The
// limit is applied after the fact, by comparing the new text with the one in shown, so a stale
// shown would make older text look freshly inserted. Parent notifications can run code that
// destroys the window, which is why the signal handler looks the control up again.
class EditControl : public HostedControl {
public:
    QLineEdit* Line() const { return qobject_cast<QLineEdit*>(widget.data()); }
    bool rich = false;
    qsizetype limit = 30000;
    QString shown; // the text as the program last knew it
    int textMode = static_cast<int>(TM_RICHTEXT);
    LRESULT langOptions = IMF_AUTOFONT | IMF_DUALFONT;
};

bool IsHighSurrogate(QChar c) { return c.isHighSurrogate(); }

// Cuts what an edit added past the limit: the inserted part keeps what fits, ending on a
// character boundary.
void KeepWithinLimit(HWND hwnd, EditControl* edit, const QString& before)
{
    QLineEdit* line = edit->Line();
    QString now = line->text();
    // An edit that does not lengthen the text passes even above the limit, so a longer text set by
    // the program can still be shortened: with a limit of 5, going from 8 units to 7 is left
    // alone.
    if (now.size() <= edit->limit || now.size() <= before.size())
        return;
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < now.size() && before[prefix] == now[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // Bounded by what the prefix left over, so the two parts cannot overlap: for "aa" becoming
    // "aaa" the prefix is 2 and the suffix 0.
    while (suffix < before.size() - prefix && suffix < now.size() - prefix &&
           before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    // Never split a pair at the edges of the common parts.
    if (prefix > 0 && IsHighSurrogate(now[prefix - 1]))
        --prefix;
    QString inserted = now.mid(prefix, now.size() - prefix - suffix);
    qsizetype kept = before.size() - (before.size() - prefix - suffix); // what stays of before
    // Text set by the program may already exceed the limit; the room is then 0, not negative, and
    // nothing of the insertion is kept.
    qsizetype room = std::max<qsizetype>(0, edit->limit - kept);
    qsizetype take = std::min(room, inserted.size());
    // With room for 1 unit and a surrogate pair inserted, take drops from 1 to 0 so that no half
    // pair remains.
    if (take > 0 && take < inserted.size() && IsHighSurrogate(inserted[take - 1]))
        --take;
    QString result = now.left(prefix) + inserted.left(take) + now.right(suffix);
    QSignalBlocker quiet(line);
    line->setText(result);
    // setText moves the cursor to the end, so it is put back behind the part that was kept.
    line->setCursorPosition(static_cast<int>(prefix + take));
    edit->shown = result;
    NativeWindow* native = FromHandle(hwnd);
    native->text = FromQString(result);
    // Sent once all copies of the text agree, so a parent that reads the text in its handler gets
    // the shortened one.
    NotifyParent(hwnd, EN_MAXTEXT);
}

void Make(NativeWindow* native)
{
    auto control = std::make_unique<EditControl>();
    EditControl* edit = control.get();
    edit->rich = native->cls.name == RICHEDIT_CLASS;
    edit->limit = edit->rich ? 32767 : 30000;
    native->control = std::move(control);
    auto* line = new QLineEdit(ToQString(native->text));
    // The first edit is compared with this, so it starts as the text the line edit really holds.
    edit->shown = line->text();
    DWORD style = native->style;
    // Centering is tested first and wins when both alignment bits are set.
    line->setAlignment((style & ES_CENTER) ? Qt::AlignHCenter : (style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
    line->setReadOnly((style & ES_READONLY) != 0);
    line->setEchoMode((style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
    line->setFrame((style & WS_BORDER) != 0 || (native->exStyle & WS_EX_CLIENTEDGE) != 0);
    line->setFocusPolicy(Qt::ClickFocus);
    HostWidget(native, line);
    edit->widget = line;
    HWND hwnd = native->hwnd;
    // Edits by the person (typing, pasting, input methods, undo) come here; the program's own
    // text does not.
    QObject::connect(line, &QLineEdit::textEdited, line, [hwnd](const QString&) {
        EditControl* e = ControlOf<EditControl>(hwnd);
        if (e == nullptr)
            return;
        KeepWithinLimit(hwnd, e, e->shown);
        // The parent may have destroyed the window while handling EN_MAXTEXT, so the old pointer
        // is not reused.
        if ((e = ControlOf<EditControl>(hwnd)) == nullptr)
            return;
        e->shown = e->Line()->text();
        FromHandle(hwnd)->text = FromQString(e->shown);
        NotifyParent(hwnd, EN_UPDATE);
        // The handler of EN_UPDATE may destroy the window too.
        if (IsWindow(hwnd))
            NotifyParent(hwnd, EN_CHANGE);
    });
}

// Sets all three copies without applying the limit or telling the parent; WM_SETTEXT sends
// EN_CHANGE itself, while streaming in does not.
void SetText(HWND hwnd, EditControl* edit, const std::u16string& text)
{
    QLineEdit* line = edit->Line();
    QString q = ToQString(text);
    {
        QSignalBlocker quiet(line);
        line->setText(q);
    }
    edit->shown = q;
    FromHandle(hwnd)->text = text;
}

// Moves the text in or out through the program's callback, as UTF-16 or as narrow text.
LRESULT Stream(HWND hwnd, EditControl* edit, UINT message, WPARAM format, EDITSTREAM* stream)
{
    if (stream == nullptr || stream->pfnCallback == nullptr)
        return 0;
    bool unicode = (format & SF_UNICODE) != 0;
    bool selection = (format & SFF_SELECTION) != 0;
    QLineEdit* line = edit->Line();
    if (message == EM_STREAMOUT) {
        QString text = selection ? line->selectedText() : line->text();
        std::string bytes;
        if (unicode) {
            for (QChar c : text) {
                // Low byte first: U+20AC goes out as AC 20.
                bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
                bytes.push_back(static_cast<char>(c.unicode() >> 8));
            }
        } else {
            bytes = Utf16ToUtf8(FromQString(text));
        }
        size_t done = 0;
        while (done < bytes.size()) {
            LONG moved = 0;
            auto chunk = static_cast<LONG>(std::min<size_t>(bytes.size() - done, 4096));
            stream->dwError =
                stream->pfnCallback(stream->dwCookie, reinterpret_cast<BYTE*>(bytes.data() + done), chunk, &moved);
            // A callback that takes nothing ends the loop, which would otherwise offer the same
            // bytes forever. One that takes only part is offered the rest next time.
            if (stream->dwError != 0 || moved <= 0)
                break;
            done += static_cast<size_t>(moved);
        }
        return static_cast<LRESULT>(unicode ? done / 2 : done);
    }
    // All input is gathered before decoding, because a block may end in the middle of a character.
    std::string bytes;
    BYTE buffer[4096];
    for (;;) {
        LONG moved = 0;
        stream->dwError = stream->pfnCallback(stream->dwCookie, buffer, sizeof buffer, &moved);
        // An error ends the reading, but what earlier calls delivered is still decoded and put in
        // the control.
        if (stream->dwError != 0 || moved <= 0)
            break;
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(moved));
    }
    std::u16string text;
    if (unicode) {
        // An odd last byte is dropped: 5 bytes give 2 units.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<BYTE>(bytes[i]) | (static_cast<BYTE>(bytes[i + 1]) << 8)));
    } else {
        text = Utf8ToUtf16(bytes);
    }
    if (selection) {
        line->insert(ToQString(text));
        edit->shown = line->text();
        FromHandle(hwnd)->text = FromQString(edit->shown);
    } else {
        SetText(hwnd, edit, text);
    }
    return static_cast<LRESULT>(text.size());
}

// Only the attributes named in dwMask change, and they apply to the whole control, since a line
// edit has one font and one text color.
void ApplyCharFormat(EditControl* edit, const CHARFORMAT2W* format)
{
    if (format == nullptr)
        return;
    QFont font = edit->Line()->font();
    if (format->dwMask & CFM_FACE) {
        std::u16string face(format->szFaceName);
        font.setFamily(ToQString(face));
    }
    // 240 twips are 12 points, or 16 pixels at 96 to the inch. The minimum of 1 is there because a
    // pixel size must be positive.
    if ((format->dwMask & CFM_SIZE) && format->yHeight > 0) // twips: 20 to a point
        font.setPixelSize(std::max(1, RoundToInt(format->yHeight / 20.0 * 96.0 / 72.0)));
    edit->Line()->setFont(font);
    if ((format->dwMask & CFM_COLOR) && !(format->dwEffects & CFE_AUTOCOLOR)) {
        QPalette palette = edit->Line()->palette();
        // Red is in the lowest byte: 0x00FF8000 is red 0, green 128, blue 255.
        COLORREF c = format->crTextColor;
        palette.setColor(QPalette::Text, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        edit->Line()->setPalette(palette);
    }
}

} // namespace

// Sends the text as an input method would, so it is treated as the person's edit, with the limit
// and notifications, unlike SetText. True means that the event was delivered, not that all of the
// text was kept.
bool CommitInputText(HWND control, const std::u16string& text)
{
    EditControl* edit = ControlOf<EditControl>(control);
    if (edit == nullptr || edit->Line() == nullptr)
        return false;
    SetFocus(control);
    QInputMethodEvent commit;
    commit.setCommitString(ToQString(text));
    QCoreApplication::sendEvent(edit->Line(), &commit);
    return true;
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    auto* edit = dynamic_cast<EditControl*>(native->control.get());
    QLineEdit* line = edit != nullptr ? edit->Line() : nullptr;
    // Handled before the check for a line edit, because Make is what creates it.
    if (message == WM_CREATE) {
        Make(native);
        return 0;
    }
    if (line == nullptr)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
        SetText(hwnd, edit, lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : u"");
        NotifyParent(hwnd, EN_CHANGE);
        return TRUE;
    case WM_SETFONT:
        DefWindowProc(hwnd, message, wParam, lParam);
        ApplyFont(native, line);
        return 0;
    case WM_SETFOCUS:
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case EM_LIMITTEXT:
        // A new limit does not cut the present text; it counts from the next edit that lengthens
        // it. Zero asks for the largest limit here, but for 65536 in EM_EXLIMITTEXT, which passes
        // its value in lParam.
        edit->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<qsizetype>(wParam);
        return 0;
    case EM_EXLIMITTEXT:
        edit->limit = lParam == 0 ? 65536 : static_cast<qsizetype>(lParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(edit->limit);
    case EM_SETSEL: {
        auto length = static_cast<int>(line->text().size());
        // The cast through LONG keeps the low 32 bits, so -1 is recognized even when it arrives as
        // 0xFFFFFFFF in a wider parameter.
        int start = static_cast<int>(static_cast<LONG>(wParam));
        int end = static_cast<int>(static_cast<LONG>(lParam));
        if (start < 0) {
            line->deselect();
            return 0;
        }
        // A negative end means the end of the text: with 10 units, (2, -1) selects 2 to 10, and
        // (20, -1) only puts the caret at 10.
        if (end < 0 || end > length)
            end = length;
        start = std::min(start, length);
        line->setSelection(start, end - start);
        if (start == end)
            line->setCursorPosition(start);
        return 0;
    }
    case EM_GETSEL: {
        // Without a selection both values are the caret position, as selectionStart would give -1.
        int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        int end = line->hasSelectedText() ? line->selectionEnd() : start;
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        // The packed result has 16 bits for each position, 2 and 5 giving 0x00050002; the pointers
        // receive the full values.
        return MAKELONG(start, end);
    }
    case EM_REPLACESEL:
        line->insert(ToQString(lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : u""));
        edit->shown = line->text();
        native->text = FromQString(edit->shown);
        NotifyParent(hwnd, EN_CHANGE);
        return 0;
    case EM_SCROLLCARET:
        line->setCursorPosition(line->cursorPosition()); // the line edit keeps the caret in view
        return TRUE;
    case EM_CANUNDO:
        return line->isUndoAvailable() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        line->undo();
        edit->shown = line->text();
        native->text = FromQString(edit->shown);
        return TRUE;
    case EM_SETREADONLY:
        line->setReadOnly(wParam != 0);
        // The style bit follows the widget's state, so code that reads the window style sees the
        // same setting.
        if (wParam != 0)
            native->style |= ES_READONLY;
        else
            native->style &= ~ES_READONLY;
        return TRUE;
    case EM_GETMODIFY:
        return line->isModified() ? TRUE : FALSE;
    case EM_SETMODIFY:
        line->setModified(wParam != 0);
        return 0;
    case WM_CUT:
        line->cut();
        return 0;
    case WM_COPY:
        line->copy();
        return 0;
    case WM_PASTE: {
        // Taken before the paste, because KeepWithinLimit needs both texts to find what was
        // inserted.
        QString before = line->text();
        line->paste();
        KeepWithinLimit(hwnd, edit, before);
        edit->shown = line->text();
        native->text = FromQString(edit->shown);
        return 0;
    }
    case WM_CLEAR:
        line->del();
        return 0;
    // The text mode and the language options are only stored, to be returned by the matching get
    // messages.
    case EM_SETTEXTMODE:
        edit->textMode = static_cast<int>(wParam);
        return 0;
    case EM_GETTEXTMODE:
        return edit->textMode;
    case EM_SETLANGOPTIONS:
        edit->langOptions = lParam;
        return TRUE;
    case EM_GETLANGOPTIONS:
        return edit->langOptions;
    case EM_SETCHARFORMAT:
        ApplyCharFormat(edit, reinterpret_cast<const CHARFORMAT2W*>(lParam));
        return TRUE;
    case EM_STREAMIN:
    case EM_STREAMOUT:
        return Stream(hwnd, edit, message, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    default:
        break;
    }
    if (IsInputMessage(message)) {
        // A click takes the focus through SetFocus before the line edit sees the button, so the
        // focus messages of the window layer come first.
        if (message == WM_LBUTTONDOWN)
            SetFocus(hwnd);
        return PassInput(hwnd, message, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace winqt
