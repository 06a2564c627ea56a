// Button objects: state blocks and their command lists.
#include "bookfile/KVFButton.h"

#include "bookfile/KVFTagCodes.h"
#include "platform/Exception.h"

#include <new>
#include <utility>

namespace {

// The code that opens the block of each state; the next code closes a block.
constexpr WORD kStateOpenCodes[KVF_BUTTON_STATE_COUNT] = {KVF_TAG_BUTTON_NORMAL_BEGIN, KVF_TAG_BUTTON_FOCUSED_BEGIN,
                                                          KVF_TAG_BUTTON_PRESSED_BEGIN, KVF_TAG_BUTTON_ACTIVATED_BEGIN};

bool IsStateCloseCode(WORD code)
{
    return code == KVF_TAG_BUTTON_NORMAL_END || code == KVF_TAG_BUTTON_FOCUSED_END ||
           code == KVF_TAG_BUTTON_PRESSED_END || code == KVF_TAG_BUTTON_ACTIVATED_END;
}

// Stopping a sound is stored as a command like the jump, link, popup and object codes.
bool IsCommandCode(WORD code)
{
    return code == KVF_TAG_COMMAND_JUMP || code == KVF_TAG_COMMAND_LINK || code == KVF_TAG_COMMAND_CLOSE_POPUP ||
           code == KVF_TAG_SOUND_STOP || code == KVF_TAG_COMMAND_SHOW_OBJECT;
}

} // namespace

// The lists hold plain pointers, so RemoveAll frees only the list's nodes; each command and its
// parameter must be released here first.
CKVFButton::~CKVFButton()
{
    for (auto& list : m_commands) {
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            // GetNext moves pos on before the command is deleted.
            tagKVFCmdParamSet* command = list.GetNext(pos);
            command->FreeParameter();
            delete command;
        }
        list.RemoveAll();
    }
}

// m_parseState persists between calls and routes the tags: while a state block is open, every tag
// goes to ApplyStateTag, and neither the flags nor the base class sees it. Outside a block, codes
// not handled here go to CKVFObject.
int CKVFButton::ApplyTag(tagKVFTag* tag, int mode)
{
    if (m_parseState != KVF_BUTTON_STATE_COUNT)
        return ApplyStateTag(tag);
    if (tag->code == KVF_TAG_BUTTON_FLAGS) {
        m_buttonFlags = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    }
    for (int state = 0; state < KVF_BUTTON_STATE_COUNT; ++state) {
        if (tag->code == kStateOpenCodes[state]) {
            m_parseState = state;
            return KVF_TAG_TAKEN;
        }
    }
    return CKVFObject::ApplyTag(tag, mode);
}

// Call only while a block is open, because m_parseState indexes arrays of four and the value 4
// means no block. A code unknown here is refused, not passed to the base class.
int CKVFButton::ApplyStateTag(tagKVFTag* tag)
{
    const WORD code = tag->code;
    if (code == KVF_TAG_LINK) {
        // A second link in the same state replaces the first picture.
        m_statePictureIds[m_parseState] = tag->GetValue();
        return KVF_TAG_TAKEN;
    }
    // Any closing code closes the open block, whichever state it names.
    if (IsStateCloseCode(code)) {
        m_parseState = KVF_BUTTON_STATE_COUNT;
        return KVF_TAG_TAKEN;
    }
    if (code == KVF_TAG_BUTTON_IGNORED_1 || code == KVF_TAG_BUTTON_IGNORED_2)
        return KVF_TAG_TAKEN;
    if (IsCommandCode(code))
        return AppendCommand(tag) ? KVF_TAG_TAKEN : KVF_TAG_REFUSED;
    return KVF_TAG_REFUSED;
}

// Puts an empty command into the open state's list and fills it only after that succeeded, so a
// failed allocation leaves the caller's tag untouched.
BOOL CKVFButton::AppendCommand(tagKVFTag* tag)
{
    tagKVFCmdParamSet* command = new (std::nothrow) tagKVFCmdParamSet;
    if (!command)
        return FALSE;
    try {
        m_commands[m_parseState].AddTail(command);
    } catch (CMemoryException* exception) {
        delete command;
        exception->Delete();
        return FALSE;
    }
    // The cast selects the assignment of the base tagKVFTag, since a tagKVFCmdParamSet cannot be
    // assigned from a plain tag.
    static_cast<tagKVFTag&>(*command) = std::move(*tag);
    return TRUE;
}
