// CRenderButtonInfo: one button of a screen, its state, the parts of its range (glyphs and
// button boxes), its hit region in device pixels, and while its commands run the book's button
// object it is bound to. A part and its record each unlink themselves from the other when
// destroyed first.
#pragma once

#include "platform/Collections.h"
#include "platform/RectRegion.h"
#include "platform/Types.h"

class CKVFButton;
class CKVFReader;
class CRenderParts;
class CRenderWindow;
struct tagKVFCmdParamSet;

class CRenderButtonInfo {
public:
    CRenderButtonInfo() = default;
    CRenderButtonInfo(const CRenderButtonInfo&) = delete;
    CRenderButtonInfo& operator=(const CRenderButtonInfo&) = delete;
    // Unbinds; the parts of the range forget the button.
    virtual ~CRenderButtonInfo();

    // The union of the parts' hit rects in device pixels; 0 when there are no parts.
    int BuildHitRegion();
    // The part under a device point, or null. A button never drawn interactively is never hit;
    // a point outside the region drops the state to normal.
    CRenderParts* HitTestButton(POINT point);
    // Binds to the button object of the reader and gives the head of the state's command list;
    // null (and unbound) when the object is no button.
    POSITION GetFirstCommand(CKVFReader* reader, int state);
    tagKVFCmdParamSet* GetNextCommand(POSITION& position);
    void Unbind();
    // The parts' hit rects on the first line of the range, in layout units; inflated by 14400
    // on every side unless a button box is among them.
    RECT GetButtonBounds();
    CRenderWindow* GetScreen();
    CRenderParts* GetFirstPart() const;
    CRenderParts* GetLastPart() const;
    // Takes a part out of the range, searching from the tail: 1 removed, 0 not in it.
    int RemovePart(CRenderParts* part);

    int32_t m_state = 0; // 0 normal, 1 focused, 2 pressed, 3 activated
    CList<CRenderParts*, CRenderParts*> m_parts; // not owned
    CRectRegion m_region;
    DWORD m_objectId = 0;
    CKVFReader* m_boundReader = nullptr;
    CKVFButton* m_boundButton = nullptr;
    POSITION m_commandPosition = nullptr;
    CList<tagKVFCmdParamSet*>* m_commandList = nullptr; // the bound button's list of the state
    int32_t m_shown = 0;
    int32_t m_direction = 0;
};
