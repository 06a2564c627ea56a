// The program's store client against a local store: books fetched into the download folder,
// the records of their progress and the one final record of each way a download ends.
#include "app/main/StoreClient.h"

#include "StoreTestSupport.h"
#include "platform/FileApi.h"

#include <mutex>

namespace {

using namespace storetest;

// An owned copy of one delivered record, so the tests can look at it after the callback has
// returned. The code field is no part of RV_DOWNLOAD_RECORD; Collect reads it separately and keeps
// it beside the record it belongs to.
struct SRecord {
    BYTE type;
    WORD percent;
    WORD total;
    WORD current;
    std::string title;
    std::string author;
    std::string fileName;
    std::string url;
    DWORD code;
};

// Collect gets nothing but the record, with no context argument, so what it gathers lives in
// globals. The lock is needed because the tests poll the list while a download is still adding to
// it.
std::mutex g_mutex;
std::vector<SRecord> g_records;

void Collect(const RV_DOWNLOAD_RECORD* r)
{
    std::lock_guard lock(g_mutex);
    // The error code is read inside the callback, while it still belongs to this record. Progress
    // records get 0, so a download that succeeds ends with code 0 too.
    DWORD code = r->type == RV_RECORD_PROGRESS ? 0 : Rv_GetErrorCode();
    g_records.push_back({r->type, r->percent, r->total, r->current, r->title, r->author, r->text3, r->text4, code});
}

// Returns a copy, so the caller can walk it without the lock while more records come in.
std::vector<SRecord> Records()
{
    std::lock_guard lock(g_mutex);
    return g_records;
}

// A percent of 100 is not enough: with three books, 100 percent of book 1 (current 1, total 3) is
// progress, and only 100 percent of book 3 ends the download. A record of another type is final
// whatever its numbers.
bool IsFinal(const SRecord& r) { return r.type != RV_RECORD_PROGRESS || (r.percent == 100 && r.current == r.total); }

class StoreClientTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        {
            // The list is global and outlives each test, so the records of the test before have to
            // go first.
            std::lock_guard lock(g_mutex);
            g_records.clear();
        }
        m_client.SetCBDownload(&Collect);
        m_previous = SetStoreClient(&m_client);
    }
    void TearDown() override
    {
        // Fin comes before the base class puts the settings folders and XDG_DATA_HOME back, so the
        // client is finished with while the settings it ran with still hold.
        m_client.Fin();
        SetStoreClient(m_previous);
        StoreTest::TearDown();
    }

    // Runs a download to its end; the records it gave.
    std::vector<SRecord> Run(const std::string& ticket)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(m_client.ContentDownload(ticket.c_str(), m_downloads.c_str(), m_downloads.c_str()));
        EXPECT_TRUE(WaitFor([] {
            auto records = Records();
            return !records.empty() && IsFinal(records.back());
        }));
        // The records are copied again after Fin rather than taken from the wait, so one that
        // followed the final record would be in the result and upset the count of finals.
        // EndsEachFailureWithOneRecordOfItsTypeAndCode calls Run repeatedly, so the client must be
        // able to start again after Fin.
        m_client.Fin();
        return Records();
    }

    // Declared in the derived fixture, so it is destroyed before the server and the test folder of
    // StoreTest, which it works with.
    CStoreClient m_client{SUrlDownloadLimits{15000, 0, 1ull << 30, 500}};
    IStoreClient* m_previous = nullptr;
};

TEST_F(StoreClientTest, FetchesEveryBookOfATicketWithItsProgress)
{
    // ServeBook sends pieces of 65536 bytes, so 700000 bytes take 11 pieces and leave room for
    // percents between 0 and 100, while the 10 bytes of the second book fit in one.
    ServeBook("one.kvx", 700000);
    ServeBook("two.kvx", 10);
    ServeBook("three.kvx", 300000);
    std::vector<SRecord> records = Run(Ticket("three.dlkbt", {"one.kvx", "two.kvx", "three.kvx"}));

    ASSERT_FALSE(records.empty());
    int finals = 0;
    WORD lastCurrent = 0;
    WORD lastPercent = 0;
    for (const SRecord& r : records) {
        EXPECT_EQ(RV_RECORD_PROGRESS, r.type);
        EXPECT_EQ(3, r.total);
        ASSERT_GE(r.current, lastCurrent);
        // Books count from 1 and lastCurrent starts at 0, so the first record of each book skips
        // this check. That lets the percent fall from 100 back to 0 between books, while within
        // one book it has to rise strictly.
        if (r.current == lastCurrent) {
            EXPECT_GT(r.percent, lastPercent) << "a record only when the percent changes";
        }
        lastCurrent = r.current;
        lastPercent = r.percent;
        finals += IsFinal(r) ? 1 : 0;
    }
    EXPECT_EQ(1, finals);
    EXPECT_EQ("three.kvx", records.back().fileName);
    EXPECT_EQ("Title of three.kvx", records.back().title);
    EXPECT_EQ("Author of three.kvx", records.back().author);
    // The ticket holds the relative address books/three.kvx; the record carries it joined to the
    // store address from the settings.
    EXPECT_EQ(m_server.Url("/store/books/three.kvx"), records.back().url);
    // Each book starts at 0 and ends at 100; the big one shows steps between.
    EXPECT_EQ(0, records.front().percent);
    int middle = 0;
    for (const SRecord& r : records)
        middle += r.current == 1 && r.percent > 0 && r.percent < 100 ? 1 : 0;
    EXPECT_GT(middle, 0);

    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two bodies of 700000 bytes, as
    // EXPECT_EQ would.
    EXPECT_TRUE(ReadFile(Download("one.kvx")) == CLocalHttpServer::PatternBody(700000));
    EXPECT_TRUE(ReadFile(Download("two.kvx")) == CLocalHttpServer::PatternBody(10));
    EXPECT_TRUE(ReadFile(Download("three.kvx")) == CLocalHttpServer::PatternBody(300000));
    for (const char* name : {"one.kvx.part", "two.kvx.part", "three.kvx.part"})
        EXPECT_FALSE(Exists(Download(name)));
}

TEST_F(StoreClientTest, ABookWithoutAnnouncedLengthStaysAtZeroUntilItsEnd)
{
    SHttpReply reply;
    reply.bodyBytes = 500000;
    reply.announceLength = false;
    m_server.Serve("/store/books/a.kvx", reply);
    std::vector<SRecord> records = Run(Ticket("a.dlkbt", {"a.kvx"}));
    // Without a length there is no percent to work out along the way. As a record comes only when
    // the percent changes, 500000 bytes give just two: 0 at the start and 100 at the end.
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(0, records[0].percent);
    EXPECT_EQ(100, records[1].percent);
    EXPECT_EQ(500000u, ReadFile(Download("a.kvx")).size());
}

// Every way a download ends: one final record of its type with its code, the books finished
// before it kept, and no part file left.
TEST_F(StoreClientTest, EndsEachFailureWithOneRecordOfItsTypeAndCode)
{
    ServeBook("good.kvx", 1000);
    SHttpReply refused;
    refused.status = 404;
    m_server.Serve("/store/books/missing.kvx", refused);
    SHttpReply failing;
    failing.status = 500;
    m_server.Serve("/store/books/failing.kvx", failing);
    SHttpReply shortBody;
    shortBody.bodyBytes = 1000;
    // Announces 5000 bytes but sends 1000, so the connection ends with 4000 still owed.
    shortBody.announcedLength = 5000;
    m_server.Serve("/store/books/short.kvx", shortBody);
    SHttpReply stalls;
    stalls.bodyBytes = 100000;
    stalls.stallAfter = 2000;
    m_server.Serve("/store/books/stalls.kvx", stalls);

    std::vector<STicketBook> closed{{"x.kvx", "x.kvx", "T", "A"}};
    struct Case {
        const char* what;
        // A function rather than a string, so each ticket is written just before its own run. Five
        // cases write the same t.dlkbt; if all were written while the table is built, each would
        // find the text of the last.
        std::function<std::string()> ticket;
        BYTE type;
        DWORD code;
        const char* leftOver;
    };
    const Case cases[] = {
        {"refused with 404",
         [&] {
             return Ticket("t.dlkbt", {"good.kvx", "missing.kvx"});
         },
         RV_RECORD_NETWORK, 404, "missing.kvx"},
        {"refused with 500", [&] { return Ticket("t.dlkbt", {"failing.kvx"}); }, RV_RECORD_NETWORK, 500, "failing.kvx"},
        {"body short of its length", [&] { return Ticket("t.dlkbt", {"short.kvx"}); }, RV_RECORD_NETWORK,
         ERROR_INTERNET_CONNECTION_ABORTED, "short.kvx"},
        {"stalled",
         [&] {
             return Ticket("t.dlkbt", {"good.kvx", "stalls.kvx"});
         },
         RV_RECORD_NETWORK, ERROR_INTERNET_TIMEOUT, "stalls.kvx"},
        {"malformed ticket",
         [&] {
             // The fields have the usual number and order; the address is what differs, climbing
             // out with ../ where Ticket gives books/NAME.
             return WriteTicket("t.dlkbt", TicketText({{"../x", "x.kvx", "T", "A"}}));
         },
         RV_RECORD_FAILED, ERROR_INVALID_DATA, "x.kvx"},
        {"ticket gone", [&] { return m_folder.File("tickets/gone.dlkbt"); }, RV_RECORD_FAILED, ERROR_FILE_NOT_FOUND,
         "x.kvx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Run waits until the last record is final, so one left from the case before would end
            // the wait at once.
            std::lock_guard lock(g_mutex);
            g_records.clear();
        }
        std::vector<SRecord> records = Run(c.ticket());
        ASSERT_FALSE(records.empty());
        int finals = 0;
        for (const SRecord& r : records)
            finals += IsFinal(r) ? 1 : 0;
        EXPECT_EQ(1, finals);
        EXPECT_EQ(c.type, records.back().type);
        EXPECT_EQ(c.code, records.back().code);
        EXPECT_FALSE(Exists(Download(std::string(c.leftOver) + ".part")));
        // leftOver names the book that failed: neither its part file nor a file under its final
        // name may remain.
        EXPECT_FALSE(Exists(Download(c.leftOver)));
    }
    EXPECT_TRUE(Exists(Download("good.kvx")));

    // No connection at all.
    SetMachineString("StoreUrl", "http://127.0.0.1:1/store/");
    {
        std::lock_guard lock(g_mutex);
        g_records.clear();
    }
    std::vector<SRecord> records = Run(Ticket("t.dlkbt", {"good.kvx"}));
    // Exactly one record: a connection that cannot be made gives no progress record first, not
    // even one at 0 percent.
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(RV_RECORD_NETWORK, records.back().type);
    EXPECT_EQ(ERROR_INTERNET_CANNOT_CONNECT, records.back().code);

    // No store address.
    SetMachineString("StoreUrl", "");
    {
        std::lock_guard lock(g_mutex);
        g_records.clear();
    }
    records = Run(Ticket("t.dlkbt", {"good.kvx"}));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(RV_RECORD_NO_STORE, records.back().type);
    EXPECT_EQ(0u, records.back().code);
}

TEST_F(StoreClientTest, DiskFullWhileWritingEndsWithItsOwnRecord)
{
    ServeBook("big.kvx", 900000);
    int writes = 0;
    // The lambda refers to the local writes, so m_client must not be downloading once this test
    // body returns.
    m_client.SetFileWriter([&](HANDLE file, const void* data, DWORD size, DWORD* written) {
        // The first two writes reach the disk and the third fails, so there is a part file with
        // data in it to clean up. The five arguments select the platform's WriteFile over the
        // two-argument helper in storetest.
        if (++writes < 3)
            return WriteFile(file, data, size, written, nullptr);
        *written = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    });
    std::vector<SRecord> records = Run(Ticket("t.dlkbt", {"big.kvx"}));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(RV_RECORD_DISK_FULL, records.back().type);
    EXPECT_EQ(112u, records.back().code);
    EXPECT_FALSE(Exists(Download("big.kvx.part")));
    EXPECT_FALSE(Exists(Download("big.kvx")));
}

// A cancel at any moment, before the first byte too, ends the download with one record of its
// own; the book that was under way leaves nothing.
TEST_F(StoreClientTest, CancelEndsAWaitingDownloadAtOnce)
{
    SHttpReply silent;
    silent.stallBeforeHeaders = true;
    m_server.Serve("/store/books/silent.kvx", silent);
    // 1000000 bytes in pieces of 4096 make 245 pieces; with 20 ms between them the book needs
    // nearly 5 seconds, so it is still under way when the cancel comes after 200 ms.
    ServeBook("slow.kvx", 1000000, 20);
    CStoreClient patient(SUrlDownloadLimits{15000, 0, 1ull << 30, 60000});
    patient.SetCBDownload(&Collect);
    SetStoreClient(&patient);

    for (const char* book : {"silent.kvx", "slow.kvx"}) {
        SCOPED_TRACE(book);
        {
            std::lock_guard lock(g_mutex);
            g_records.clear();
        }
        std::string ticket = Ticket("t.dlkbt", {book});
        ASSERT_TRUE(patient.ContentDownload(ticket.c_str(), m_downloads.c_str(), m_downloads.c_str()));
        EXPECT_FALSE(patient.ContentDownload(ticket.c_str(), m_downloads.c_str(), m_downloads.c_str()))
            << "one download at a time";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto started = std::chrono::steady_clock::now();
        patient.CancelDownload();
        ASSERT_TRUE(WaitFor([] {
            auto records = Records();
            return !records.empty() && IsFinal(records.back());
        }));
        // Tighter than WaitFor's 20 seconds, and shorter than slow.kvx would take if it simply ran
        // on to its end.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        patient.Fin();
        std::vector<SRecord> records = Records();
        EXPECT_EQ(RV_RECORD_CANCELLED, records.back().type);
        EXPECT_EQ(0u, records.back().code);
        EXPECT_FALSE(Exists(Download(std::string(book) + ".part")));
        EXPECT_FALSE(Exists(Download(book)));
    }
    // patient is destroyed when this body ends, so m_client has to be the installed client again
    // before that.
    SetStoreClient(&m_client);
}

// The callback that has been cancelled is never called again, however far the download still
// has to go, and a cancel while records stream in waits for the one being delivered.
TEST_F(StoreClientTest, NoCallbackAfterItIsCancelled)
{
    ServeBook("slow.kvx", 400000, 1);
    std::string ticket = Ticket("t.dlkbt", {"slow.kvx"});
    ASSERT_TRUE(m_client.ContentDownload(ticket.c_str(), m_downloads.c_str(), m_downloads.c_str()));
    ASSERT_TRUE(WaitFor([] { return Records().size() >= 3; }));
    m_client.CancelCBDownload();
    // Counted only after the cancel has returned. A record still being delivered at that point
    // would raise the count later and fail the comparison below.
    size_t seen = Records().size();
    // With no more records to watch, the book under its final name is the sign of the end. It also
    // shows that cancelling the callback does not cancel the download.
    ASSERT_TRUE(WaitFor([&] { return Exists(Download("slow.kvx")); }));
    m_client.Fin();
    EXPECT_EQ(seen, Records().size());
}

TEST_F(StoreClientTest, ProbeAnswersWhetherTheStoreCanBeReached)
{
    m_server.Serve("/store/", SHttpReply{});
    EXPECT_TRUE(m_client.HttpStatus());
    SHttpReply refused;
    refused.status = 500;
    // Serving the same path again replaces the earlier reply. A server that answers with 500
    // counts as not reached, just like a missing address.
    m_server.Serve("/store/", refused);
    EXPECT_FALSE(m_client.HttpStatus());
    SetMachineString("StoreUrl", "");
    EXPECT_FALSE(m_client.HttpStatus());
}

} // namespace
