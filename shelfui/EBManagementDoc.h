// The bookshelf window's document: where book files reach the bookshelf from outside. Files opened
// from the desktop, handed over by a second start or dropped on the window are queued and placed on
// the PC disk shelf at idle time, one at a time, with the add and overwrite questions; after a store
// download run the books waiting in the download folder are taken onto the same shelf.
//
// The questions' answers of one batch live in one field: bits 0-3 answer a book not on the shelf
// (0 ask, 1 add all, 2 add none), bits 4-7 a book whose ID is already there (0 ask, 1 overwrite all,
// 2 overwrite none), and 0x100 marks a cancelled question, which drops the rest of the queue.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"
#include "platform/window/DocView.h"

#include <list>
#include <string>

class CAddBookDlg;
class CBookShelf;
class CKVFFile;
struct tag_MgrContentsTbl;

inline constexpr UINT ID_DOWNLOADS_ARRIVED = 4032;

enum : UINT {
    ANSWER_ASK = 0,
    ANSWER_ALL = 1,
    ANSWER_NONE = 2,
    ANSWER_NEW_MASK = 0x00F,
    ANSWER_OVERWRITE_SHIFT = 4,
    ANSWER_OVERWRITE_MASK = 0x0F0,
    ANSWER_CANCELLED = 0x100,
};

// What to do with a book without asking: 1 add, 0 skip, -1 ask. overwrite: the book's ID is on the
// shelf already.
int StandingAnswer(UINT answers, BOOL overwrite);
// The answers after a question closed with result (IDOK or anything else, which cancels), the
// user's answer (1 Yes, 0 No) and the apply-to-all box; *add tells whether the book goes on.
UINT AnswersAfterQuestion(UINT answers, BOOL overwrite, int result, int answer, int applyToAll, BOOL* add);

// The first maxUnits UTF-16 units of the text and "..." when it is longer, else the whole text,
// as UTF-8. A cut that would split a surrogate pair keeps the pair out.
void TruncateTitle(CString* out, int maxUnits, const WCHAR* text, int length);
// The number of units of the ID the shelf keys on: 16, or 15 where the 16th would be the first
// half of a surrogate pair; a shorter ID ends at its first zero unit.
int BookIdKeyUnits(const WCHAR* id, int length);

class CEBManagementDoc : public CDocument {
    DECLARE_DYNCREATE(CEBManagementDoc)

public:
    static constexpr size_t kManyBooks = 25;

    // An existing file or folder not queued yet is appended; always TRUE.
    BOOL OnOpenDocument(LPCWSTR path) override;
    void OnIdle() override;

    int AddQueuedBookFiles();
    int ImportDownloadFolder();
    // TRUE when the book was added to the PC disk shelf.
    BOOL AddBookFileWithPrompt(const char* path, UINT* answers);
    BOOL AddBookToShelf(CBookShelf* shelf, CKVFFile* file);

    void OnImportDownloads() { m_downloadsArrived = TRUE; }
    void OnStoreTop();
    void OnUpdateStoreTop(CCmdUI* ui);

    const std::list<std::string>& GetQueue() const { return m_queue; }
    UINT GetAnswers() const { return m_answers; }
    BOOL GetDownloadFlag() const { return m_downloadsArrived; }

protected:
    // The PC disk shelf of the document's first view.
    virtual CBookShelf* GetDiskShelf();
    // The first view's frame is enabled, visible and its own last active pop-up.
    virtual BOOL IsFrameUsable();
    virtual void RefreshShelfList();
    // A book of the queue is on the PC disk shelf now (added, or it was the shelf's own copy).
    virtual void OnBookPlaced(const std::string& path, tag_MgrContentsTbl* record);
    // Shows the question and answers its result, the user's answer and the box.
    virtual int RunQuestion(CAddBookDlg& dialog, int* answer, int* applyToAll);
    CFrameWnd* GetShelfFrame();

private:
    DECLARE_MESSAGE_MAP()

    std::list<std::string> m_queue;
    UINT m_answers = 0;
    BOOL m_downloadsArrived = FALSE;
};
