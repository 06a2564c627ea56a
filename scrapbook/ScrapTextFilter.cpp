// The text filters: one table gives, per tag code and filter, what happens to the unit.
#include "scrapbook/ScrapTextFilter.h"

#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFTag.h"
#include "platform/ByteOrder.h"

#include <array>
#include <initializer_list>

namespace {

// Copies a decoded text unit by unit; a table row for the tag code and a column for the copy mode
// choose what happens to each. ScrapFilterText runs one Filter: Run reads the units, Track only
// follows tags open before a range, Reopen writes those again at its start, and Write carries out
// the chosen Op. Referenced objects are copied through CScrapTextReferences and their new ids
// written. m_open holds a range's open tags so that ends match begins; m_droppedEnds counts ends
// to drop for tags that are not stacked. A Filter serves one Run, as this state is not reset.
enum class Op : BYTE {
    Copy,
    Drop,
    ParaZero, // KVF_TAG_PARAGRAPH_BEGIN written with 0
    ParaKeep, // KVF_TAG_PARAGRAPH_BEGIN written unchanged
    Gaiji, // KVF_TAG_GAIJI_BEGIN with its font copied
    Button, // KVF_TAG_BUTTON_BEGIN with its button copied
    Plot, // KVF_TAG_PLOT with its button or image copied
    TextRef, // KVF_TAG_PLOT_TEXT with its text copied whole
    TextInline, // KVF_TAG_PLOT_TEXT replaced by its text's units
};

// What one filter does with one code; push and pop keep a range copy's stack of open tags.
struct Act {
    Op op = Op::Copy;
    // 1 pushes the unit on m_open, -1 pops the top entry, 0 leaves the stack alone.
    signed char stack = 0;
};

// Must match the number and order of the ScrapTextColumn values, which are used as the index into
// a Row.
constexpr int kColumns = 6;
using Row = std::array<Act, kColumns>;

constexpr Act C{Op::Copy, 0}, D{Op::Drop, 0}, Open{Op::Copy, 1}, Close{Op::Copy, -1};

struct Rule {
    std::initializer_list<WORD> codes;
    Row row;
};

// Columns: whole, range, inline, simple whole, simple range, simple inline. Codes not listed
// and characters are copied by every filter.
std::array<Row, 256> BuildTable()
{
    std::array<Row, 256> table{};
    const Rule rules[] = {
        {{KVF_TAG_FONT_SIZE,         KVF_TAG_FONT_WIDTH,        KVF_TAG_FONT_ESCAPEMENT, KVF_TAG_FONT_ORIENTATION,
          KVF_TAG_WORD_SPACE,        KVF_TAG_LETTER_SPACE,      KVF_TAG_BASELINE_SKIP,   KVF_TAG_LINE_SPACE,
          KVF_TAG_PAR_INDENT,        KVF_TAG_PAR_SKIP,          KVF_TAG_RUBY_ALIGN,      KVF_TAG_RUBY_OVERHANG,
          KVF_TAG_EMP_DOTS_POSITION, KVF_TAG_EMP_LINE_POSITION, KVF_TAG_EMP_LINE_MODE,   KVF_TAG_SPACE,
          KVF_TAG_CHAR_SPACE,        KVF_TAG_LINE_WIDTH,        KVF_TAG_DROP_CAP_BEGIN,  KVF_TAG_DROP_CAP_END,
          KVF_TAG_FONT_FACENAME,     KVF_TAG_TEXT_COLOR,        KVF_TAG_TEXT_BG_COLOR,   KVF_TAG_LINE_COLOR},
         {C, D, D, C, C, C}},
        {{KVF_TAG_FONT_WEIGHT}, {C, C, D, C, C, C}},
        {{KVF_TAG_FILL_REPEAT}, {C, C, C, C, C, C}},
        {{KVF_TAG_BOX_KOMA_BEGIN}, {C, Open, C, C, C, C}},
        {{KVF_TAG_AUTO_SPACING_BEGIN, KVF_TAG_AUTO_SPACING_END}, {C, D, C, C, C, C}},
        {{KVF_TAG_EMP_DOTS_CODE}, {D, D, D, C, C, C}},
        {{KVF_TAG_INERT_VALUE}, {C, C, C, C, D, C}},
        {{KVF_TAG_PARAGRAPH_BEGIN},
         {Act{Op::ParaZero, 0}, Act{Op::ParaZero, 1}, Act{Op::ParaZero, 0}, Act{Op::ParaKeep, 0}, Act{Op::ParaKeep, 1},
          Act{Op::ParaKeep, 0}}},
        {{KVF_TAG_PLOT_TEXT},
         {Act{Op::TextRef, 0}, Act{Op::TextInline, 0}, D, Act{Op::TextRef, 0}, Act{Op::TextInline, 0}, D}},
        {{KVF_TAG_ITALIC_BEGIN, KVF_TAG_YOKOMOJI_BEGIN, KVF_TAG_TATE_BEGIN, KVF_TAG_NEKASE_BEGIN, KVF_TAG_SUP_BEGIN,
          KVF_TAG_SUB_BEGIN, KVF_TAG_KOMA_BEGIN, KVF_TAG_EMP_DOTS_BEGIN, KVF_TAG_EMP_LINE_BEGIN},
         {C, Open, C, C, C, C}},
        {{KVF_TAG_RUBY_GROUP_BEGIN, KVF_TAG_RUBY_BEGIN, KVF_TAG_RUBY_TEXT}, {C, Open, C, C, Open, C}},
        {{KVF_TAG_ITALIC_END, KVF_TAG_BUTTON_END, KVF_TAG_YOKOMOJI_END, KVF_TAG_TATE_END, KVF_TAG_NEKASE_END,
          KVF_TAG_SUP_END, KVF_TAG_SUB_END, KVF_TAG_KOMA_END, KVF_TAG_EMP_DOTS_END, KVF_TAG_EMP_LINE_END,
          KVF_TAG_BOX_KOMA_END},
         {C, Close, C, C, C, C}},
        {{KVF_TAG_PARAGRAPH_END, KVF_TAG_GAIJI_END, KVF_TAG_RUBY_GROUP_END, KVF_TAG_RUBY_BASE, KVF_TAG_RUBY_END},
         {C, Close, C, C, Close, C}},
        {{KVF_TAG_GAIJI_BEGIN},
         {Act{Op::Gaiji, 0}, Act{Op::Gaiji, 1}, Act{Op::Gaiji, 0}, Act{Op::Gaiji, 0}, Act{Op::Gaiji, 1},
          Act{Op::Gaiji, 0}}},
        {{KVF_TAG_BUTTON_BEGIN},
         {Act{Op::Button, 0}, Act{Op::Button, 1}, Act{Op::Button, 0}, Act{Op::Button, 0}, Act{Op::Button, 0},
          Act{Op::Button, 0}}},
        {{KVF_TAG_PLOT},
         {Act{Op::Plot, 0}, Act{Op::Plot, 0}, Act{Op::Plot, 0}, Act{Op::Plot, 0}, Act{Op::Plot, 0}, Act{Op::Plot, 0}}},
    };
    // Rows are stored by the low byte of the code; ActFor checks the high byte before it looks
    // here. Entries that no rule names keep the default Act, a plain copy.
    for (const Rule& rule : rules)
        for (WORD code : rule.codes)
            table[code & 0xFF] = rule.row;
    return table;
}

const std::array<Row, 256>& Table()
{
    static const std::array<Row, 256> table = BuildTable();
    return table;
}

bool IsWhole(ScrapTextColumn c) { return c == ScrapTextColumn::Whole || c == ScrapTextColumn::SimpleWhole; }
bool IsRange(ScrapTextColumn c) { return c == ScrapTextColumn::Range || c == ScrapTextColumn::SimpleRange; }

// Units that, coming before a whole text's first paragraph, never make one be opened for them.
bool OpensNoParagraph(ScrapTextColumn column, WORD code)
{
    if (code == KVF_TAG_GAIJI_END || code == KVF_TAG_LINE_END ||
        (code >= KVF_TAG_RUBY_GROUP_BEGIN && code <= KVF_TAG_RUBY_END))
        return true;
    // A simple text exempts only the codes above, a text also those below. An italic begin ahead
    // of the first paragraph therefore opens one in a simple text but not in a text.
    if (column == ScrapTextColumn::SimpleWhole)
        return false;
    return code == KVF_TAG_ITALIC_BEGIN || code == KVF_TAG_ITALIC_END || code == KVF_TAG_BUTTON_END ||
           (code >= KVF_TAG_YOKOMOJI_BEGIN && code <= KVF_TAG_EMP_DOTS_END) || code == KVF_TAG_EMP_LINE_BEGIN ||
           code == KVF_TAG_EMP_LINE_END || code == KVF_TAG_DROP_CAP_END || code == KVF_TAG_BOX_KOMA_END ||
           code == KVF_TAG_AUTO_SPACING_END;
}

// The end tags that close an open tag, innermost first.
void WriteClose(WORD code, CScrapBytes* out)
{
    switch (code) {
    case KVF_TAG_ITALIC_BEGIN:
        out->Tag(KVF_TAG_ITALIC_END);
        break;
    case KVF_TAG_PARAGRAPH_BEGIN:
        out->Tag(KVF_TAG_PARAGRAPH_END);
        break;
    case KVF_TAG_GAIJI_BEGIN:
        out->Tag(KVF_TAG_GAIJI_END);
        break;
    case KVF_TAG_BUTTON_BEGIN:
        out->Tag(KVF_TAG_BUTTON_END);
        break;
    case KVF_TAG_RUBY_GROUP_BEGIN:
        out->Tag(KVF_TAG_RUBY_GROUP_END);
        break;
    // KVF_TAG_RUBY_BASE pops this tag, so a range that ends with it still open lacks the base
    // mark, the ruby text tag and the end. Once KVF_TAG_RUBY_TEXT is on the stack, only the end is
    // missing.
    case KVF_TAG_RUBY_BEGIN:
        out->Tag(KVF_TAG_RUBY_BASE).Tag(KVF_TAG_RUBY_TEXT).Tag(KVF_TAG_RUBY_END);
        break;
    case KVF_TAG_RUBY_TEXT:
        out->Tag(KVF_TAG_RUBY_END);
        break;
    case KVF_TAG_EMP_LINE_BEGIN:
        out->Tag(KVF_TAG_EMP_LINE_END);
        break;
    case KVF_TAG_BOX_KOMA_BEGIN:
        out->Tag(KVF_TAG_BOX_KOMA_END);
        break;
    default:
        // From KVF_TAG_YOKOMOJI_BEGIN to KVF_TAG_EMP_DOTS_BEGIN an odd code is a begin tag and the
        // next code up is its end, so one rule closes them all.
        if (code >= KVF_TAG_YOKOMOJI_BEGIN && code <= KVF_TAG_EMP_DOTS_BEGIN && (code & 1))
            out->Tag(WORD(code + 1));
        break;
    }
}

// Byte offsets into m_stream: start is where the code itself stands, end is just past the last
// parameter byte.
struct Unit {
    WORD code = 0;
    DWORD start = 0;
    DWORD end = 0;
};

struct OpenTag {
    Unit unit;
    bool dropped = false; // its reference was not copied: its end tag is dropped as well
};

class Filter {
public:
    Filter(const std::vector<BYTE>& stream, ScrapTextColumn column, CScrapTextReferences& refs, CScrapBytes* out)
        : m_stream(stream),
          m_column(column),
          m_refs(refs),
          m_out(out)
    {}

    BOOL Run(DWORD start, DWORD end)
    {
        // Units are made of 16-bit values, so an odd last byte is left out rather than read as a
        // cut-off unit.
        CKVFBufStreamAccess access(m_stream.data(), DWORD(m_stream.size() & ~size_t(1)));
        const DWORD from = IsRange(m_column) ? (start & ~DWORD(1)) : 0;
        const DWORD to = IsRange(m_column) && end ? end : access.m_size;
        bool reopened = !IsRange(m_column);
        while (access.m_position < access.m_size) {
            Unit unit;
            tagKVFTag read;
            if (!access.ReadTag(&read, nullptr, &unit.start))
                return FALSE;
            unit.code = read.code;
            unit.end = access.m_position;
            // The start of a unit decides at both limits: with from 6, a unit at 4 to 10 is only
            // tracked, and with to 20, one at 18 to 24 is written whole.
            if (unit.start < from) {
                Track(unit);
                continue;
            }
            // This comes before the test against to, so a range that holds no unit still reopens
            // its tags and the closing loop below stays balanced.
            if (!reopened) {
                if (!Reopen())
                    return FALSE;
                reopened = true;
            }
            if (unit.start >= to)
                break;
            if (!Write(unit))
                return FALSE;
        }
        // The stream ended before from was reached; the tags still open must be written here, or
        // the loop below would close tags that were never opened.
        if (!reopened && !Reopen())
            return FALSE;
        if (IsRange(m_column)) {
            for (size_t i = m_open.size(); i-- > 0;)
                if (!m_open[i].dropped)
                    WriteClose(m_open[i].unit.code, m_out);
        } else if (IsWhole(m_column) && m_paragraphOpen) {
            m_out->Tag(KVF_TAG_PARAGRAPH_END);
        }
        return TRUE;
    }

private:
    const Act& ActFor(WORD code) const
    {
        static const Act copy{};
        // Tag codes have the high byte 0xF5; other codes are copied as characters, and without
        // this test their low byte would pick some tag's row.
        if ((code >> 8) != 0xF5)
            return copy;
        return Table()[code & 0xFF][size_t(m_column)];
    }

    // The units before a range's start only keep the stack of open tags.
    void Track(const Unit& unit)
    {
        // A pop takes the top entry without comparing codes, so the stack relies on tags being
        // properly nested. An end with nothing open is ignored.
        const Act& act = ActFor(unit.code);
        if (act.stack > 0)
            m_open.push_back({unit, false});
        else if (act.stack < 0 && !m_open.empty())
            m_open.pop_back();
    }

    // Writes the tags open at a range's start, outermost first.
    BOOL Reopen()
    {
        for (OpenTag& open : m_open) {
            switch (open.unit.code) {
            // The value is 0 here even for a simple range, whose own paragraph tags keep theirs.
            case KVF_TAG_PARAGRAPH_BEGIN:
                m_out->Tag(KVF_TAG_PARAGRAPH_BEGIN).U32(0);
                break;
            case KVF_TAG_BUTTON_BEGIN:
                // Id 0: the button is not copied for a range that starts inside it.
                m_out->Tag(KVF_TAG_BUTTON_BEGIN).U32(0);
                break;
            case KVF_TAG_BOX_KOMA_BEGIN:
                m_out->Tag(KVF_TAG_BOX_KOMA_BEGIN).U16(16);
                break;
            case KVF_TAG_GAIJI_BEGIN: {
                // A gaiji cannot stand without its font: it is reopened with its own parameter.
                bool written = false;
                if (!Reference(open.unit, ScrapRefKind::Font, 2, false, &written))
                    return FALSE;
                // Its end tag, whether it stands in the range or would be added by Run, then has
                // to go too.
                open.dropped = !written;
                break;
            }
            default:
                m_out->Tag(open.unit.code);
                break;
            }
        }
        return TRUE;
    }

    BOOL Write(const Unit& unit)
    {
        const Act& act = ActFor(unit.code);
        if (act.op == Op::Drop)
            return TRUE;
        // Must come before the stack is popped below: DropsEnd removes the entry itself when it
        // returns true.
        if ((unit.code == KVF_TAG_GAIJI_END || unit.code == KVF_TAG_BUTTON_END) && DropsEnd(unit.code, act))
            return TRUE;
        if (IsWhole(m_column) && !m_paragraphSeen && unit.code != KVF_TAG_PARAGRAPH_BEGIN && act.op != Op::TextInline &&
            !OpensNoParagraph(m_column, unit.code)) {
            // A unit before the text's first paragraph gets one, which is left open at the end.
            m_paragraphSeen = true;
            m_out->Tag(KVF_TAG_PARAGRAPH_BEGIN).U32(0);
        }
        bool written = true;
        switch (act.op) {
        case Op::Drop:
            return TRUE;
        case Op::Copy:
            Raw(unit.start, unit.end);
            break;
        case Op::ParaZero:
        case Op::ParaKeep:
            if (act.op == Op::ParaZero)
                m_out->Tag(KVF_TAG_PARAGRAPH_BEGIN).U32(0);
            else
                Raw(unit.start, unit.end);
            if (IsWhole(m_column))
                m_paragraphOpen = true;
            m_paragraphSeen = true;
            break;
        case Op::Gaiji:
            if (!Reference(unit, ScrapRefKind::Font, 2, false, &written))
                return FALSE;
            break;
        case Op::Button:
            if (!Reference(unit, ScrapRefKind::Button, 2, false, &written))
                return FALSE;
            break;
        case Op::Plot:
            if (!Reference(unit, ScrapRefKind::ButtonOrImage, 6, true, &written))
                return FALSE;
            break;
        case Op::TextRef:
            if (!Reference(unit, ScrapRefKind::Text, 4, true, &written))
                return FALSE;
            break;
        case Op::TextInline:
            return Inline(unit);
        }
        // A begin tag that is not stacked leaves a count instead: a dropped gaiji raises
        // m_droppedEnds[0] to 1, and the next KVF_TAG_GAIJI_END takes it back to 0 without being
        // written.
        if (!written && act.stack <= 0 && (unit.code == KVF_TAG_GAIJI_BEGIN || unit.code == KVF_TAG_BUTTON_BEGIN))
            ++m_droppedEnds[unit.code == KVF_TAG_GAIJI_BEGIN ? 0 : 1];
        if (act.stack > 0)
            m_open.push_back({unit, !written});
        else if (act.stack < 0 && !m_open.empty())
            m_open.pop_back();
        if (IsWhole(m_column) && unit.code == KVF_TAG_PARAGRAPH_END)
            m_paragraphOpen = false;
        return TRUE;
    }

    // The end of a gaiji or button whose tag was dropped is dropped with it.
    bool DropsEnd(WORD code, const Act& act)
    {
        if (act.stack < 0) {
            if (m_open.empty() || !m_open.back().dropped)
                return false;
            m_open.pop_back();
            return true;
        }
        int& pending = m_droppedEnds[code == KVF_TAG_GAIJI_END ? 0 : 1];
        if (pending == 0)
            return false;
        --pending;
        return true;
    }

    // Copies the object a tag names (its u32 id idAt bytes into the unit, code included) and
    // writes the tag with the new id. An object of another kind gives id 0 when zeroOther, else
    // drops the tag.
    BOOL Reference(const Unit& unit, ScrapRefKind kind, DWORD idAt, bool zeroOther, bool* written)
    {
        // For a plot at 100 with idAt 6 the id lies at 106 to 109: bytes 100 to 105 are copied as
        // they are, then comes the new id, then the bytes from 110 on.
        const DWORD idOffset = unit.start + idAt;
        if (idOffset + 4 > unit.end)
            return FALSE;
        DWORD newId = 0;
        // The object is copied before any byte of the tag goes out, as only the result tells
        // whether the tag is written at all.
        switch (m_refs.CopyReference(kind, LoadLE32(m_stream.data() + idOffset), &newId)) {
        case ScrapRefResult::Failed:
            return FALSE;
        case ScrapRefResult::OtherType:
            if (!zeroOther) {
                *written = false;
                return TRUE;
            }
            newId = 0;
            break;
        case ScrapRefResult::Copied:
            break;
        }
        Raw(unit.start, idOffset);
        m_out->U32(newId);
        Raw(idOffset + 4, unit.end);
        *written = true;
        return TRUE;
    }

    // Runs a second Filter over the referenced text into the same output. Both inline columns drop
    // KVF_TAG_PLOT_TEXT, so this nests one level deep at most, even if texts refer to each other.
    BOOL Inline(const Unit& unit)
    {
        std::vector<BYTE> stream;
        bool simple = false;
        switch (m_refs.InlineText(LoadLE32(m_stream.data() + unit.start + 4), &stream, &simple)) {
        case ScrapRefResult::Failed:
            return FALSE;
        // A reference to another kind of object vanishes from the text without an error.
        case ScrapRefResult::OtherType:
            return TRUE;
        case ScrapRefResult::Copied:
            break;
        }
        // inner only refers to stream, which must therefore outlive it. It has its own stack and
        // counters, so tags in the inlined text do not touch those of the range around it.
        Filter inner(stream, simple ? ScrapTextColumn::SimpleInline : ScrapTextColumn::Inline, m_refs, m_out);
        return inner.Run(0, 0);
    }

    void Raw(DWORD from, DWORD to) { m_out->Bytes(m_stream.data() + from, to - from); }

    const std::vector<BYTE>& m_stream;
    ScrapTextColumn m_column;
    CScrapTextReferences& m_refs;
    CScrapBytes* m_out;
    std::vector<OpenTag> m_open;
    int m_droppedEnds[2] = {0, 0};
    bool m_paragraphSeen = false;
    bool m_paragraphOpen = false;
};

} // namespace

// out is appended to, not cleared, and after FALSE it may hold part of the text.
BOOL ScrapFilterText(const std::vector<BYTE>& stream, ScrapTextColumn column, DWORD start, DWORD end,
                     CScrapTextReferences& refs, CScrapBytes* out)
{
    Filter filter(stream, column, refs, out);
    return filter.Run(start, end);
}
