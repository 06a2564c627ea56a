// The control items that change the drawing state of the items after them: font, colour,
// spacing, pen and emphasis changes, superscripts, buttons, drop caps, ruled lines and the
// line markers. Each Apply (Draw) acts on its owner and selects into the drawing manager a
// changed copy of the record it finds current (SControlDrawRecords); a control that acts on its
// owner does nothing without one.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/Collections.h"
#include "render/RenderFont.h"
#include "render/RenderItem.h"
#include "render/RenderTextAttr.h"

#include <string>

class CRenderButtonInfo;

// A control holding one value (layout units, a weight or a mode) and, filled by the text box,
// the value it replaced, so that a line can be taken back.
class CRenderCtrlValue : public CRenderControl {
public:
    CRenderCtrlValue(DWORD code, ULONG_PTR source, int32_t value) : CRenderControl(code, source), m_value(value) {}

    int32_t m_value;
    int32_t m_previous = 0;
};

// Value controls that only the text box's layout reads.
#define KVF_LAYOUT_VALUE_CONTROL(Name, Code)                                                                           \
    class Name : public CRenderCtrlValue {                                                                             \
    public:                                                                                                            \
        Name(ULONG_PTR source, int32_t value) : CRenderCtrlValue(Code, source, value) {}                               \
    };
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlWordSpace, KVF_TAG_WORD_SPACE)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlLetterSpace, KVF_TAG_LETTER_SPACE)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlCharSpace, KVF_TAG_CHAR_SPACE)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlBaseLineSkip, KVF_TAG_BASELINE_SKIP)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlLineSpace, KVF_TAG_LINE_SPACE)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlParIndent, KVF_TAG_PAR_INDENT)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlParSkip, KVF_TAG_PAR_SKIP)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlRubyAlign, KVF_TAG_RUBY_ALIGN)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlRubyOverhang, KVF_TAG_RUBY_OVERHANG)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlEmpDotsPosition, KVF_TAG_EMP_DOTS_POSITION)
#undef KVF_LAYOUT_VALUE_CONTROL

// Value controls with an Apply of their own.
#define KVF_APPLIED_VALUE_CONTROL(Name, Code)                                                                          \
    class Name : public CRenderCtrlValue {                                                                             \
    public:                                                                                                            \
        Name(ULONG_PTR source, int32_t value) : CRenderCtrlValue(Code, source, value) {}                               \
        DWORD Draw(DWORD flags) override;                                                                              \
    };
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlFontSize, KVF_TAG_FONT_SIZE)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlFontWidth, KVF_TAG_FONT_WIDTH)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlFontWeight, KVF_TAG_FONT_WEIGHT)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlItalic, KVF_TAG_ITALIC_BEGIN)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlLineWidth, KVF_TAG_LINE_WIDTH)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlLineMode, KVF_TAG_LINE_MODE)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlEmpLinePosition, KVF_TAG_EMP_LINE_POSITION)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlEmpLineMode, KVF_TAG_EMP_LINE_MODE)
#undef KVF_APPLIED_VALUE_CONTROL

class CRenderCtrlColour : public CRenderControl {
public:
    CRenderCtrlColour(DWORD code, ULONG_PTR source, DWORD colour) : CRenderControl(code, source), m_colour(colour) {}
    DWORD Draw(DWORD flags) override;

    DWORD m_colour; // ARGB
};

#define KVF_COLOUR_CONTROL(Name, Code)                                                                                 \
    class Name : public CRenderCtrlColour {                                                                            \
    public:                                                                                                            \
        Name(ULONG_PTR source, DWORD colour) : CRenderCtrlColour(Code, source, colour) {}                              \
    };
KVF_COLOUR_CONTROL(CRenderCtrlTextColor, KVF_TAG_TEXT_COLOR)
KVF_COLOUR_CONTROL(CRenderCtrlTextBgColor, KVF_TAG_TEXT_BG_COLOR)
KVF_COLOUR_CONTROL(CRenderCtrlLineColor, KVF_TAG_LINE_COLOR)
KVF_COLOUR_CONTROL(CRenderCtrlFillColor, KVF_TAG_FILL_COLOR)
#undef KVF_COLOUR_CONTROL

class CRenderCtrlAngle : public CRenderControl {
public:
    CRenderCtrlAngle(DWORD code, ULONG_PTR source, float angle) : CRenderControl(code, source), m_angle(angle) {}
    DWORD Draw(DWORD flags) override;

    float m_angle; // degrees
};

#define KVF_ANGLE_CONTROL(Name, Code)                                                                                  \
    class Name : public CRenderCtrlAngle {                                                                             \
    public:                                                                                                            \
        Name(ULONG_PTR source, float angle) : CRenderCtrlAngle(Code, source, angle) {}                                 \
    };
KVF_ANGLE_CONTROL(CRenderCtrlFontEscapement, KVF_TAG_FONT_ESCAPEMENT)
KVF_ANGLE_CONTROL(CRenderCtrlFontOrientation, KVF_TAG_FONT_ORIENTATION)
KVF_ANGLE_CONTROL(CRenderCtrlNekase, KVF_TAG_NEKASE_BEGIN)
#undef KVF_ANGLE_CONTROL

// Tag KVF_TAG_SPACE: space before the next glyph or koma (layout only).
class CRenderCtrlSpace : public CRenderControl {
public:
    CRenderCtrlSpace(ULONG_PTR source, int32_t value) : CRenderControl(KVF_TAG_SPACE, source), m_value(value) {}

    int32_t m_value;
};

class CRenderCtrlFontFacename : public CRenderControl {
public:
    static constexpr int kMaxFaceBytes = 63;

    explicit CRenderCtrlFontFacename(ULONG_PTR source) : CRenderControl(KVF_TAG_FONT_FACENAME, source) {}
    DWORD Draw(DWORD flags) override;

    // Keeps byteLength / 2 units of the name. A name whose even byte length is 64 or more is
    // refused: no face is stored, and one that would not fit the font record either.
    void SetFaceName(int byteLength, const WCHAR* name);
    void SetPreviousFaceName(int byteLength, const WCHAR* name);
    bool HasFace() const { return m_hasFace; }

    std::u16string m_face;
    std::u16string m_previousFace;

private:
    bool m_hasFace = false;
    bool m_hasPreviousFace = false;
};

class CRenderCtrlEmpDotsCode : public CRenderControl {
public:
    explicit CRenderCtrlEmpDotsCode(ULONG_PTR source) : CRenderControl(KVF_TAG_EMP_DOTS_CODE, source) {}
    DWORD Draw(DWORD flags) override;

    SRenderEmpDotsCode m_code;
    SRenderEmpDotsCode m_previous;
};

class CRenderCtrlBeginSup : public CRenderControl {
public:
    CRenderCtrlBeginSup(ULONG_PTR source, int32_t fontSize, DWORD code = KVF_TAG_SUP_BEGIN)
        : CRenderControl(code, source),
          m_fontSize(fontSize)
    {}
    DWORD Draw(DWORD flags) override;

    int32_t m_fontSize; // half the size in force when the tag was read
};

class CRenderCtrlBeginSub : public CRenderCtrlBeginSup {
public:
    CRenderCtrlBeginSub(ULONG_PTR source, int32_t fontSize) : CRenderCtrlBeginSup(source, fontSize, KVF_TAG_SUB_BEGIN)
    {}
};

class CRenderCtrlEndSup : public CRenderControl {
public:
    explicit CRenderCtrlEndSup(ULONG_PTR source, int32_t fontSize = 0, DWORD code = KVF_TAG_SUP_END)
        : CRenderControl(code, source),
          m_fontSize(fontSize)
    {}
    DWORD Draw(DWORD flags) override;

    // The size that returns after the raised or lowered text, as layout measured it (the size
    // saved by its begin); 0 when layout had no font of its own to change.
    int32_t m_fontSize;
};

class CRenderCtrlEndSub : public CRenderCtrlEndSup {
public:
    explicit CRenderCtrlEndSub(ULONG_PTR source, int32_t fontSize = 0)
        : CRenderCtrlEndSup(source, fontSize, KVF_TAG_SUB_END)
    {}
};

class CRenderCtrlTate : public CRenderControl {
public:
    explicit CRenderCtrlTate(ULONG_PTR source) : CRenderControl(KVF_TAG_TATE_BEGIN, source) {}
    DWORD Draw(DWORD flags) override;
};

class CRenderCtrlBeginEmpLine : public CRenderControl {
public:
    explicit CRenderCtrlBeginEmpLine(ULONG_PTR source) : CRenderControl(KVF_TAG_EMP_LINE_BEGIN, source) {}
    DWORD Draw(DWORD flags) override;
};

class CRenderCtrlEndRuby : public CRenderControl {
public:
    explicit CRenderCtrlEndRuby(ULONG_PTR source) : CRenderControl(KVF_TAG_RUBY_GROUP_END, source) {}
};

class CRenderCtrlLineHead : public CRenderControl {
public:
    CRenderCtrlLineHead() : CRenderControl(PseudoCode::kLineHead, 0) {}
};

class CRenderCtrlLineTail : public CRenderControl {
public:
    CRenderCtrlLineTail() : CRenderControl(PseudoCode::kLineTail, 0) {}
};

class CRenderCtrlBeginButton : public CRenderControl {
public:
    CRenderCtrlBeginButton(ULONG_PTR source, CRenderButtonInfo* button)
        : CRenderControl(KVF_TAG_BUTTON_BEGIN, source),
          m_button(button)
    {}
    DWORD Draw(DWORD flags) override;
    // The line holding the control is taken back: the screen no longer collects the button.
    void Undo();

    CRenderButtonInfo* m_button;
};

class CRenderCtrlEndButton : public CRenderControl {
public:
    CRenderCtrlEndButton(ULONG_PTR source, CRenderButtonInfo* button)
        : CRenderControl(KVF_TAG_BUTTON_END, source),
          m_button(button)
    {}
    DWORD Draw(DWORD flags) override;
    // The line holding the control is taken back: the button range is open again.
    void Undo();

    CRenderButtonInfo* m_button;
};

class CRenderTextBox;

// A drop cap: the character after it is set over several lines. The text box fills in where
// the big character's line lies and which lines are set beside it, to centre it on them.
class CRenderCtrlBeginDrawChar : public CRenderControl {
public:
    CRenderCtrlBeginDrawChar(ULONG_PTR source, int32_t lineCount)
        : CRenderControl(KVF_TAG_DROP_CAP_BEGIN, source),
          m_lineCount(lineCount),
          m_linesLeft(lineCount)
    {}
    DWORD Draw(DWORD flags) override;

    void SelectScaledFont(CRenderTextBox* box);
    void SelectScaledFontForLayout(CRenderTextBox* box);
    void RestoreFont();

    int32_t m_lineCount;
    SRenderFont* m_previousFont = nullptr;
    SRenderFont m_font;

    LONG m_inlineExtent = 0; // the inline pen after the big character: the indent beside it
    int32_t m_linesLeft; // lines still to be set beside it
    LONG m_prevTrailing = 0; // the trailing extent of the line before the big character's
    LONG m_lineOffsetBefore = 0; // the box's line offset before the big character's line
    LONG m_bigDescent = 0; // the big line's trailing extent (descent; vertical: before the axis)
    LONG m_bigAscent = 0; // the big line's leading extent (ascent; vertical: after the axis)
    LONG m_lineOffsetAfter = 0; // the big line's offset
    LONG m_firstLineOffset = 0; // offset and leading extent of the first line set beside it
    LONG m_firstLineLead = 0;
    int32_t m_firstLineRecorded = 0;
    POSITION m_headNode = nullptr; // the big line's head marker among the box's children
    int32_t m_lineIndex = -1; // the big line's entry in the box's line positions
    int32_t m_textFollows = 0; // an item was placed beside it
    int32_t m_skipped = 0; // refused: the box keeps it until its end deletes it

private:
    void SelectScaled(CRenderTextBox* box, bool pixels);
};

class CRenderCtrlEndDrawChar : public CRenderControl {
public:
    CRenderCtrlEndDrawChar(ULONG_PTR source, CRenderCtrlBeginDrawChar* begin)
        : CRenderControl(KVF_TAG_DROP_CAP_END, source),
          m_begin(begin)
    {}
    DWORD Draw(DWORD flags) override;

    CRenderCtrlBeginDrawChar* m_begin;
};

class CRenderCtrlRuledLine : public CRenderControl {
public:
    explicit CRenderCtrlRuledLine(ULONG_PTR source) : CRenderControl(KVF_TAG_RULED_LINE, source) {}
    DWORD Draw(DWORD flags) override;

    LONG m_x = 0;
    LONG m_y = 0;
    LONG m_length = 0;
    WORD m_style = 0; // pen style
    LONG m_width = 0;
    DWORD m_colour = 0;
    CRenderBlock* m_filler = nullptr; // the block that keeps the line's place, owned by the block
};

class CRenderCtrlMoveTo : public CRenderControl {
public:
    CRenderCtrlMoveTo(ULONG_PTR source, LONG x, LONG y) : CRenderControl(KVF_TAG_MOVE_TO, source), m_x(x), m_y(y) {}

    LONG m_x;
    LONG m_y;
};
