// The button object: its flags, and for each of its four states a picture and a command list.
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFTag.h"
#include "platform/Collections.h"

// Button states.
enum : int {
    KVF_BUTTON_NORMAL = 0,
    KVF_BUTTON_FOCUSED = 1,
    KVF_BUTTON_PRESSED = 2,
    KVF_BUTTON_ACTIVATED = 3,
    KVF_BUTTON_STATE_COUNT = 4,
};

// One command of a state: the command's tag, its parameter taken over from the stream's tag.
struct tagKVFCmdParamSet : tagKVFTag {};

class CKVFButton : public CKVFObject {
public:
    ~CKVFButton() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;

    // KVF_BUTTON_STATE_COUNT outside a state block, else the state whose block is open.
    int m_parseState = KVF_BUTTON_STATE_COUNT;
    WORD m_buttonFlags = 0;
    DWORD m_statePictureIds[KVF_BUTTON_STATE_COUNT] = {};
    CList<tagKVFCmdParamSet*> m_commands[KVF_BUTTON_STATE_COUNT];

private:
    int ApplyStateTag(tagKVFTag* tag);
    BOOL AppendCommand(tagKVFTag* tag);
};
