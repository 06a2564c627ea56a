// The pop-up window object: names the window object it shows.
#pragma once

#include "bookfile/KVFObject.h"

class CKVFPopUpWin : public CKVFObject {
public:
    int ApplyTag(tagKVFTag* tag, int mode) override;

    DWORD m_windowId = 0;
};
