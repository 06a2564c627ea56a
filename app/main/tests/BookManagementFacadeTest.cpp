// The book management facade against shelves of its own: which shelves a book id is looked for
// on, the open book's paths, title and last-read time, and the messages of a new scrapbook.
#include "app/main/BookManagementFacade.h"

#include "BoxRecorder.h"
#include "FakeShelves.h"
#include "app/AppEnvironment.h"
#include "app/main/QuilloApp.h"
#include "bookfile/KVFBookmark.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// Runs CBookManagementFacade over FakeShelves, whose in-memory shelves note every search, save,
// refresh and scrapbook asked of them, so a test can check both the facade's answer and the route
// to it. SetCurrentBook comes first in the lookup and open-book tests, because the current shelf
// decides where a search starts and the current book is what the path and title calls answer for.
// BoxRecorder catches the messages, and their expected texts are loaded by resource id instead of
// being spelled out.
std::string StringOf(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<const char*>(text);
}

class BookManagementFacadeTest : public testing::Test {
protected:
    // Declared ahead of the facade, so the shelves register themselves before the facade is built
    // and unregister only after it is destroyed.
    FakeShelves shelves;
    CBookManagementFacade facade;
};

// The current shelf is searched first, then at most one other: the disk, or the card when the disk
// is the current shelf. The device card is never a second choice, so a book lying there is not
// found from the device shelf.
TEST_F(BookManagementFacadeTest, FindsABookOnTheCurrentShelfThenOnOneOtherPCShelf)
{
    Book open(u"OPEN"), onDisk(u"ONDISK"), onCard(u"ONCARD"), onDevice(u"ONDEVICE"), onDeviceCard(u"ONDEVCARD");
    // ABCD goes on the disk ahead of ABC, so a search comparing only the three units of the wanted
    // id would return the wrong record. The 16-unit id fills the record's id field completely,
    // leaving no terminating zero.
    Book shortId(u"ABC"), longer(u"ABCD"), full(u"0123456789ABCDEF");
    shelves.books[&shelves.disk] = {&onDisk.record, &longer.record, &shortId.record, &full.record};
    shelves.books[&shelves.card] = {&onCard.record};
    shelves.books[&shelves.device] = {&onDevice.record};
    shelves.books[&shelves.deviceCard] = {&onDeviceCard.record};
    struct Case {
        const char* name;
        CBookShelf* current;
        bool cardPresent;
        const char16_t* id;
        const tag_MgrContentsTbl* found; // null: not found
        const char* foundOn;
        // The names of the shelves in the order they were asked; a hit on the first one must end
        // the search.
        std::vector<std::string> searched;
    } cases[] = {
        {"card current, book on disk", &shelves.card, true, u"ONDISK", &onDisk.record, "disk", {"card", "disk"}},
        {"card current, book there", &shelves.card, true, u"ONCARD", &onCard.record, "card", {"card"}},
        {"disk current, book on card", &shelves.disk, true, u"ONCARD", &onCard.record, "card", {"disk", "card"}},
        {"disk current, no card", &shelves.disk, false, u"ONCARD", nullptr, "?", {"disk"}},
        {"device current, book there", &shelves.device, true, u"ONDEVICE", &onDevice.record, "device", {"device"}},
        {"device current, book on disk", &shelves.device, true, u"ONDISK", &onDisk.record, "disk", {"device", "disk"}},
        {"device current, book on the device card",
         &shelves.device,
         true,
         u"ONDEVCARD",
         nullptr,
         "?",
         {"device", "disk"}},
        {"an id under 16 units matches only its own zero-padded id",
         &shelves.disk,
         true,
         u"ABC",
         &shortId.record,
         "disk",
         {"disk"}},
        {"an id over 16 units is taken by its first 16",
         &shelves.card,
         true,
         u"0123456789ABCDEFGHIJ",
         &full.record,
         "disk",
         {"card", "disk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shelves.cardPresent = c.cardPresent;
        shelves.searched.clear();
        // The open record lies on no shelf, so only the shelf passed here can influence the
        // search.
        facade.SetCurrentBook(&open.record, c.current, nullptr);
        // Both outputs start out pointing at something real, so a miss passes only if the facade
        // overwrites them: the record becomes null, and the shelf no longer names the disk but
        // gives "?".
        tag_MgrContentsTbl* record = &open.record;
        CBookShelf* shelf = &shelves.disk;
        EXPECT_EQ(facade.FindBookById(c.id, &record, &shelf), c.found != nullptr ? TRUE : FALSE);
        EXPECT_EQ(record, c.found);
        EXPECT_EQ(shelves.NameOf(shelf), c.foundOn);
        EXPECT_EQ(shelves.searched, c.searched);

        // The book reader's lookup: the found book's file and its memo file.
        CString path("unchanged"), memo("unchanged");
        // Asked through the reader's interface to show that it reaches the same book. For ONDISK
        // with the card current, the expected files are /disk/ONDISK.kvf and /disk/ONDISK.ant.
        IKVFBookLookup& lookup = facade;
        EXPECT_EQ(lookup.GetBookPathById(c.id, &path, &memo), c.found != nullptr ? TRUE : FALSE);
        if (c.found != nullptr) {
            const std::string expected = shelves.PathOf(shelf, c.found);
            EXPECT_EQ(std::string(path), expected + ".kvf");
            EXPECT_EQ(std::string(memo), expected + ".ant");
            // The memo path may be left out when only the book's file is wanted.
            CString only;
            EXPECT_TRUE(facade.GetBookPathById(c.id, &only));
            EXPECT_EQ(std::string(only), expected + ".kvf");
        } else {
            // Unlike FindBookById, which resets its outputs on a miss, the path lookup leaves the
            // caller's string as it was.
            EXPECT_EQ(std::string(path), "unchanged");
        }
    }

    // A null id answers FALSE and writes nothing.
    tag_MgrContentsTbl* record = &open.record;
    CBookShelf* shelf = &shelves.card;
    // An empty search list afterwards proves that the null id is turned away before a shelf is
    // asked.
    shelves.searched.clear();
    EXPECT_FALSE(facade.FindBookById(nullptr, &record, &shelf));
    EXPECT_EQ(record, &open.record);
    EXPECT_EQ(shelf, &shelves.card);
    EXPECT_TRUE(shelves.searched.empty());
}

// The card is made the current shelf here so that answers taken from the disk by mistake would
// show in the paths and in the list of saves.
TEST_F(BookManagementFacadeTest, AnswersForTheOpenBookAndNothingWhileNoneIsOpen)
{
    Book book(u"KVF0001", u"吾輩は猫である");
    CKVFBookmark bookmark;
    facade.SetCurrentBook(&book.record, &shelves.card, &bookmark);
    EXPECT_EQ(facade.GetCurrentBook(), &book.record);
    EXPECT_EQ(facade.GetCurrentShelf(), &shelves.card);
    EXPECT_EQ(facade.GetStartBookmark(), &bookmark);

    CString text;
    EXPECT_EQ(std::string(*facade.GetBookPath(&text)), "/card/KVF0001.kvf");
    EXPECT_EQ(std::string(*facade.GetAnnotationPath(&text)), "/card/KVF0001.ant");
    EXPECT_EQ(std::string(*facade.GetTitle(&text)), "吾輩は猫である");

    // The last-read time is now, the open book's shelf rewrites its index, and its result comes
    // back as it is, without a message.
    BoxRecorder boxes;
    // The clock counts whole seconds and may tick during the call, so the stored time is checked
    // against a reading before and one after, not for equality.
    const DWORD before = static_cast<DWORD>(std::time(nullptr));
    // A result other than SHELF_OK shows that the facade passes on what the shelf returned.
    shelves.saveResult = SHELF_MEDIUM_MISSING;
    EXPECT_EQ(facade.TouchLastRead(), SHELF_MEDIUM_MISSING);
    EXPECT_GE(book.record.lastRead, before);
    EXPECT_LE(book.record.lastRead, static_cast<DWORD>(std::time(nullptr)));
    EXPECT_EQ(shelves.saved, std::vector<std::string>{"card"});
    EXPECT_TRUE(boxes.texts.empty());

    facade.AddToBookmarkHistory(&bookmark);
    ASSERT_EQ(shelves.history.size(), 1u);
    EXPECT_EQ(shelves.history[0].first, &book.record);
    EXPECT_EQ(shelves.history[0].second, &bookmark);
    facade.RefreshScrapbook();
    EXPECT_EQ(shelves.refreshed, std::vector<std::string>{"disk"}); // the scrapbook lives on the disk

    facade.SetCurrentBook(nullptr, nullptr, nullptr);
    // Filled beforehand so that an empty result proves the text was cleared, not merely never set.
    text = "stale";
    EXPECT_EQ(std::string(*facade.GetBookPath(&text)), "");
    text = "stale";
    EXPECT_EQ(std::string(*facade.GetTitle(&text)), "");
    EXPECT_NE(facade.TouchLastRead(), SHELF_OK);
    // Still the one save from before: with no open book, no shelf is asked to write.
    EXPECT_EQ(shelves.saved.size(), 1u);
}

// No current book is set, yet the scrapbook must be made on the disk. Each result gives exactly
// one message, and the return value tells whether a scrapbook now exists.
TEST_F(BookManagementFacadeTest, ANewScrapbookSaysHowItsMakingWent)
{
    // Added to the success text, because the scrapbook was made: the call still returns TRUE, and
    // only the icon turns into a warning.
    const std::string memosLine = "\nThe memos of the old scrapbook could not be carried over.";
    struct Case {
        int result;
        std::string text;
        UINT icon;
        BOOL made;
    } cases[] = {
        {SHELF_OK, StringOf(5013), MB_ICONINFORMATION, TRUE},
        {SHELF_SCRAP_MEMO_NOT_CARRIED, StringOf(5013) + memosLine, MB_ICONEXCLAMATION, TRUE},
        {SHELF_NO_SPACE, StringOf(6402), MB_ICONEXCLAMATION, FALSE},
        {SHELF_READ_ONLY, StringOf(6410), MB_ICONEXCLAMATION, FALSE},
        {SHELF_SCRAP_EXISTS, StringOf(6403), MB_ICONEXCLAMATION, FALSE},
        {SHELF_SCRAP_REFUSED, StringOf(6401), MB_ICONEXCLAMATION, FALSE},
        {SHELF_NO_DATA_ROOT, StringOf(6010), MB_ICONEXCLAMATION, FALSE},
        {SHELF_FAILED, StringOf(6405), MB_ICONEXCLAMATION, FALSE},
        {SHELF_MEDIUM_MISSING, StringOf(6405), MB_ICONEXCLAMATION, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // A new recorder for each case starts with no texts, so the count of one below covers this
        // case alone.
        BoxRecorder boxes;
        shelves.made.clear();
        shelves.scrapbookResult = c.result;
        EXPECT_EQ(facade.CreateNewScrapbook(), c.made);
        EXPECT_EQ(shelves.made, std::vector<std::string>{"disk"});
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], c.text);
        // The type also carries the button bits, so it is masked down to the icon before
        // comparing.
        EXPECT_EQ(boxes.types[0] & MB_ICONMASK, c.icon);
    }
}

// Uses no fixture, since the fixture's FakeShelves would register itself and the second half needs
// no shelves at all.
TEST(BookManagementFacadeInstallTest, TheProgramInstallsItsFacadeForTheSettingsAndTheBookReader)
{
    {
        // Constructing the application is enough to install the facade, without InitInstance; the
        // inner scope destroys it so that the null checks below see the removal.
        CQuilloApp app;
        EXPECT_EQ(CAppEnvironment::Instance()->GetFacade(), app.GetFacade());
        EXPECT_EQ(IKVFBookLookup::GetInstance(), app.GetFacade());
    }
    EXPECT_EQ(CAppEnvironment::Instance()->GetFacade(), nullptr);
    EXPECT_EQ(IKVFBookLookup::GetInstance(), nullptr);

    // Without shelves the facade finds nothing and makes no scrapbook.
    CBookManagementFacade facade;
    tag_MgrContentsTbl* record = nullptr;
    CBookShelf* shelf = nullptr;
    EXPECT_FALSE(facade.FindBookById(u"ANY", &record, &shelf));
    BoxRecorder boxes;
    EXPECT_FALSE(facade.CreateNewScrapbook());
    // With no shelves the user still gets a message, the same text as for SHELF_SCRAP_REFUSED.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{StringOf(6401)});
}

} // namespace
