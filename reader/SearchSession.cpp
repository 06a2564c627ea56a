// The search dialog's searches, results and states.
#include "reader/SearchSession.h"

#include "platform/window/MessageBox.h"

// Turns the dialog's text and direction into runs of the finder, and the finder's posted results
// into a selection or a question. Search sets the text, direction and current position,
// FindFromCurrent starts a worker from them, and OnResult later moves the position on or restarts
// from the other end. The state is stored before the dialog is told of it.
void CSearchSession::Enter(SearchState state)
{
    m_state = state;
    m_dialog.EnterState(state);
}

void CSearchSession::Refuse(UINT stringId)
{
    m_dialog.Message(stringId, MB_ICONEXCLAMATION);
    m_dialog.SelectField();
}

void CSearchSession::Search(const std::u16string& text, int direction)
{
    if (direction == 0 || direction == 1)
        m_direction = direction;
    const std::u16string old = m_text;
    // Stored even when empty, so "cat", then nothing, then "cat" starts anew, while "cat" twice
    // goes on from the current result.
    m_text = text;
    if (m_text.empty()) {
        Refuse(IDS_SEARCH_EMPTY);
        return;
    }
    if (m_text != old || m_restart) {
        m_restart = FALSE;
        if (m_finder.HasSearch())
            m_finder.Reset();
        m_current = m_finder.Start(m_text, m_start);
        if (m_current == nullptr) {
            Refuse(IDS_SEARCH_NOT_FOUND);
            return;
        }
    }
    FindFromCurrent();
}

void CSearchSession::FindFromCurrent()
{
    // The previous worker must have ended before another is started.
    m_finder.Wait();
    if (m_finder.FindAsync(m_direction == 1, m_current))
        Enter(SearchState::Searching);
    else
        Refuse(IDS_SEARCH_NOT_FOUND);
}

void CSearchSession::OnResult(WPARAM kind, tagKVFFindPos* position)
{
    switch (kind) {
    case KVF_FIND_FAILED:
        m_dialog.Message(IDS_SEARCH_CANCELLED, MB_ICONEXCLAMATION);
        Enter(SearchState::Idle);
        return;
    case KVF_FIND_FOUND:
        m_current = position;
        Enter(SearchState::Showing);
        m_controller.SelectFoundText(position);
        Enter(SearchState::Idle);
        return;
    case KVF_FIND_PASSED_FIRST:
    case KVF_FIND_PASSED_LAST: {
        const BOOL atStart = kind == KVF_FIND_PASSED_FIRST;
        if (m_dialog.Message(atStart ? IDS_SEARCH_FROM_END : IDS_SEARCH_FROM_START, MB_YESNO | MB_ICONEXCLAMATION) ==
            IDYES) {
            // The worker that posted may still be ending, and the finder moves to the other end
            // only once it has.
            m_finder.Wait();
            m_current = atStart ? m_finder.RestartFromLast() : m_finder.RestartFromFirst();
            // Set before the call below, which reads it: past the first result the search goes on
            // backward from the last.
            m_direction = atStart ? 0 : 1;
            FindFromCurrent();
            return;
        }
        // After No the position is kept, so a later search for the same text goes on from here.
        m_current = position;
        m_controller.ClearSelection();
        Enter(SearchState::Idle);
        return;
    }
    default:
        return;
    }
}

BOOL CSearchSession::Cancel()
{
    if (m_finder.IsRunning()) {
        m_finder.Cancel();
        Enter(SearchState::Idle);
        return FALSE;
    }
    m_finder.Reset();
    // The position came from the search just reset, so it is not kept.
    m_current = nullptr;
    return TRUE;
}
