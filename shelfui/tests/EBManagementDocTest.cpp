// The bookshelf document's intake: the answer rules of the add and overwrite questions, the title
// cut, and book files queued and placed on a PC disk shelf in a scratch folder, with the questions
// answered by script and the message boxes seen by an observer.
#include "shelfui/EBManagementDoc.h"

#include "shelfui/ConfirmDialogs.h"

#include "shelf/BookShelf.h"
#include "shelf/MgrContentsTbl.h"
#include "shelf/PCHDDStorage.h"
#include "shelf/tests/support/ShelfTestSupport.h"

#include "app/AppEnvironment.h"

#include "platform/TextConv.h"
#include "platform/window/MessageBox.h"

#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The field keeps two bits per kind of question: 0x001 and 0x002 are yes and no to all new books,
// 0x010 and 0x020 the same for overwrites, and 0x100 marks a cancel. A bit is set just when the
// answer applies to all; an answer for one book leaves the field as it was.
TEST(EBManagementDocAnswers, QuestionsAndStandingAnswersFollowTheAnswerField)
{
    struct Case {
        UINT answers;
        BOOL overwrite;
        int result, answer, applyToAll;
        UINT after;
        BOOL add;
    } cases[] = {
        {0x000, FALSE, IDOK, 1, 0, 0x000, TRUE}, // Yes: this book only
        {0x000, FALSE, IDOK, 1, 1, 0x001, TRUE}, // Yes to all new books
        {0x000, FALSE, IDOK, 0, 1, 0x002, FALSE}, // No to all new books
        {0x000, FALSE, IDOK, 0, 0, 0x000, FALSE},
        {0x002, TRUE, IDOK, 1, 1, 0x012, TRUE}, // overwrite all, the new-book answer kept
        {0x001, TRUE, IDOK, 0, 1, 0x021, FALSE}, // overwrite none
        {0x010, FALSE, IDCANCEL, 1, 1, 0x110, FALSE}, // Cancel marks the field, adds nothing
    };
    for (const Case& c : cases) {
        // Starts at a value that is neither TRUE nor FALSE, so a case in which the function leaves
        // it unwritten fails.
        BOOL add = -1;
        EXPECT_EQ(c.after, AnswersAfterQuestion(c.answers, c.overwrite, c.result, c.answer, c.applyToAll, &add))
            << std::hex << c.answers << " " << c.overwrite;
        EXPECT_EQ(c.add, add);
    }
    // -1 means that no standing answer exists and the question must be asked; 1 and 0 are yes and
    // no.
    EXPECT_EQ(-1, StandingAnswer(0x000, FALSE));
    EXPECT_EQ(1, StandingAnswer(0x001, FALSE));
    EXPECT_EQ(0, StandingAnswer(0x002, FALSE));
    EXPECT_EQ(-1, StandingAnswer(0x002, TRUE)) << "an answer for new books does not answer an overwrite";
    EXPECT_EQ(1, StandingAnswer(0x010, TRUE));
    EXPECT_EQ(0, StandingAnswer(0x020, TRUE));
}

TEST(EBManagementDocAnswers, TitlesAreCutAtEighteenUnitsWithoutSplittingAPair)
{
    const std::u16string eighteen(18, u'あ');
    const std::u16string nineteen(19, u'あ');
    // Units 18 and 19 are the two halves of one character. A cut at 18 would keep half of it, so
    // the title is cut at 17.
    const std::u16string pairAtCut = std::u16string(17, u'あ') + u"\U00020B9F" + u"い"; // 20 units
    struct Case {
        std::u16string text;
        std::string shown;
    } cases[] = {
        {eighteen, Utf16ToUtf8(eighteen)},
        {nineteen, Utf16ToUtf8(eighteen) + "..."},
        {pairAtCut, Utf16ToUtf8(std::u16string(17, u'あ')) + "..."},
        {u"", ""},
    };
    for (const Case& c : cases) {
        // The old text shows that the result replaces what the string held, also when the title is
        // empty.
        CString out("stale");
        TruncateTitle(&out, 18, c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(c.shown, std::string(out.GetString()));
    }
    // The key takes at most 16 units. Here the pair occupies units 16 and 17, so it is left out
    // whole and 15 remain.
    const std::u16string id = std::u16string(15, u'A') + u"\U00020B9F";
    EXPECT_EQ(15, BookIdKeyUnits(id.data(), static_cast<int>(id.size())));
    EXPECT_EQ(16, BookIdKeyUnits(u"ABCDEFGHIJKLMNOPQ", 17));
    // The key ends at the first null, even though the length passed in is 6.
    EXPECT_EQ(4, BookIdKeyUnits(u"ABCD\0\0", 6));
}

// Records each box and answers from a script (IDOK when the script is empty).
class BoxScript : public CMessageBoxObserver {
public:
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        texts.push_back(Utf16ToUtf8(box.text));
        int answer = IDOK;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        // Ends the box from within its own opening, so the code that showed it gets the scripted
        // answer and no test waits for a user.
        EndMessageBox(answer);
    }
    std::vector<std::string> texts;
    std::deque<int> answers;
};

struct Answer {
    int result, answer, applyToAll;
};

// Stands in for the document's surroundings: the shelf, whether the frame is usable, the list
// refresh and the question dialog. The queue and the answer rules remain those of
// CEBManagementDoc.
class ScriptedDoc : public CEBManagementDoc {
public:
    CBookShelf* GetDiskShelf() override { return shelf; }
    BOOL IsFrameUsable() override { return usable; }
    void RefreshShelfList() override { ++refreshes; }
    int RunQuestion(CAddBookDlg& dialog, int* answer, int* applyToAll) override
    {
        asked.push_back(dialog.m_lpszTemplateName);
        messages.push_back(dialog.GetMessageText().GetString());
        // With the script used up, a question is answered yes for this book alone, so a test
        // scripts just the answers that differ.
        Answer a = script.empty() ? Answer{IDOK, 1, 0} : script.front();
        if (!script.empty())
            script.pop_front();
        *answer = a.answer;
        *applyToAll = a.applyToAll;
        return a.result;
    }
    CBookShelf* shelf = nullptr;
    BOOL usable = TRUE;
    int refreshes = 0;
    std::deque<Answer> script;
    std::vector<UINT> asked;
    std::vector<std::string> messages;
};

class EBManagementDocIntake : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pc = m_folder.File("pc");
        fs::create_directories(m_pc);
        m_shelf = std::make_unique<CBookShelf>(new CPCHDDStorage(m_pc.c_str()));
        // The document has a plain pointer; the fixture owns the shelf, which is declared before
        // the document and so outlives it.
        m_doc.shelf = m_shelf.get();
        SetMessageBoxObserver(&m_boxes);
    }
    // The observer is a member of the fixture, so it is taken out before the fixture is destroyed.
    void TearDown() override { SetMessageBoxObserver(nullptr); }

    // Writes a book file whose name and id both come from n, such as BOOK0001 for 1. Calling it
    // again with the same n overwrites that file, which is how a test makes a second edition with
    // the same id.
    std::string Book(int n, const std::string& title = std::string())
    {
        char id[16];
        std::snprintf(id, sizeof id, "BOOK%04d", n);
        const std::string path = m_folder.File("in/" + std::string(id) + ".kvf");
        fs::create_directories(m_folder.File("in"));
        WriteTestBook(path, id, 64, title.empty() ? "本の" + std::to_string(n) : title);
        return path;
    }
    void Queue(const std::string& path) { m_doc.OnOpenDocument(Utf8ToUtf16(path).c_str()); }
    int Records() const
    {
        // The record list may hold other kinds of record, so just those of books are counted.
        int n = 0;
        for (const tag_MgrContentsTbl* r = m_shelf->GetRecords(); r; r = r->next)
            n += IsBookRecord(*r) ? 1 : 0;
        return n;
    }

    TestFolder m_folder;
    std::string m_pc;
    std::unique_ptr<CBookShelf> m_shelf;
    ScriptedDoc m_doc;
    BoxScript m_boxes;
};

TEST_F(EBManagementDocIntake, AFileQueuedTwiceIsQueuedOnceAndAMissingPathNotAtAll)
{
    const std::string book = Book(1);
    Queue(book);
    Queue(book);
    // The path is checked when it is queued, not when the queue is worked through.
    Queue(m_folder.File("in/none.kvf"));
    ASSERT_EQ(1u, m_doc.GetQueue().size());
    EXPECT_EQ(book, m_doc.GetQueue().front());

    m_doc.usable = FALSE;
    EXPECT_EQ(0, m_doc.AddQueuedBookFiles()) << "a dialog over the bookshelf holds the queue";
    EXPECT_EQ(1u, m_doc.GetQueue().size());
    m_doc.usable = TRUE;
    EXPECT_EQ(1, m_doc.AddQueuedBookFiles());
    // 377 is the question for a new book; 378, in the next test, is the one for an overwrite.
    EXPECT_EQ(std::vector<UINT>{377u}, m_doc.asked);
    EXPECT_EQ(1, Records());
    // The call that was held back did not refresh the list; the one that added the book did.
    EXPECT_EQ(1, m_doc.refreshes);
}

TEST_F(EBManagementDocIntake, NoToAllSkipsNewBooksButStillAsksOverwritesAndABatchEndResetsIt)
{
    Queue(Book(1));
    m_doc.AddQueuedBookFiles(); // BOOK0001 on the shelf, asked and added
    // Same id as the book on the shelf but another title, so this file leads to the overwrite
    // question.
    const std::string again = Book(1, "改訂版");
    Queue(Book(2));
    Queue(again);
    Queue(Book(3));
    m_doc.asked.clear();
    m_doc.messages.clear();
    // The first answer, for book 2, is no to all new books; the second, for the new edition, is
    // yes for that one alone.
    m_doc.script = {{IDOK, 0, 1}, {IDOK, 1, 0}};
    EXPECT_EQ(1, m_doc.AddQueuedBookFiles());
    EXPECT_EQ((std::vector<UINT>{377u, 378u}), m_doc.asked) << "book 3 is skipped without a question";
    EXPECT_NE(std::string::npos, m_doc.messages[1].find("改訂版"));
    // The overwrite counts as an added book in the result above but replaces the record, and book
    // 2 never got one.
    EXPECT_EQ(1, Records());
    EXPECT_EQ(0x002u, m_doc.GetAnswers());

    // The standing answer outlasts the run that set it and is cleared by the next call that finds
    // the queue empty.
    EXPECT_EQ(0, m_doc.AddQueuedBookFiles()); // the empty queue ends the batch
    EXPECT_EQ(0u, m_doc.GetAnswers());
    Queue(Book(3));
    m_doc.asked.clear();
    EXPECT_EQ(1, m_doc.AddQueuedBookFiles());
    EXPECT_EQ(std::vector<UINT>{377u}, m_doc.asked);
}

TEST_F(EBManagementDocIntake, CancelDropsTheRestOfTheQueueWithoutMessages)
{
    for (int n = 1; n <= 3; ++n)
        Queue(Book(n));
    m_doc.script = {{IDOK, 1, 0}, {IDCANCEL, 0, 0}};
    // Book 1 was placed before the cancel and stays. Book 2 is cancelled, and book 3 is dropped
    // without being asked about.
    EXPECT_EQ(1, m_doc.AddQueuedBookFiles());
    EXPECT_TRUE(m_doc.GetQueue().empty());
    EXPECT_EQ(2u, m_doc.asked.size());
    EXPECT_TRUE(m_boxes.texts.empty());
}

TEST_F(EBManagementDocIntake, ManyBooksWithAddAllAskOnceAndNoDropsTheRest)
{
    for (int n = 1; n <= 60; ++n)
        Queue(Book(n));
    m_doc.script = {{IDOK, 1, 1}};
    m_boxes.answers = {IDNO};
    // The Continue? box comes once 26 books are in. The answer no drops the other 34 of the 60,
    // and the books already added stay.
    EXPECT_EQ(26, m_doc.AddQueuedBookFiles());
    ASSERT_EQ(1u, m_boxes.texts.size());
    EXPECT_NE(std::string::npos, m_boxes.texts[0].find("Continue?"));
    EXPECT_TRUE(m_doc.GetQueue().empty());
    EXPECT_EQ(1u, m_doc.asked.size());
}

TEST_F(EBManagementDocIntake, TheShelfsOwnCopyGivesNoQuestionAlsoThroughALink)
{
    Queue(Book(1));
    m_doc.AddQueuedBookFiles();
    const std::string own = m_pc + "/DATA/EBOOK/KOVA/BOOK/BOOK0001.kvf";
    ASSERT_TRUE(fs::exists(own));
    fs::create_directory_symlink(m_pc + "/DATA/EBOOK/KOVA/BOOK", m_folder.File("link"));
    m_doc.asked.clear();
    Queue(own);
    Queue(m_folder.File("link/BOOK0001.kvf"));
    // Read as text, this path names the shelf's own copy; followed on disk, link/.. is the KOVA
    // folder, which has no pc in it. Either way no question may come up.
    Queue(m_folder.File("link/../pc/DATA/EBOOK/KOVA/BOOK/BOOK0001.kvf"));
    EXPECT_EQ(0, m_doc.AddQueuedBookFiles());
    EXPECT_TRUE(m_doc.asked.empty());
    EXPECT_TRUE(m_boxes.texts.empty());
    EXPECT_EQ(1, Records());
    // Offering the shelf its own file must not cost it that file.
    EXPECT_TRUE(fs::exists(own));
}

TEST_F(EBManagementDocIntake, ADamagedOrVanishedFileSaysSoAndTheRestGoesOn)
{
    const std::string broken = m_folder.File("in/broken.kvf");
    fs::create_directories(m_folder.File("in"));
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    std::fputs("not a book", f);
    std::fclose(f);
    const std::string vanishing = Book(2);
    Queue(broken);
    Queue(vanishing);
    Queue(Book(3));
    // Removed after queuing, since a missing path would not have entered the queue at all.
    fs::remove(vanishing);
    EXPECT_EQ(1, m_doc.AddQueuedBookFiles());
    // The boxes come in queue order, one for each failed file, and book 3 behind them is still
    // added.
    ASSERT_EQ(2u, m_boxes.texts.size());
    EXPECT_NE(std::string::npos, m_boxes.texts[0].find("does not conform"));
    EXPECT_NE(std::string::npos, m_boxes.texts[1].find("could not be added"));
    EXPECT_NE(std::string::npos, m_boxes.texts[1].find("\nBOOK0002.kvf"));
}

TEST_F(EBManagementDocIntake, DownloadedBooksAreTakenAndDeletedAndABrokenOneSaysSoOnceAndStays)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, because the pointer from getenv may not stay valid once the
    // environment changes.
    const std::string savedHome = saved != nullptr ? saved : "";
    setenv("XDG_DATA_HOME", m_folder.File("userdata").c_str(), 1);
    CString folder;
    // Asked for after the variable is set, so that the folder lies in the scratch folder and not
    // among the user's own data.
    CAppEnvironment::Instance()->GetDownloadFolder(folder);
    const std::string downloads = folder.GetString();
    fs::create_directories(downloads);
    WriteTestBook(downloads + "/BOOK0007.kvx", "BOOK0007");
    for (const char* name : {"/broken.kvx", "/broken2.kvx"}) {
        std::FILE* f = std::fopen((downloads + name).c_str(), "wb");
        std::fputs("not a book", f);
        std::fclose(f);
    }
    WriteTestBook(downloads + "/BOOK0008.kvf", "BOOK0008"); // not a download: left alone

    EXPECT_EQ(0, m_doc.ImportDownloadFolder()) << "nothing before the download run says so";
    // Sets the flag that the import waits for. An import tried while the frame is unusable leaves
    // it set, and the one that runs clears it.
    m_doc.OnImportDownloads();
    m_doc.usable = FALSE;
    EXPECT_EQ(0, m_doc.ImportDownloadFolder());
    EXPECT_TRUE(m_doc.GetDownloadFlag()) << "kept until the bookshelf is usable";
    m_doc.usable = TRUE;
    EXPECT_EQ(1, m_doc.ImportDownloadFolder());
    EXPECT_FALSE(m_doc.GetDownloadFlag());
    // A download is deleted once it has been placed on the shelf; the two broken files stay, and
    // one box speaks for both.
    EXPECT_FALSE(fs::exists(downloads + "/BOOK0007.kvx"));
    EXPECT_TRUE(fs::exists(downloads + "/broken.kvx"));
    EXPECT_TRUE(fs::exists(downloads + "/broken2.kvx"));
    EXPECT_TRUE(fs::exists(downloads + "/BOOK0008.kvf"));
    ASSERT_EQ(1u, m_boxes.texts.size());
    EXPECT_NE(std::string::npos, m_boxes.texts[0].find("downloaded book"));
    EXPECT_EQ(1, Records());
    setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
}

} // namespace
