// Books copied between the PC disk shelf and a card shelf with a scripted overwrite prompt: the
// answers and apply-to-all, the replaced book's search slot, a dictionary-set member with its set
// record, and a copy hit by a fault at every step, cancelled, or with the card pulled out. Then
// the refresh, book files imported, and the scrapbook's record.
#include "shelf/BookShelf.h"

#include "shelf/PCFPStorage.h"
#include "shelf/PCHDDStorage.h"
#include "shelf/tests/DicTestFolder.h"
#include "shelf/tests/support/ShelfTestSupport.h"

#include "bookfile/KVFFile.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/tests/ScrapTestSupport.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Answers the prompt from a script and records the titles it was asked with.
class ScriptedPrompt : public CBookShelfPrompt {
public:
    // The flag is handed back through the caller's applyToAll pointer, so one entry can decide
    // later copies too.
    struct Answer {
        int answer;
        BOOL applyToAll;
    };
    std::deque<Answer> script;
    // Grows on each call, answered or not, so its size counts how often the shelf really asked.
    std::vector<std::string> asked;

    // Takes one script entry per call, in order. With the script used up it returns PROMPT_FAILED
    // and leaves applyToAll as the caller set it, so a prompt a test did not plan for shows as a
    // failed copy.
    int AskOverwrite(const CString& title, BOOL* applyToAll) override
    {
        asked.push_back(title.str());
        if (script.empty())
            return PROMPT_FAILED;
        // A copy, not a reference: pop_front on the next line destroys the front element.
        const Answer next = script.front();
        script.pop_front();
        *applyToAll = next.applyToAll;
        return next.answer;
    }
};

// Stops at the first zero unit or at kMgrBookIdUnits, so an id that fills the whole field needs no
// terminator. The cast keeps the low byte, which is enough for the ASCII ids used here.
std::string IdOf(const tag_MgrContentsTbl* r)
{
    std::string id;
    for (size_t i = 0; i < kMgrBookIdUnits && r->bookId[i]; ++i)
        id += static_cast<char>(r->bookId[i]);
    return id;
}

// Byte i is (i * 31 + seed) modulo 256: seed 1 gives 1, 32, 63, and 24 at i = 9 (280 - 256).
// Different seeds differ at each index, so memo files made from them cannot be confused.
std::vector<BYTE> Pattern(size_t size, BYTE seed)
{
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(i * 31 + seed);
    return bytes;
}

// Each record as "id/category" in chain order, sorted; the shelf's own view of itself.
std::vector<std::string> Contents(const CBookShelf& shelf)
{
    std::vector<std::string> lines;
    // The flags follow as a third decimal field, as in "BOOK0002/0/32" for category 0 and flags
    // 32.
    for (const tag_MgrContentsTbl* r = shelf.GetRecords(); r; r = r->next)
        lines.push_back(IdOf(r) + "/" + std::to_string(r->categoryId) + "/" + std::to_string(r->flags));
    // Sorting makes two shelves comparable even when their chains hold the same records in a
    // different order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A PC root and a card root side by side in one test folder, with a shelf over each. A test first
// writes its files with the path helpers and then calls Open(); files written later are unknown to
// the shelves until something refreshes or reopens them.
class ShelfTransfer : public testing::Test {
protected:
    // Makes folders only. Both shelf pointers stay null until Open(), so the helpers that use a
    // shelf cannot be called before it.
    ShelfTransfer()
        : m_pcRoot(m_root.File("pc")),
          m_card(m_root.File("card")),
          m_cardBooklist(m_card + "/FPTARN/QUILLO/BOOKLIST/"),
          m_cardBooks(m_card + "/EBOOK/KOVA/BOOK/"),
          m_cardDic(m_card + "/EBOOK/KOVA/DIC/"),
          m_cardMemos(m_card + "/FPTARN/QUILLO/READER/BOOK/")
    {
        fs::create_directories(m_pcRoot);
        MakeCardFolders();
    }
    // Apart from the constructor because the fault test deletes the whole card and needs the same
    // folders again. Folders that already exist are left as they are.
    void MakeCardFolders()
    {
        for (const std::string& folder :
             {m_cardBooklist, m_cardBooks, m_cardDic, m_cardMemos + "KVF/", m_cardMemos + "KVX/"})
            fs::create_directories(folder);
    }

    // Drops both shelves before building new ones, so that the new pair reads what is on disk and
    // no old shelf is alive over the same folders. Called a second time it is the reload check:
    // what was not saved is lost, and records have to be looked up again by id.
    void Open()
    {
        m_cardShelf.reset();
        m_pcShelf.reset();
        m_pcShelf = std::make_unique<CBookShelf>(new CPCHDDStorage(m_pcRoot.c_str()));
        // The card's storage is given the PC root as well as its own.
        m_cardShelf = std::make_unique<CBookShelf>(new CPCFPStorage(m_card.c_str(), m_pcRoot.c_str()));
        // The prompt belongs to the shelf object, so it is set again for each new card shelf; the
        // PC shelf gets none.
        m_cardShelf->SetOverwritePrompt(&m_prompt);
    }
    // An unchecked cast, valid because Open() creates this storage type.
    CPCHDDStorage& Pc() { return *static_cast<CPCHDDStorage*>(m_pcShelf->GetStorage()); }
    // Open() creates a CPCFPStorage here, so this cast holds only while that class derives from
    // CPCHDDStorage.
    CPCHDDStorage& Card() { return *static_cast<CPCHDDStorage*>(m_cardShelf->GetStorage()); }
    // Builds the path and touches no file. Tests also pass the id "x" just to take the parent
    // folder of the result.
    std::string PcBook(const std::string& id) const { return m_pcRoot + "/DATA/EBOOK/KOVA/BOOK/" + id + ".kvf"; }
    std::string PcMemo(const std::string& id) const { return m_pcRoot + "/DATA/READER/BOOK/KVF/" + id + ".ant"; }
    std::string CardBook(const std::string& id) const { return m_cardBooks + id + ".kvf"; }
    std::string CardMemo(const std::string& id) const { return m_cardMemos + "KVF/" + id + ".ant"; }
    // Gives the first match in chain order, or null. It cannot reveal a second record of the same
    // id; Count() is there for that.
    static tag_MgrContentsTbl* Find(const CBookShelf& shelf, const std::string& id)
    {
        for (tag_MgrContentsTbl* r = shelf.GetRecords(); r; r = r->next)
            if (IdOf(r) == id)
                return r;
        return nullptr;
    }
    // Copies with a keepGoing of its own that stays 1, so a cancelled result can only come from
    // the prompt. The record is looked up anew on each call, which keeps it valid after a reopen.
    int CopyToCard(const std::string& id, WORD category = 0)
    {
        int keepGoing = 1;
        return m_cardShelf->AddBookFromShelf(&keepGoing, m_pcShelf.get(), Find(*m_pcShelf, id), category);
    }
    // Tells a replaced record (1) from one added beside the old (2).
    static int Count(const CBookShelf& shelf, const std::string& id)
    {
        int count = 0;
        for (const tag_MgrContentsTbl* r = shelf.GetRecords(); r; r = r->next)
            count += IdOf(r) == id ? 1 : 0;
        return count;
    }

    // Declaration order matters: the paths below are built from m_root in the constructor, and the
    // shelves come after m_prompt so that they are destroyed before the prompt the card shelf
    // points to.
    TestFolder m_root;
    std::string m_pcRoot, m_card, m_cardBooklist, m_cardBooks, m_cardDic, m_cardMemos;
    ScriptedPrompt m_prompt;
    std::unique_ptr<CBookShelf> m_pcShelf;
    std::unique_ptr<CBookShelf> m_cardShelf;
};

} // namespace

TEST_F(ShelfTransfer, PromptAnswersAndApplyToAll)
{
    fs::create_directories(fs::path(PcBook("x")).parent_path());
    WriteTestBook(PcBook("BOOK0001"), "BOOK0001", 64, "猫の本");
    WriteTestBook(PcBook("BOOK0002"), "BOOK0002", 64, "猫の話");
    // The card's books differ from the PC's in title and in the third argument, so comparing bytes
    // shows which of the two files is on the card.
    WriteTestBook(CardBook("BOOK0001"), "BOOK0001", 500, "古い猫の本");
    WriteTestBook(CardBook("BOOK0002"), "BOOK0002", 500, "古い猫の話");
    Open();
    const std::vector<BYTE> oldCard = ReadBytes(CardBook("BOOK0001"));

    // One answer for two copies: the first takes PROMPT_CANCEL, the second finds the script empty
    // and gets PROMPT_FAILED. Neither may change the card's file.
    m_prompt.script = {{PROMPT_CANCEL, FALSE}};
    EXPECT_EQ(SHELF_CANCELLED, CopyToCard("BOOK0001"));
    EXPECT_EQ(std::vector<std::string>{"猫の本"}, m_prompt.asked); // the incoming book's title
    EXPECT_EQ(SHELF_FAILED, CopyToCard("BOOK0001")); // the prompt ended some other way
    EXPECT_EQ(oldCard, ReadBytes(CardBook("BOOK0001")));

    m_prompt.asked.clear();
    // The TRUE makes this single answer stand for all three copies below, the other book included,
    // hence one title asked.
    m_prompt.script = {{PROMPT_DO_NOT_OVERWRITE, TRUE}};
    EXPECT_EQ(SHELF_SKIPPED, CopyToCard("BOOK0001"));
    EXPECT_EQ(SHELF_SKIPPED, CopyToCard("BOOK0002"));
    EXPECT_EQ(SHELF_SKIPPED, CopyToCard("BOOK0001"));
    EXPECT_EQ(1u, m_prompt.asked.size());
    EXPECT_EQ(oldCard, ReadBytes(CardBook("BOOK0001")));

    // Without the reset the remembered skip would answer the next copies and the new script would
    // stay unused.
    m_cardShelf->ResetApplyToAll();
    // BOOK0001 is skipped once, then overwritten once, both without effect on later copies;
    // BOOK0002 takes the third answer, which turns on APPLY_OVERWRITE_ALL for the copy after it.
    m_prompt.script = {{PROMPT_DO_NOT_OVERWRITE, FALSE}, {PROMPT_OVERWRITE, FALSE}, {PROMPT_OVERWRITE, TRUE}};
    EXPECT_EQ(SHELF_SKIPPED, CopyToCard("BOOK0001"));
    EXPECT_EQ(SHELF_OK, CopyToCard("BOOK0001"));
    EXPECT_EQ(ReadBytes(PcBook("BOOK0001")), ReadBytes(CardBook("BOOK0001")));
    EXPECT_EQ(1, Count(*m_cardShelf, "BOOK0001"));
    EXPECT_EQ(SHELF_OK, CopyToCard("BOOK0002"));
    EXPECT_EQ(APPLY_OVERWRITE_ALL, m_cardShelf->GetApplyToAll());
    EXPECT_EQ(SHELF_OK, CopyToCard("BOOK0001")); // overwritten again without a prompt
    // One title from the skip-all round plus three from this script; the last copy adds none.
    EXPECT_EQ(4u, m_prompt.asked.size());
    EXPECT_EQ(2, m_cardShelf->CountVisibleBooks());
    EXPECT_EQ(2, m_cardShelf->GetCategory(0)->GetBookCount());
}

TEST_F(ShelfTransfer, ReplacedBookTakesTheSearchSlotAndTheCategory)
{
    fs::create_directories(fs::path(PcBook("x")).parent_path());
    // Two titles contain the word searched for below and BOOK0003's does not, so the test covers
    // replaced books inside and outside the search results.
    for (const char* id : {"BOOK0001", "BOOK0002", "BOOK0003"})
        WriteTestBook(PcBook(id), id, 64, std::string(id) == "BOOK0003" ? "犬の話" : "猫の話");
    Open();
    // Only BOOK0002 has a memo file on the PC. The card copies' memos are written over below, so
    // the second round shows both cases: a memo replaced by the incoming one, and a memo removed
    // because none comes in.
    WriteBytes(PcMemo("BOOK0002"), Pattern(300, 9));
    m_cardShelf->InsertUserCategory(nullptr);
    for (const char* id : {"BOOK0001", "BOOK0002", "BOOK0003"})
        ASSERT_EQ(SHELF_OK, CopyToCard(id, 1));
    // The card's copies get memo files of their own; the overwrite of BOOK0001 brings none.
    WriteBytes(CardMemo("BOOK0001"), Pattern(200, 3));
    WriteBytes(CardMemo("BOOK0002"), Pattern(200, 4));
    int keepGoing = 1;
    const CBookShelf::RecordList& found = m_cardShelf->SearchBooks(&keepGoing, SEARCH_TITLE, CString("猫"), 5);
    ASSERT_EQ(2, found.GetCount());
    // The results follow the sort of the search, so the position of BOOK0001 is read here rather
    // than assumed. With two results the other one is BOOK0002.
    const int slot = IdOf(found.GetHead()) == "BOOK0001" ? 0 : 1;

    // The script is empty, so without this the first overwrite would end in PROMPT_FAILED.
    m_cardShelf->SetApplyToAll(APPLY_OVERWRITE_ALL);
    // The first round put the books in category 1 and this one names category 0. The counts below
    // show that the category passed with the copy decides, not that of the replaced record.
    for (const char* id : {"BOOK0001", "BOOK0002", "BOOK0003"})
        ASSERT_EQ(SHELF_OK, CopyToCard(id, 0)) << id;
    // Looked up after the overwrite and compared by pointer: the result list has to hold the very
    // record that is now in the chain, at the old position.
    const tag_MgrContentsTbl* replaced = Find(*m_cardShelf, "BOOK0001");
    EXPECT_EQ(replaced,
              m_cardShelf->GetLastSearch().results.GetAt(m_cardShelf->GetLastSearch().results.FindIndex(slot)));
    EXPECT_EQ(2, m_cardShelf->GetLastSearch().results.GetCount()); // BOOK0003 was no result and is none
    EXPECT_EQ(3, m_cardShelf->GetCategory(0)->GetBookCount());
    EXPECT_EQ(0, m_cardShelf->GetCategory(1)->GetBookCount());
    // What the old delete-then-copy left: the incoming memo file, or none.
    EXPECT_FALSE(FileExists(CardMemo("BOOK0001")));
    EXPECT_EQ(ReadBytes(PcMemo("BOOK0002")), ReadBytes(CardMemo("BOOK0002")));
}

TEST_F(ShelfTransfer, SetMemberBringsItsSetRecord)
{
    // The set is laid out by hand: a folder named after the set, holding its index file and one
    // file for each member. Open() then has to find it on the card.
    const std::string setFolder = m_cardDic + SetFolderName("SET0001");
    fs::create_directories(setFolder);
    const std::vector<TestMember> members = {{4, "MEM0001"}, {1, "MEM0002"}};
    WriteDicFile(setFolder + "/" + SidFileName("SET0001"), DicTestFolder::IndexOf("SET0001", members, true).Build());
    for (const TestMember& member : members) {
        FpdFileSpec file;
        file.entry = MemberEntry(member.type, "SET0001", member.name);
        WriteDicFile(setFolder + "/" + FpdFileName(member.name), file.Build());
    }
    Open();
    ASSERT_EQ(1, m_cardShelf->GetHiddenRecords().GetCount());
    tag_MgrContentsTbl* member = nullptr;
    // Takes the first record in the chain with either flag; the !member test keeps later matches
    // from replacing it.
    for (tag_MgrContentsTbl* r = m_cardShelf->GetRecords(); r; r = r->next)
        if ((r->flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)) && !member)
            member = r;
    ASSERT_NE(nullptr, member);

    int keepGoing = 1;
    // The copy runs from card to PC here, the reverse of CopyToCard.
    ASSERT_EQ(SHELF_OK, m_pcShelf->AddBookFromShelf(&keepGoing, m_cardShelf.get(), member, 0));
    ASSERT_EQ(1, m_pcShelf->GetHiddenRecords().GetCount());
    const tag_MgrContentsTbl* hidden = m_pcShelf->GetHiddenRecords().GetHead();
    // The hidden set record is tied to its member by an equal contentId, so the pair can be
    // checked without knowing the set's name.
    EXPECT_EQ(0, std::memcmp(hidden->contentId, member->contentId, kMgrContentIdBytes));
    // Exactly two records: the copied member and the hidden set record that came with it. Only the
    // first is counted as visible below.
    EXPECT_EQ(2, [&] {
        int n = 0;
        for (const tag_MgrContentsTbl* r = m_pcShelf->GetRecords(); r; r = r->next)
            ++n;
        return n;
    }());
    // The chain has two records, so the head and its next are all of it.
    EXPECT_TRUE(Pc().VerifyEntry(m_pcShelf->GetRecords()));
    EXPECT_TRUE(Pc().VerifyEntry(m_pcShelf->GetRecords()->next));
    EXPECT_EQ(1, m_pcShelf->CountVisibleBooks());
    EXPECT_TRUE(
        FileExists(m_pcRoot + "/DATA/EBOOK/KOVA/DIC/" + SetFolderName("SET0001") + "/" + SidFileName("SET0001")));
}

TEST_F(ShelfTransfer, DeleteBookOfAnotherShelfTouchesNoFile)
{
    WriteTestBook(CardBook("BOOK0001"), "BOOK0001");
    Open();
    // A record that is in no shelf's chain, yet its path carries the file name of a real book. The
    // refusal therefore has to come from the shelf not holding the record, as the path alone would
    // lead to a file.
    tag_MgrContentsTbl* stranger = MakeTestRecord();
    SetRecordPath(*stranger, (std::string(kMgrDiskBookFolder) + "BOOK0001.kvf").c_str());
    EXPECT_EQ(SHELF_FAILED, m_cardShelf->DeleteBook(stranger));
    EXPECT_TRUE(FileExists(CardBook("BOOK0001")));
    FreeRecordList(stranger);

    // A successful DeleteBook takes the record out of its category and out of the chain but does
    // not free it. It passes to the caller, which is why the test frees it at the end.
    tag_MgrContentsTbl* own = Find(*m_cardShelf, "BOOK0001");
    EXPECT_EQ(SHELF_OK, m_cardShelf->DeleteBook(own));
    EXPECT_FALSE(FileExists(CardBook("BOOK0001")));
    EXPECT_EQ(0, m_cardShelf->GetCategory(0)->GetBookCount());
    EXPECT_EQ(nullptr, m_cardShelf->GetRecords());
    FreeRecordList(own);
}

TEST_F(ShelfTransfer, AMoveDeletesItsSourceOnlyOnceItsCopyIsOnTheCard)
{
    fs::create_directories(fs::path(PcBook("x")).parent_path());
    fs::create_directories(fs::path(PcMemo("x")).parent_path());
    WriteTestBook(PcBook("BOOK0001"), "BOOK0001");
    WriteBytes(PcMemo("BOOK0001"), Pattern(40, 1));
    Open();
    const std::vector<BYTE> book = ReadBytes(PcBook("BOOK0001"));
    // A move as the shelf's copy loop makes it: the copy, then the deletion of its source, which
    // here finds the card failing before the copy's folder entries are on it.
    ASSERT_EQ(SHELF_OK, CopyToCard("BOOK0001"));
    EXPECT_EQ(book, ReadBytes(CardBook("BOOK0001")));
    // Only folder flushes below the card root fail, from the first on. The plan is made after the
    // copy has succeeded, so the copy itself runs undisturbed.
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_FOLDER_FLUSH;
    plan.nth = 1;
    plan.error = ERROR_NOT_READY;
    plan.sticky = true;
    plan.folder = m_card;
    CFileFaultInjector injector(plan);
    // The deletion runs on the PC shelf but the failing flush is on the card: the copy's folder
    // entries must be on the card before the source may go. ERROR_NOT_READY comes back as
    // SHELF_MEDIUM_MISSING, with book, memo and record all still there.
    EXPECT_EQ(SHELF_MEDIUM_MISSING, m_pcShelf->DeleteBook(Find(*m_pcShelf, "BOOK0001")));
    // Shows that the deletion really reached a card folder flush; otherwise the checks below would
    // say nothing about the order of the two.
    EXPECT_TRUE(injector.HasTriggered());
    EXPECT_EQ(book, ReadBytes(PcBook("BOOK0001")));
    EXPECT_EQ(Pattern(40, 1), ReadBytes(PcMemo("BOOK0001")));
    EXPECT_EQ(1, Count(*m_pcShelf, "BOOK0001"));
}

// A copy onto the card, new there or over an older BOOK0001, hit at every step of the file layer
// by a full disk, an I/O error, a cancel or the card pulled out. After each, with the tables
// saved as the long operation saves them, both shelves load again as they stand in memory.
TEST_F(ShelfTransfer, CopyHitAtEveryStepLosesNothing)
{
    // The cancel case carries ERROR_SUCCESS and works through keepGoing alone. The pulled card
    // combines an error that persists with the removal of the card's whole folder.
    struct Hit {
        const char* name;
        DWORD error;
        bool cancel;
        bool pullCard;
    };
    const Hit hits[] = {{"disk full", ERROR_DISK_FULL, false, false},
                        {"I/O error", ERROR_IO_DEVICE, false, false},
                        {"cancel", ERROR_SUCCESS, true, false},
                        {"card pulled out", ERROR_NOT_READY, false, true}};
    for (const bool overwrite : {false, true}) {
        for (const Hit& hit : hits) {
            // Has no upper limit: nth grows until the copy finishes before reaching step nth. If a
            // copy took 12 steps, passes 1 to 12 would be hit and pass 13 would run through and
            // end the loop.
            for (unsigned nth = 1;; ++nth) {
                SCOPED_TRACE(std::string(hit.name) + (overwrite ? ", over the old book" : ", new") + ", step " +
                             std::to_string(nth));
                // The shelves go first, so that none is open over the folders deleted below. Both
                // roots are then rebuilt, which keeps the remains of one step out of the next.
                m_cardShelf.reset();
                m_pcShelf.reset();
                fs::remove_all(m_pcRoot);
                fs::remove_all(m_card);
                fs::create_directories(m_pcRoot + "/DATA/EBOOK/KOVA/BOOK/");
                fs::create_directories(m_pcRoot + "/DATA/READER/BOOK/KVF/");
                MakeCardFolders();
                WriteTestBook(PcBook("BOOK0001"), "BOOK0001", 3000, "新しい本");
                WriteBytes(PcMemo("BOOK0001"), Pattern(700, 1));
                // A book that takes no part in the copy, to show that a failed one does not harm
                // its neighbours or their records.
                WriteTestBook(CardBook("BOOK0009"), "BOOK0009");
                if (overwrite) {
                    WriteTestBook(CardBook("BOOK0001"), "BOOK0001", 64, "古い本");
                    WriteBytes(CardMemo("BOOK0001"), Pattern(90, 2));
                }
                Open();
                // Set after Open() because the shelf is new on each pass. The prompt has no script
                // here, so asking it would end the overwrite before the steps under test.
                m_cardShelf->SetApplyToAll(APPLY_OVERWRITE_ALL);
                const std::vector<BYTE> source = ReadBytes(PcBook("BOOK0001"));
                const std::vector<BYTE> sourceMemo = ReadBytes(PcMemo("BOOK0001"));
                const std::vector<BYTE> old = overwrite ? ReadBytes(CardBook("BOOK0001")) : std::vector<BYTE>();
                const std::vector<BYTE> oldMemo = overwrite ? ReadBytes(CardMemo("BOOK0001")) : std::vector<BYTE>();

                // Shared by reference between the copy and the fault's action, which is how a
                // cancel arrives in the middle of a step.
                int keepGoing = 1;
                int result;
                // Kept outside the block because the injector is destroyed with it. The saves and
                // reloads below must run without faults.
                bool triggered;
                {
                    FileFaultPlan plan;
                    plan.nth = nth;
                    plan.error = hit.error;
                    plan.sticky = hit.pullCard;
                    const std::string card = m_card;
                    // Runs when the chosen step is hit, so the cancel or the loss of the card
                    // falls inside the copy and not before it.
                    plan.action = [&](FileFaultOp, const char*) {
                        if (hit.cancel)
                            keepGoing = 0;
                        if (hit.pullCard)
                            fs::remove_all(card);
                    };
                    CFileFaultInjector injector(plan);
                    result =
                        m_cardShelf->AddBookFromShelf(&keepGoing, m_pcShelf.get(), Find(*m_pcShelf, "BOOK0001"), 0);
                    triggered = injector.HasTriggered();
                }
                // The reverse is not claimed: a copy that was hit may still succeed, for instance
                // when the cancel comes too late to matter. The branches below therefore go by the
                // result.
                if (!triggered) {
                    EXPECT_EQ(SHELF_OK, result);
                }
                // With the card gone nothing on it can be saved or compared, so only the failure
                // and the untouched source count. The last pass of this case was not hit and takes
                // the full checks instead.
                if (hit.pullCard && triggered) {
                    EXPECT_NE(SHELF_OK, result);
                    EXPECT_EQ(source, ReadBytes(PcBook("BOOK0001")));
                } else {
                    // Both saves run before either result is checked, so a failure of the first
                    // does not keep the second from being tried.
                    const int savedTable = m_cardShelf->SaveBookTable();
                    const int savedCategories = m_cardShelf->SaveCategoryTable();
                    ASSERT_EQ(SHELF_OK, savedTable);
                    ASSERT_EQ(SHELF_OK, savedCategories);
                    EXPECT_EQ(source, ReadBytes(PcBook("BOOK0001")));
                    EXPECT_EQ(sourceMemo, ReadBytes(PcMemo("BOOK0001")));
                    for (const tag_MgrContentsTbl* r = m_cardShelf->GetRecords(); r; r = r->next)
                        EXPECT_TRUE(Card().VerifyEntry(r)) << IdOf(r);
                    // The listing is compared in order, so BOOK0001.kvf goes in front of this
                    // entry when it should be there.
                    std::vector<std::string> books = {"BOOK0009.kvf"};
                    if (result == SHELF_OK) {
                        EXPECT_EQ(source, ReadBytes(CardBook("BOOK0001")));
                        EXPECT_EQ(sourceMemo, ReadBytes(CardMemo("BOOK0001")));
                        books.insert(books.begin(), "BOOK0001.kvf");
                    } else if (overwrite) {
                        // The old book stays; its memo file is its own or the incoming one.
                        EXPECT_EQ(old, ReadBytes(CardBook("BOOK0001")));
                        const std::vector<BYTE> memo = ReadBytes(CardMemo("BOOK0001"));
                        EXPECT_TRUE(memo == oldMemo || memo == sourceMemo);
                        books.insert(books.begin(), "BOOK0001.kvf");
                    } else {
                        // Only the memo is checked here; that no part of the new book was left
                        // follows from the listing below.
                        EXPECT_FALSE(FileExists(CardMemo("BOOK0001")));
                    }
                    // An exact listing also catches temporary files left behind by a broken copy.
                    EXPECT_EQ(books, FolderEntries(m_cardBooks));
                    // Taken before Open(), which discards the shelves. Equal lists afterwards mean
                    // that the saved tables and the files on disk agree with what the shelf held
                    // in memory.
                    const std::vector<std::string> inMemory = Contents(*m_cardShelf);
                    const std::vector<std::string> pcInMemory = Contents(*m_pcShelf);
                    Open();
                    EXPECT_EQ(inMemory, Contents(*m_cardShelf));
                    EXPECT_EQ(pcInMemory, Contents(*m_pcShelf));
                }
                // The first condition is the normal end. A fatal failure inside a called helper
                // does not leave this function by itself, so the second stops the steps of this
                // case.
                if (!triggered || HasFatalFailure())
                    break;
            }
        }
    }
}

TEST_F(ShelfTransfer, ReloadPutsEveryBookInOthersWithTheDefaultCategories)
{
    fs::create_directories(fs::path(PcBook("x")).parent_path());
    WriteTestBook(PcBook("BOOK0001"), "BOOK0001", 64, "猫の本");
    WriteTestBook(PcBook("BOOK0002"), "BOOK0002", 64, "犬の本");
    Open();
    m_pcShelf->InsertUserCategory(nullptr);
    tag_MgrContentsTbl* book = Find(*m_pcShelf, "BOOK0002");
    m_pcShelf->GetCategory(0)->RemoveBook(book);
    // The default categories take indexes 0 to 17, so the one just inserted is 18. The book is
    // removed from its old category first so that it is never listed in two.
    m_pcShelf->GetCategory(18)->AddBook(book);
    int keepGoing = 1;
    m_pcShelf->SearchBooks(&keepGoing, SEARCH_TITLE, CString("犬"), 9);
    ASSERT_EQ(SHELF_OK, m_pcShelf->SaveBookTable());
    // The folder changes behind the shelf's back: one book gone, one new. Reload() has to take
    // both from the files.
    fs::remove(PcBook("BOOK0001"));
    WriteTestBook(PcBook("BOOK0003"), "BOOK0003", 64, "鳥の本");

    m_pcShelf->Reload();
    // Back to 18, so the inserted category is gone and its book has returned to category 0.
    EXPECT_EQ(18, m_pcShelf->GetCategoryCount());
    EXPECT_EQ(CString("Mystery/Horror"), m_pcShelf->GetCategory(1)->GetName());
    EXPECT_EQ((std::vector<std::string>{"BOOK0002/0/32", "BOOK0003/0/32"}), Contents(*m_pcShelf));
    EXPECT_EQ(2, m_pcShelf->GetCategory(0)->GetBookCount());
    // The search outlives the reload: its result points to a record of the book that is still
    // there.
    ASSERT_EQ(1, m_pcShelf->GetLastSearch().results.GetCount());
    EXPECT_EQ("BOOK0002", IdOf(m_pcShelf->GetLastSearch().results.GetHead()));
}

TEST_F(ShelfTransfer, ImportBookFileReplacesTheRecordOfItsBookId)
{
    fs::create_directories(fs::path(PcBook("x")).parent_path());
    WriteTestBook(PcBook("BOOK0001"), "BOOK0001", 64, "猫の本");
    WriteTestBook(PcBook("BOOK0002"), "BOOK0002", 64, "猫の話");
    Open();
    m_pcShelf->InsertUserCategory(nullptr);
    m_pcShelf->InsertUserCategory(nullptr);
    for (const char* id : {"BOOK0001", "BOOK0002"}) {
        tag_MgrContentsTbl* r = Find(*m_pcShelf, id);
        m_pcShelf->GetCategory(0)->RemoveBook(r);
        // Two inserted categories follow the 18 default ones, so this is the second of them. A
        // category other than 0 makes it visible below that the import keeps it.
        m_pcShelf->GetCategory(19)->AddBook(r);
    }
    int keepGoing = 1;
    m_pcShelf->SearchBooks(&keepGoing, SEARCH_TITLE, CString("猫"), 9);
    const int slot = IdOf(m_pcShelf->GetLastSearch().results.GetHead()) == "BOOK0001" ? 0 : 1;

    const std::string outside = m_root.File("BOOK0001.kvf");
    // Same book id, but another folder, title and content, so the import can match the old record
    // only by the id.
    WriteTestBook(outside, "BOOK0001", 900, "猫の本 改訂版");
    CKVFFile file;
    ASSERT_TRUE(file.Open(outside.c_str()));
    int status = 5;
    tag_MgrContentsTbl* record = m_pcShelf->ImportBookFile(&file, &status, TRUE);
    ASSERT_NE(nullptr, record);
    // Unlike AddBookFromShelf, this call is given no category: the new record takes over that of
    // the one it replaces, along with its place in the search results.
    EXPECT_EQ(19, record->categoryId);
    EXPECT_EQ(1, Count(*m_pcShelf, "BOOK0001"));
    EXPECT_EQ(record, m_pcShelf->GetLastSearch().results.GetAt(m_pcShelf->GetLastSearch().results.FindIndex(slot)));
    EXPECT_EQ(ReadBytes(outside), ReadBytes(PcBook("BOOK0001")));
    // The tables were saved.
    const std::vector<std::string> inMemory = Contents(*m_pcShelf);
    Open();
    EXPECT_EQ(inMemory, Contents(*m_pcShelf));
    EXPECT_EQ(2, m_pcShelf->GetCategory(19)->GetBookCount());

    // Opened a second time so that the refusal does not depend on the state the first import left
    // its file object in.
    CKVFFile again;
    ASSERT_TRUE(again.Open(outside.c_str()));
    EXPECT_EQ(nullptr, m_cardShelf->ImportBookFile(&again, &status, TRUE)); // PC disk shelf only
}

TEST_F(ShelfTransfer, ScrapbookRecordsAndTodaysDatedBook)
{
    fs::create_directories(fs::path(PcBook("x")).parent_path());
    WriteTestBook(PcBook("CBSCRAP_26121900"), "CBSCRAP_26121900");
    Open();
    // The third SYSTEMTIME field is the day of the week and the fourth the day of the month. Day
    // 19 matches the digits 261219 in the book's id; day 20 below does not.
    const SYSTEMTIME today = {2026, 12, 6, 19, 10, 0, 0, 0};
    ScrapSetToday(&today);
    EXPECT_EQ(1, m_pcShelf->HasTodaysScrapbook());
    const SYSTEMTIME tomorrow = {2026, 12, 0, 20, 10, 0, 0, 0};
    ScrapSetToday(&tomorrow);
    EXPECT_EQ(0, m_pcShelf->HasTodaysScrapbook());
    // The day is set through a free function and would outlast this test, so the override is
    // dropped again.
    ScrapSetToday(nullptr);

    // The dated book is on the shelf but does not count as the current scrapbook.
    EXPECT_EQ(nullptr, m_pcShelf->FindCurrentScrapbook());
    m_pcShelf->RefreshScrapbook(); // no scrapbook file: nothing
    EXPECT_EQ(nullptr, m_pcShelf->FindCurrentScrapbook());
    // Written after Open(), so the shelf has no record of it until RefreshScrapbook() runs.
    WriteTestBook(PcBook("CBSCRAP"), "CBSCRAP", 64);
    m_pcShelf->RefreshScrapbook();
    tag_MgrContentsTbl* current = m_pcShelf->FindCurrentScrapbook();
    ASSERT_NE(nullptr, current);
    // The new record goes to the end of category 0, hence the index count - 1.
    EXPECT_EQ(current, m_pcShelf->GetCategory(0)->GetBook(m_pcShelf->GetCategory(0)->GetBookCount() - 1));
    WriteTestBook(PcBook("CBSCRAP"), "CBSCRAP", 2000);
    m_pcShelf->RefreshScrapbook();
    // The second refresh updates the record in place: the pointer stays valid and the file size
    // follows the larger file.
    EXPECT_EQ(current, m_pcShelf->FindCurrentScrapbook());
    EXPECT_EQ(fs::file_size(PcBook("CBSCRAP")), current->fileSize);
}

namespace {

// Reports a fixed write state and otherwise works on real files, so a test can have a read-only
// medium without one.
class WriteStateStorage : public CPCHDDStorage {
public:
    WriteStateStorage(const char* root, int state) : CPCHDDStorage(root), m_state(state) {}
    int GetWriteState() override { return m_state; }

private:
    int m_state;
};

} // namespace

TEST(ShelfScrapbook, ClosedIntoTodaysDatedBook)
{
    ScrapTestEnvironment engine; // today is 9 April 2004
    const std::string root = engine.Root() + "/Tarn Corporation/Lectoria";
    const std::string books = root + "/DATA/EBOOK/KOVA/BOOK/";
    CString title;
    {
        CBookShelf empty(new CPCHDDStorage(root.c_str()));
        EXPECT_EQ(SHELF_NO_SCRAPBOOK, empty.CreateScrapbook(&title));
    }
    ScrapTestEnvironment::AddPictureScrap();
    {
        CBookShelf readOnly(new WriteStateStorage(root.c_str(), STORAGE_CARD_READ_ONLY));
        // A scrapbook exists by now, so this refusal comes from the write state and not from a
        // missing scrapbook.
        EXPECT_EQ(SHELF_READ_ONLY, readOnly.CreateScrapbook(&title));
    }
    auto shelf = std::make_unique<CBookShelf>(new CPCHDDStorage(root.c_str()));
    shelf->RefreshScrapbook(); // the table was saved before the scrapbook was written
    ASSERT_NE(nullptr, shelf->FindCurrentScrapbook());
    ASSERT_EQ(SHELF_OK, shelf->CreateScrapbook(&title));
    EXPECT_EQ(CString(u"ＳＣＲＡＰＢＯＯＫ\u3000\u2015\u2015 040409 版 \u2015\u2015"), title);
    // Closing turns the current scrapbook into the dated book, leaving no current one in the chain
    // and a single file in the folder.
    EXPECT_EQ(nullptr, shelf->FindCurrentScrapbook());
    EXPECT_EQ(1, shelf->HasTodaysScrapbook());
    EXPECT_EQ((std::vector<std::string>{"CBSCRAP_04040900.kvf"}), FolderEntries(books));
    // The table was saved with the dated book.
    shelf = std::make_unique<CBookShelf>(new CPCHDDStorage(root.c_str()));
    EXPECT_EQ((std::vector<std::string>{"CBSCRAP_04040900/0/32"}), Contents(*shelf));

    // A new scrapbook of the same day cannot be closed.
    ScrapTestEnvironment::AddPictureScrap();
    shelf->RefreshScrapbook();
    ASSERT_NE(nullptr, shelf->FindCurrentScrapbook());
    // The dated name is already taken. The refused scrapbook is not lost: the next day's call
    // below closes it without another scrap being added.
    EXPECT_EQ(SHELF_SCRAP_EXISTS, shelf->CreateScrapbook(&title));

    // The next day, with a memo file that cannot be read to re-key: the book is made and listed,
    // and the caller hears that its memos stayed behind.
    ScrapTestEnvironment::SetToday(2004, 4, 10);
    const std::string memo = root + "/DATA/READER/BOOK/KVF/CBSCRAP.ant";
    WriteBytes(memo, Pattern(40, 5));
    // Fetched before the call and used after it: the record is given the new id in place, so the
    // same pointer then names the dated book.
    tag_MgrContentsTbl* current = shelf->FindCurrentScrapbook();
    // Any value but 0 would do; it makes the reset of lastRead visible.
    current->lastRead = 1234;
    EXPECT_EQ(SHELF_SCRAP_MEMO_NOT_CARRIED, shelf->CreateScrapbook(&title));
    EXPECT_EQ(0u, current->lastRead);
    EXPECT_EQ("CBSCRAP_04041000", IdOf(current));
    EXPECT_TRUE(FileExists(books + "CBSCRAP_04041000.kvf"));
    EXPECT_TRUE(FileExists(memo));
    shelf = std::make_unique<CBookShelf>(new CPCHDDStorage(root.c_str()));
    EXPECT_EQ((std::vector<std::string>{"CBSCRAP_04040900/0/32", "CBSCRAP_04041000/0/32"}), Contents(*shelf));
}

TEST_F(ShelfTransfer, TransferProgressOnlyWhileTheStorageCopies)
{
    fs::create_directories(fs::path(PcBook("x")).parent_path());
    WriteTestBook(PcBook("BOOK0001"), "BOOK0001", 64, "猫の本");
    Open();
    // No real progress is negative, so -1 shows whether GetTransferProgress wrote to the variable
    // at all.
    float during = -1, after = -1;
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_RENAME; // the copy put in place
    plan.nth = 1;
    // The action runs inside AddBookFromShelf, which lets the test read the progress in the middle
    // of a copy without a second thread.
    plan.action = [&](FileFaultOp, const char*) { m_cardShelf->GetTransferProgress(&during); };
    {
        CFileFaultInjector injector(plan);
        ASSERT_EQ(SHELF_OK, CopyToCard("BOOK0001"));
        EXPECT_TRUE(injector.HasTriggered());
    }
    m_cardShelf->GetTransferProgress(&after);
    EXPECT_EQ(0.0f, during); // written: the copy's progress is back to 0 once it is complete
    EXPECT_EQ(-1.0f, after); // left alone
}
