// The search dialog's rules without windows: which search a button starts (anew from the
// opening position when the text changed, else on from the current result), the results the
// finder posts with the wrap questions at either end of the book, the dialog's three states,
// and what Cancel does. The finder, the page controller and the dialog window are interfaces, so
// that a fake finder can post results through the window layer's queue.
#pragma once

#include "bookfile/KVFLocation.h"
#include "bookfile/KVFTextFinder.h"
#include "platform/Types.h"

#include <string>

enum class SearchState { Idle, Searching, Showing };

// The in-book finder as the dialog drives it; the reader and the result window are the
// implementation's.
class ISearchFinder {
public:
    virtual ~ISearchFinder() = default;
    // Sets up a search of text from start; the first result position, or null.
    virtual tagKVFFindPos* Start(const std::u16string& text, const SRenderLocation& start) = 0;
    virtual BOOL FindAsync(BOOL forward, tagKVFFindPos* from) = 0;
    virtual tagKVFFindPos* RestartFromFirst() = 0;
    virtual tagKVFFindPos* RestartFromLast() = 0;
    virtual BOOL IsRunning() = 0;
    // Until the running worker, if any, has ended.
    virtual void Wait() = 0;
    virtual void Cancel() = 0;
    virtual void Reset() = 0;
    // A search is set up (Start succeeded since the last Reset).
    virtual BOOL HasSearch() = 0;
};

// The page controller that shows the results.
class ISearchController {
public:
    virtual ~ISearchController() = default;
    virtual void SelectFoundText(const tagKVFFindPos* hit) = 0;
    // Clears the selection and draws the pages again.
    virtual void ClearSelection() = 0;
};

// The dialog window.
class ISearchDialogSide {
public:
    virtual ~ISearchDialogSide() = default;
    // A message box of the string; the answer.
    virtual int Message(UINT stringId, UINT type) = 0;
    virtual void EnterState(SearchState state) = 0;
    // The field gets the focus with all its text selected.
    virtual void SelectField() = 0;
};

inline constexpr UINT IDS_SEARCH_FROM_END = 6701;
inline constexpr UINT IDS_SEARCH_FROM_START = 6702;
inline constexpr UINT IDS_SEARCH_NOT_FOUND = 6703;
inline constexpr UINT IDS_SEARCH_CANCELLED = 6704;
inline constexpr UINT IDS_SEARCH_EMPTY = 6705;

class CSearchSession {
public:
    CSearchSession(ISearchFinder& finder, ISearchController& controller, ISearchDialogSide& dialog)
        : m_finder(finder),
          m_controller(controller),
          m_dialog(dialog)
    {}

    void SetStart(const SRenderLocation& start) { m_start = start; }
    // The text was put into the field from outside: the next search starts anew.
    void SetRestart() { m_restart = TRUE; }
    // A search toward the end (1) or the start (0) of the book for the field's text; -1 keeps
    // the last direction.
    void Search(const std::u16string& text, int direction);
    // UM_SEARCH_RESULT.
    void OnResult(WPARAM kind, tagKVFFindPos* position);
    // A running search stops and the dialog stays (FALSE); otherwise the search is forgotten
    // and TRUE: the dialog closes.
    BOOL Cancel();

    SearchState GetState() const { return m_state; }
    tagKVFFindPos* GetCurrent() const { return m_current; }
    int GetDirection() const { return m_direction; }
    const std::u16string& GetText() const { return m_text; }

private:
    void Enter(SearchState state);
    void Refuse(UINT stringId);
    // Steps 4 and 5: on from the current result once the previous worker has ended.
    void FindFromCurrent();

    ISearchFinder& m_finder;
    ISearchController& m_controller;
    ISearchDialogSide& m_dialog;
    SRenderLocation m_start{};
    std::u16string m_text;
    tagKVFFindPos* m_current = nullptr;
    int m_direction = 1;
    BOOL m_restart = FALSE;
    SearchState m_state = SearchState::Idle;
};
