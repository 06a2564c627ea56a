/*
 * Takes book files onto the PC disk shelf during idle time. OnOpenDocument queues paths, and
 * OnIdle drains that queue through AddBookFileWithPrompt, which matches a book to the shelf by its
 * ID, settles whether to add it from the standing answers or a dialog, and hands it to
 * AddBookToShelf. When that pass adds nothing, the download folder gets its turn, where store
 * books are imported without questions and their files deleted. Both passes wait while the shelf's
 * frame is blocked by a dialog. m_answers carries the user's choices from book to book until a
 * pass finds the queue empty.
 */
#include "shelfui/EBManagementDoc.h"

#include "shelfui/ConfirmDialogs.h"
#include "shelfui/EBManagementView.h"

#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"
#include "shelf/EBookStorage.h"
#include "shelf/MgrContentsTbl.h"

#include "ui/StaticMessage.h"

#include "app/AppEnvironment.h"

#include "bookfile/KVFFile.h"
#include "bookfile/KVFXMLInfo.h"

#include "platform/FileApi.h"
#include "platform/FileFind.h"
#include "platform/Message.h"
#include "platform/TextConv.h"
#include "platform/window/Desktop.h"
#include "platform/window/MessageBox.h"
#include "platform/window/WinApp.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

IMPLEMENT_DYNCREATE(CEBManagementDoc, CDocument)

BEGIN_MESSAGE_MAP(CEBManagementDoc, CDocument)
ON_COMMAND(ID_DOWNLOADS_ARRIVED, &CEBManagementDoc::OnImportDownloads)
ON_COMMAND(ID_STORE_TOP, &CEBManagementDoc::OnStoreTop)
ON_UPDATE_COMMAND_UI(ID_STORE_TOP, &CEBManagementDoc::OnUpdateStoreTop)
END_MESSAGE_MAP()

namespace {

constexpr int kShownTitleUnits = 18;
constexpr size_t kMaxShownFileTitle = 256;

bool IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

std::u16string ToU16(const CKVFString& text)
{
    return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

CString Cut(const CKVFString& text)
{
    CString out;
    TruncateTitle(&out, kShownTitleUnits, text.GetString(), text.GetLength());
    return out;
}

// Whether both paths name the same file, through links and other spellings alike.
bool IsSameFile(const std::string& a, const std::string& b)
{
    // Equal spellings are settled without touching the disk. Otherwise the error_code overload
    // makes a missing file count as not the same, where the other overload would throw.
    if (a == b)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

std::string FileTitleOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string title = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (title.size() > kMaxShownFileTitle)
        title.resize(kMaxShownFileTitle);
    return title;
}

// The tail, such as a file title, goes on a second line under the loaded text. The return value is
// the button pressed.
int BoxWithString(UINT stringId, UINT type, const std::string& tail = std::string())
{
    CString text;
    text.LoadString(stringId);
    if (!tail.empty())
        text = text + "\n" + CString(tail);
    return AfxMessageBox(Utf8ToUtf16(text.GetString()).c_str(), type);
}

// The shelf's record of the ID, keyed on the ID's first units as BookIdKeyUnits cuts them.
tag_MgrContentsTbl* FindByKey(CBookShelf* shelf, const WCHAR* id, int length)
{
    // Both IDs are cut by the same rule and must agree in length before their units are compared,
    // so an ID that is just the beginning of another does not match it.
    const int units = BookIdKeyUnits(id, length);
    for (tag_MgrContentsTbl* r = shelf->GetRecords(); r != nullptr; r = r->next) {
        if (!IsBookRecord(*r))
            continue;
        const int recordUnits = BookIdKeyUnits(r->bookId, kMgrBookIdUnits);
        if (recordUnits == units && std::equal(id, id + units, r->bookId))
            return r;
    }
    return nullptr;
}

} // namespace

// With answers 0x21 a new book gives part 1 and so 1 (add), while one already on the shelf gives
// part 2 and so 0 (skip). The cancel bit is not looked at here; AddQueuedBookFiles tests it.
int StandingAnswer(UINT answers, BOOL overwrite)
{
    const UINT part =
        overwrite ? (answers & ANSWER_OVERWRITE_MASK) >> ANSWER_OVERWRITE_SHIFT : answers & ANSWER_NEW_MASK;
    return part == ANSWER_ALL ? 1 : part == ANSWER_NONE ? 0 : -1;
}

UINT AnswersAfterQuestion(UINT answers, BOOL overwrite, int result, int answer, int applyToAll, BOOL* add)
{
    *add = FALSE;
    // A cancelled question leaves *add FALSE and keeps both standing answers, adding just the
    // cancel bit.
    if (result != IDOK)
        return answers | ANSWER_CANCELLED;
    *add = answer == 1;
    if (!applyToAll)
        return answers;
    // Only the half that was asked about is replaced. With answers 0x01, a No applied to all
    // overwrites gives (0x01 & ~0xF0) | 0x20 = 0x21, so new books are still added.
    const UINT part = answer == 1 ? ANSWER_ALL : ANSWER_NONE;
    return overwrite ? (answers & ~ANSWER_OVERWRITE_MASK) | (part << ANSWER_OVERWRITE_SHIFT)
                     : (answers & ~ANSWER_NEW_MASK) | part;
}

void TruncateTitle(CString* out, int maxUnits, const WCHAR* text, int length)
{
    if (text == nullptr || length <= 0) {
        *out = CString();
        return;
    }
    // A text of exactly maxUnits units is kept whole: with a limit of 18, 18 units stay as they
    // are and 19 become 18 and the dots.
    if (length <= maxUnits) {
        *out = CString(Utf16ToUtf8(std::u16string_view(text, static_cast<size_t>(length))));
        return;
    }
    int cut = std::max(maxUnits, 0);
    // Half a pair could not be turned into valid UTF-8. If the 18th unit opens a pair, 17 units
    // are kept.
    if (cut > 0 && IsHighSurrogate(text[cut - 1]))
        --cut;
    *out = CString(Utf16ToUtf8(std::u16string_view(text, static_cast<size_t>(cut))) + "...");
}

int BookIdKeyUnits(const WCHAR* id, int length)
{
    int units = 0;
    const int limit = std::min<int>(length, kMgrBookIdUnits);
    while (units < limit && id[units] != 0)
        ++units;
    // Only a full 16-unit key can have been cut inside a pair, so a shorter ID is left as it is.
    // The test also guarantees that units - 1 is a valid index.
    if (units == static_cast<int>(kMgrBookIdUnits) && IsHighSurrogate(id[units - 1]))
        --units;
    return units;
}

// Nothing is opened here; the path just waits for OnIdle. A null or missing path is ignored but
// still reported as success, and duplicates are found by exact spelling only.
BOOL CEBManagementDoc::OnOpenDocument(LPCWSTR path)
{
    if (path == nullptr)
        return TRUE;
    const std::string narrow = Utf16ToUtf8(path);
    if (GetFileAttributesA(narrow.c_str()) == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    if (std::find(m_queue.begin(), m_queue.end(), narrow) == m_queue.end())
        m_queue.push_back(narrow);
    return TRUE;
}

void CEBManagementDoc::OnIdle()
{
    CDocument::OnIdle();
    int added = AddQueuedBookFiles();
    // Downloads are tried only when the queue added nothing. The message posted below asks for
    // another idle pass, in which the emptied queue resets the answers and the downloads get their
    // turn.
    if (added == 0)
        added = ImportDownloadFolder();
    if (added > 0)
        if (CWnd* main = AfxGetMainWnd(); main != nullptr && IsWindow(main->m_hWnd))
            main->PostMessage(WM_KICKIDLE, 0, 0);
}

CFrameWnd* CEBManagementDoc::GetShelfFrame()
{
    POSITION position = GetFirstViewPosition();
    CView* view = position != nullptr ? GetNextView(position) : nullptr;
    return view != nullptr ? view->GetParentFrame() : nullptr;
}

BOOL CEBManagementDoc::IsFrameUsable()
{
    CFrameWnd* frame = GetShelfFrame();
    if (frame == nullptr || !IsWindow(frame->m_hWnd) || !frame->IsWindowEnabled() || !frame->IsWindowVisible())
        return FALSE;
    // A frame without an open pop-up returns itself here. Another window means a dialog may be up,
    // and starting an import then could put a second question on top of the first.
    CWnd* popup = frame->GetLastActivePopup();
    return popup == nullptr || popup->m_hWnd == frame->m_hWnd;
}

CBookShelf* CEBManagementDoc::GetDiskShelf()
{
    POSITION position = GetFirstViewPosition();
    auto* view = position != nullptr ? dynamic_cast<CEBManagementView*>(GetNextView(position)) : nullptr;
    return view != nullptr ? view->GetShelf(SHELF_PC_DISK) : nullptr;
}

void CEBManagementDoc::RefreshShelfList()
{
    POSITION position = GetFirstViewPosition();
    if (auto* view = position != nullptr ? dynamic_cast<CEBManagementView*>(GetNextView(position)) : nullptr)
        view->RefreshMainList();
}

void CEBManagementDoc::OnBookPlaced(const std::string&, tag_MgrContentsTbl*) {}

// The dialog object outlives its window, so the answer and the box can be read after DoModal
// returns. They are filled in on cancel too; AnswersAfterQuestion ignores them then.
int CEBManagementDoc::RunQuestion(CAddBookDlg& dialog, int* answer, int* applyToAll)
{
    const int result = static_cast<int>(dialog.DoModal());
    *answer = dialog.GetAnswer();
    *applyToAll = dialog.GetApplyToAll();
    return result;
}

int CEBManagementDoc::AddQueuedBookFiles()
{
    // An empty queue ends the batch: standing answers and the cancel bit are dropped here, so the
    // next files are asked about afresh.
    if (m_queue.empty()) {
        m_answers = 0;
        return 0;
    }
    // The queue stays untouched while the frame is blocked, and a later idle pass takes it up
    // again.
    if (!IsFrameUsable())
        return 0;
    CStaticMessage message;
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && IsWindow(main->m_hWnd))
        message.CreateFromString(5015, WS_CHILD | WS_VISIBLE | WS_DLGFRAME | SS_CENTER, RECT{}, main);
    int added = 0;
    BOOL askedMany = FALSE;
    while (!m_queue.empty()) {
        // Tested before each book, so a cancel in the previous question discards everything still
        // waiting.
        if ((m_answers & ANSWER_CANCELLED) != 0) {
            m_queue.clear();
            break;
        }
        const BOOL allInForce = (m_answers & ANSWER_NEW_MASK) == ANSWER_ALL ||
                                ((m_answers & ANSWER_OVERWRITE_MASK) >> ANSWER_OVERWRITE_SHIFT) == ANSWER_ALL;
        // Asks once per run whether to go on, when an "all" answer is in force, more than 25 books
        // are added and more than 25 still wait. With 60 good files it comes after the 26th, with
        // 34 left; with 50 files only 24 are left by then and it never comes.
        if (allInForce && !askedMany && m_queue.size() > kManyBooks && added > static_cast<int>(kManyBooks)) {
            askedMany = TRUE;
            if (AfxMessageBox(5014, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
                m_queue.clear();
                break;
            }
            if (CFrameWnd* frame = GetShelfFrame())
                frame->UpdateWindow();
        }
        // The path is copied and removed before any dialog runs, so files queued meanwhile cannot
        // disturb it and a failing book is not tried again.
        const std::string path = m_queue.front();
        m_queue.pop_front();
        CWaitCursor wait;
        // The file may have vanished since it was queued. That is reported by its title and the
        // loop goes on.
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            BoxWithString(6007, MB_OK | MB_ICONEXCLAMATION, FileTitleOf(path));
        else if (AddBookFileWithPrompt(path.c_str(), &m_answers))
            ++added;
    }
    if (message.m_hWnd != nullptr)
        message.DestroyWindow();
    if (added > 0)
        RefreshShelfList();
    return added;
}

BOOL CEBManagementDoc::AddBookFileWithPrompt(const char* path, UINT* answers)
{
    CWaitCursor wait;
    CKVFFile file;
    const CKVFXMLInfo* info = nullptr;
    // info points into the opened file, so it may be used only while the file is open.
    if (file.Open(path) && file.m_pBookHeader != nullptr)
        info = file.m_pBookHeader->xmlInfo;
    CBookShelf* shelf = GetDiskShelf();
    if (info == nullptr || shelf == nullptr) {
        file.Close();
        BoxWithString(info == nullptr ? 6501 : 6503, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The storage closes the book once it has copied it: the ID is kept for the lookup after.
    const std::u16string bookId = ToU16(info->BookID);
    tag_MgrContentsTbl* found = FindByKey(shelf, bookId.data(), static_cast<int>(bookId.size()));
    if (found != nullptr && shelf->GetStorage() != nullptr) {
        const CString shelfCopy = shelf->GetStorage()->GetBookPath(found);
        // The queued file is the shelf's own copy, so there is nothing to import. The book is
        // reported as placed, yet FALSE keeps it out of the added count.
        if (shelfCopy.GetLength() > 0 && IsSameFile(path, shelfCopy.GetString())) {
            file.Close();
            OnBookPlaced(path, found);
            return FALSE;
        }
    }
    const BOOL overwrite = found != nullptr;
    BOOL add = FALSE;
    const int standing = StandingAnswer(*answers, overwrite);
    if (standing >= 0) {
        add = standing == 1;
    } else {
        int answer = 0;
        int applyToAll = 0;
        int result = IDCANCEL;
        if (overwrite) {
            CAddBookOverwriteDlg dialog(AfxGetMainWnd());
            CString newDate(ToU16(info->CreationDate).c_str());
            newDate.Replace('-', '/');
            // At most 10 bytes are read, as the field need not end in a zero: 2010-05-01 becomes
            // 2010/05/01. Replacing before the conversion is harmless, since '-' is never the
            // second byte of a CP932 character.
            std::string shelfDate(found->creationDate, strnlen(found->creationDate, 10));
            std::replace(shelfDate.begin(), shelfDate.end(), '-', '/');
            CString shelfTitle;
            // titleLength counts bytes, two to a unit: 40 bytes are 20 units, shown as 18 and the
            // dots.
            TruncateTitle(&shelfTitle, kShownTitleUnits, found->title, found->titleLength / 2);
            dialog.SetBookText(Cut(info->Title), newDate, shelfTitle, CString(Cp932ToUtf8(shelfDate)));
            result = RunQuestion(dialog, &answer, &applyToAll);
        } else {
            CAddBookDlg dialog(AfxGetMainWnd());
            dialog.SetBookText(Cut(info->Title), Cut(info->Author));
            result = RunQuestion(dialog, &answer, &applyToAll);
        }
        if (CFrameWnd* frame = GetShelfFrame(); frame != nullptr && IsWindow(frame->m_hWnd))
            frame->UpdateWindow();
        *answers = AnswersAfterQuestion(*answers, overwrite, result, answer, applyToAll, &add);
    }
    const BOOL added = add && AddBookToShelf(shelf, &file);
    // AddBookToShelf returns only success, so the record is looked up again by the ID kept above.
    if (added)
        OnBookPlaced(path, FindByKey(shelf, bookId.data(), static_cast<int>(bookId.size())));
    file.Close();
    return added;
}

BOOL CEBManagementDoc::AddBookToShelf(CBookShelf* shelf, CKVFFile* file)
{
    // The message depends on the status the import leaves: 0 gives 6502. Anything else gives 6503,
    // including the initial -1 that stands when there is no shelf.
    int status = -1;
    if (shelf != nullptr && shelf->ImportBookFile(file, &status, TRUE) != nullptr)
        return TRUE;
    BoxWithString(status == 0 ? 6502 : 6503, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

int CEBManagementDoc::ImportDownloadFolder()
{
    // With the frame blocked the flag stays set, so the import is tried again at a later idle.
    if (!m_downloadsArrived || !IsFrameUsable())
        return 0;
    CString folder;
    CAppEnvironment::Instance()->GetDownloadFolder(folder);
    std::string base = folder.GetString();
    if (base.empty() || (base.back() != '\\' && base.back() != '/'))
        base += '/';
    CBookShelf* shelf = GetDiskShelf();
    int taken = 0;
    BOOL error = FALSE;
    WIN32_FIND_DATAA entry{};
    HANDLE find = FindFirstFileA((base + "*.kvx").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || name == "." || name == "..")
                continue;
            const std::string path = base + name;
            CWaitCursor wait;
            // Other kinds of book are left in the folder and do not count as errors. In this loop
            // continue still runs FindNextFileA, so the search moves on.
            if (GetBookFileKind(path.c_str()) != BookFileKindStoreBook)
                continue;
            CKVFFile file;
            if (!file.Open(path.c_str())) {
                error = TRUE;
                continue;
            }
            int status = -1;
            const BOOL added = shelf != nullptr && shelf->ImportBookFile(&file, &status, TRUE) != nullptr;
            // Closed before the delete below, which an open handle could make fail.
            file.Close();
            // A failed import keeps its file in the folder. A book that was imported but whose
            // file could not be deleted raises the error too, yet still counts as taken.
            if (!added || !DeleteFileA(path.c_str())) {
                error = TRUE;
                if (!added)
                    continue;
            }
            ++taken;
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    // Cleared even after errors, so files left behind wait for the next ID_DOWNLOADS_ARRIVED
    // instead of raising the error box at every idle.
    m_downloadsArrived = FALSE;
    if (error)
        BoxWithString(6009, MB_OK | MB_ICONSTOP);
    if (taken > 0)
        RefreshShelfList();
    return taken;
}

// The command and its menu state are both passed on to the application object, which gets the same
// ui to set; without one, nothing happens.
void CEBManagementDoc::OnStoreTop()
{
    if (CWinApp* app = AfxGetApp())
        app->OnCmdMsg(ID_STORE_TOP, CN_COMMAND, nullptr, nullptr);
}

void CEBManagementDoc::OnUpdateStoreTop(CCmdUI* ui)
{
    if (CWinApp* app = AfxGetApp())
        app->OnCmdMsg(ID_STORE_TOP, CN_UPDATE_COMMAND_UI, ui, nullptr);
}
