// The control items that change the drawing state of the items after them: font, colour,
// spacing, pen and emphasis changes, superscripts, buttons, drop caps, ruled lines and the
// line markers. Each Apply (Draw) acts on its owner and selects into the drawing manager a
// changed copy of the record it finds current (SControlDrawRecords); a control that acts on its
// owner does nothing without one.
#pragma once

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
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlWordSpace, 0xF519)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlLetterSpace, 0xF51A)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlCharSpace, 0xF5DD)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlBaseLineSkip, 0xF51B)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlLineSpace, 0xF51C)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlParIndent, 0xF51D)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlParSkip, 0xF51E)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlRubyAlign, 0xF575)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlRubyOverhang, 0xF576)
KVF_LAYOUT_VALUE_CONTROL(CRenderCtrlEmpDotsPosition, 0xF577)
#undef KVF_LAYOUT_VALUE_CONTROL

// Value controls with an Apply of their own.
#define KVF_APPLIED_VALUE_CONTROL(Name, Code)                                                                          \
    class Name : public CRenderCtrlValue {                                                                             \
    public:                                                                                                            \
        Name(ULONG_PTR source, int32_t value) : CRenderCtrlValue(Code, source, value) {}                               \
        DWORD Draw(DWORD flags) override;                                                                              \
    };
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlFontSize, 0xF511)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlFontWidth, 0xF512)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlFontWeight, 0xF515)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlItalic, 0xF581)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlLineWidth, 0xF5F1)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlLineMode, 0xF5F4)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlEmpLinePosition, 0xF579)
KVF_APPLIED_VALUE_CONTROL(CRenderCtrlEmpLineMode, 0xF57A)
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
KVF_COLOUR_CONTROL(CRenderCtrlTextColor, 0xF517)
KVF_COLOUR_CONTROL(CRenderCtrlTextBgColor, 0xF518)
KVF_COLOUR_CONTROL(CRenderCtrlLineColor, 0xF5F2)
KVF_COLOUR_CONTROL(CRenderCtrlFillColor, 0xF5F3)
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
KVF_ANGLE_CONTROL(CRenderCtrlFontEscapement, 0xF513)
KVF_ANGLE_CONTROL(CRenderCtrlFontOrientation, 0xF514)
KVF_ANGLE_CONTROL(CRenderCtrlNekase, 0xF5B5)
#undef KVF_ANGLE_CONTROL

// Tag 0xF5CA: space before the next glyph or koma (layout only).
class CRenderCtrlSpace : public CRenderControl {
public:
    CRenderCtrlSpace(ULONG_PTR source, int32_t value) : CRenderControl(0xF5CA, source), m_value(value) {}

    int32_t m_value;
};

class CRenderCtrlFontFacename : public CRenderControl {
public:
    static constexpr int kMaxFaceBytes = 63;

    explicit CRenderCtrlFontFacename(ULONG_PTR source) : CRenderControl(0xF516, source) {}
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
    explicit CRenderCtrlEmpDotsCode(ULONG_PTR source) : CRenderControl(0xF578, source) {}
    DWORD Draw(DWORD flags) override;

    SRenderEmpDotsCode m_code;
    SRenderEmpDotsCode m_previous;
};

class CRenderCtrlBeginSup : public CRenderControl {
public:
    CRenderCtrlBeginSup(ULONG_PTR source, int32_t fontSize, DWORD code = 0xF5B7)
        : CRenderControl(code, source),
          m_fontSize(fontSize)
    {}
    DWORD Draw(DWORD flags) override;

    int32_t m_fontSize; // half the size in force when the tag was read
};

class CRenderCtrlBeginSub : public CRenderCtrlBeginSup {
public:
    CRenderCtrlBeginSub(ULONG_PTR source, int32_t fontSize) : CRenderCtrlBeginSup(source, fontSize, 0xF5B9) {}
};

class CRenderCtrlEndSup : public CRenderControl {
public:
    explicit CRenderCtrlEndSup(ULONG_PTR source, int32_t fontSize = 0, DWORD code = 0xF5B8)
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
    explicit CRenderCtrlEndSub(ULONG_PTR source, int32_t fontSize = 0) : CRenderCtrlEndSup(source, fontSize, 0xF5BA) {}
};

class CRenderCtrlTate : public CRenderControl {
public:
    explicit CRenderCtrlTate(ULONG_PTR source) : CRenderControl(0xF5B3, source) {}
    DWORD Draw(DWORD flags) override;
};

class CRenderCtrlBeginEmpLine : public CRenderControl {
public:
    explicit CRenderCtrlBeginEmpLine(ULONG_PTR source) : CRenderControl(0xF5C1, source) {}
    DWORD Draw(DWORD flags) override;
};

class CRenderCtrlEndRuby : public CRenderControl {
public:
    explicit CRenderCtrlEndRuby(ULONG_PTR source) : CRenderControl(0xF5AA, source) {}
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
        : CRenderControl(0xF5A7, source),
          m_button(button)
    {}
    DWORD Draw(DWORD flags) override;
    // The line holding the control is taken back: the screen no longer collects the button.
    void Undo();

    CRenderButtonInfo* m_button;
};

class CRenderCtrlEndButton : public CRenderControl {
public:
    CRenderCtrlEndButton(ULONG_PTR source, CRenderButtonInfo* button) : CRenderControl(0xF5A8, source), m_button(button)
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
        : CRenderControl(0xF5C3, source),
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
        : CRenderControl(0xF5C4, source),
          m_begin(begin)
    {}
    DWORD Draw(DWORD flags) override;

    CRenderCtrlBeginDrawChar* m_begin;
};

class CRenderCtrlRuledLine : public CRenderControl {
public:
    explicit CRenderCtrlRuledLine(ULONG_PTR source) : CRenderControl(0xF573, source) {}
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
    CRenderCtrlMoveTo(ULONG_PTR source, LONG x, LONG y) : CRenderControl(0xF5F5, source), m_x(x), m_y(y) {}

    LONG m_x;
    LONG m_y;
};
