/*
 * Pins down a copy-on-write string whose copies share one counted block. The tests look past the
 * text at the block behind GetData: its address tells whether two strings share or a block was
 * reused, nRefs tells how many hold it, and nAllocLength shows how capacity grows. Empty strings
 * start on one common representation, while a write to a shared string must first move the writer
 * to a block of its own. The last tests carry the same rules into threads, lists and map keys.
 */
#include "bookfile/StringX.h"

#include "platform/Collections.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef CStringX<CStringXTraitsW> String;

// Built from the stored length, not up to the terminator, so a wrong nDataLength shows up as a
// wrong text.
std::u16string Text(const String& s) { return std::u16string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// Compares addresses, not lengths: a private block of length 0 is empty too, but is not this
// representation.
bool IsEmptyRep(const String& s) { return s.GetData() == String::EmptyData(); }

// The block's invariants: the length fits the capacity and the text is terminated.
void ExpectWellFormed(const String& s)
{
    // The length is asserted first because it is the index of the terminator read next; a bad
    // length leaves this helper before that read.
    const CStringXData* data = s.GetData();
    ASSERT_LE(data->nDataLength, data->nAllocLength);
    EXPECT_EQ(s.GetString()[data->nDataLength], u'\0');
}

} // namespace

TEST(StringX, EmptyTextsShareTheEmptyRepresentation)
{
    const char16_t buffer[] = u"abc";
    std::vector<String> strings;
    strings.emplace_back();
    strings.emplace_back(nullptr);
    strings.emplace_back(u"");
    // A valid pointer with length 0 must end up like null and "", without a block being allocated.
    strings.emplace_back(buffer, 0);

    String copied(strings[0]);
    String assigned(u"x");
    assigned.Empty();
    String fromEmpty;
    fromEmpty = strings[1];
    String fromNull;
    fromNull = static_cast<const char16_t*>(nullptr);
    String fromEmptyText;
    fromEmptyText = u"";
    strings.push_back(copied);
    strings.push_back(fromEmpty);
    strings.push_back(fromNull);
    strings.push_back(fromEmptyText);

    for (const String& s : strings) {
        EXPECT_TRUE(IsEmptyRep(s));
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(s.GetString()[0], u'\0');
    }
    EXPECT_FALSE(IsEmptyRep(assigned)) << "an unshared block is kept when emptied";
    const CStringXData* empty = String::EmptyData();
    // Still -1 although the strings above share it: the empty representation is not counted, so
    // copying and dropping it must leave the number alone.
    EXPECT_EQ(empty->nRefs, -1);
    EXPECT_EQ(empty->nDataLength, 0);
    EXPECT_EQ(empty->nAllocLength, 0);
}

TEST(StringX, BlocksAreRoundedTo64ByteSteps)
{
    // Capacities are 25 plus a multiple of 32 units, 32 units being 64 bytes. Length 25 just fits
    // the first block; 26 needs 25 + 32 = 57, and 58 needs 89.
    struct Case {
        int length, capacity;
    } cases[] = {{1, 25}, {25, 25}, {26, 57}, {57, 57}, {58, 89}, {121, 121}, {122, 153}};
    std::u16string source(200, u'q');
    for (const Case& c : cases) {
        String s(source.data(), c.length);
        EXPECT_EQ(s.GetData()->nAllocLength, c.capacity) << c.length;
        EXPECT_EQ(s.GetData()->nRefs, 1);
        ExpectWellFormed(s);

        // AllocBuffer returns the rounded capacity but sets the length to what was asked for,
        // before the caller has written a unit.
        String allocated;
        EXPECT_EQ(allocated.AllocBuffer(c.length), c.capacity) << c.length;
        EXPECT_EQ(allocated.GetLength(), c.length);
        ExpectWellFormed(allocated);
    }
}

TEST(StringX, AppendingKeepsTheBlockUntilItsCapacityIsUsed)
{
    String s(u"a");
    const CStringXData* first = s.GetData();
    EXPECT_EQ(first->nAllocLength, 25);
    // 1 + 24 = 25 units fill the block exactly, so the address must not change until the next
    // unit.
    for (int i = 0; i < 24; ++i)
        s += u'b';
    EXPECT_EQ(s.GetData(), first);
    EXPECT_EQ(s.GetLength(), 25);

    s += u"c";
    EXPECT_NE(s.GetData(), first);
    EXPECT_EQ(s.GetData()->nAllocLength, 57);
    EXPECT_EQ(Text(s), u"a" + std::u16string(24, u'b') + u"c");
    ExpectWellFormed(s);
}

TEST(StringX, AppendFormsAddTheirUnits)
{
    String s;
    // Appending nothing, in each of its three forms, must not allocate or write to the common
    // empty block.
    s += static_cast<const char16_t*>(nullptr);
    s += u"";
    s += String();
    EXPECT_TRUE(IsEmptyRep(s));

    s += u'x';
    EXPECT_EQ(s.GetData()->nAllocLength, 25) << "an empty string grows into a block for one unit";
    s += u"yz";
    s += String(u"\u3042\u3044");
    EXPECT_EQ(Text(s), u"xyz\u3042\u3044");
    ExpectWellFormed(s);
}

TEST(StringX, AssignmentSharesOneBlock)
{
    String a(u"shared");
    String b;
    b = a;
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData()->nRefs, 2);
    String c(b);
    EXPECT_EQ(c.GetData(), a.GetData());
    EXPECT_EQ(a.GetData()->nRefs, 3);

    // Self-assignment must leave the count alone: dropping the old share before taking the new one
    // could free a block held once.
    b = b;
    EXPECT_EQ(a.GetData()->nRefs, 3);
    c = u"other";
    EXPECT_EQ(a.GetData()->nRefs, 2);
    EXPECT_EQ(c.GetData()->nRefs, 1);
}

TEST(StringX, WritingASharedStringCopiesItFirst)
{
    // Each write acts on a copy that shares its block with the original, so a method that forgets
    // to detach changes both texts.
    struct Case {
        const char* name;
        std::function<void(String&)> write;
        std::u16string expected;
    } cases[] = {
        {"append text", [](String& s) { s += u"!"; }, u"  text  !"},
        {"append unit", [](String& s) { s += u'!'; }, u"  text  !"},
        {"append string", [](String& s) { s += String(u"!"); }, u"  text  !"},
        {"assign text", [](String& s) { s = u"new"; }, u"new"},
        {"trim", [](String& s) { s.Trim(); }, u"text"},
        {"format", [](String& s) { s.Format(u"%d", 42); }, u"42"},
        {"empty", [](String& s) { s.Empty(); }, u""},
        {"buffer",
         [](String& s) {
             // Even a request for 0 units must detach, since the caller writes through the
             // returned pointer.
             s.GetBuffer(0)[0] = u'#';
             s.ReleaseBuffer();
         },
         u"# text  "},
        {"release buffer", [](String& s) { s.ReleaseBuffer(3); }, u"  t"},
    };
    for (const Case& c : cases) {
        String original(u"  text  ");
        String copy(original);
        c.write(copy);
        EXPECT_EQ(Text(copy), c.expected) << c.name;
        EXPECT_EQ(Text(original), u"  text  ") << c.name;
        // Back to 1 means the writer gave up its share exactly once; 2 would be a leak, 0 a block
        // freed too early.
        EXPECT_EQ(original.GetData()->nRefs, 1) << c.name;
        EXPECT_NE(copy.GetData(), original.GetData()) << c.name;
        ExpectWellFormed(copy);
    }
}

TEST(StringX, EmptyOfASharedStringLeavesTheOtherSharer)
{
    String a(u"memo");
    String b(a);
    // Emptying a shared string only drops its share and moves to the common representation; the
    // unshared case further down keeps its block and sets the length to 0.
    b.Empty();
    EXPECT_TRUE(IsEmptyRep(b));
    EXPECT_EQ(Text(a), u"memo");
    EXPECT_EQ(a.GetData()->nRefs, 1);

    const CStringXData* block = a.GetData();
    a.Empty();
    EXPECT_EQ(a.GetData(), block) << "an unshared block is kept";
    EXPECT_EQ(a.GetLength(), 0);
    ExpectWellFormed(a);
}

TEST(StringX, AssigningTextReusesALargeEnoughPrivateBlock)
{
    // 30 units take a block of 57, which leaves room for "short" but not for the 60 units assigned
    // at the end.
    String s(std::u16string(30, u'a').c_str());
    const CStringXData* block = s.GetData();
    s = u"short";
    EXPECT_EQ(s.GetData(), block);
    EXPECT_EQ(Text(s), u"short");

    s = String();
    EXPECT_EQ(s.GetData(), block) << "copying an empty string into a private block keeps the block";
    EXPECT_EQ(s.GetLength(), 0);

    s = std::u16string(60, u'b').c_str();
    EXPECT_NE(s.GetData(), block);
    EXPECT_EQ(s.GetData()->nAllocLength, 89);
    ExpectWellFormed(s);
}

TEST(StringX, OwnTextCanBeAppendedAndAssigned)
{
    String s(u"0123456789012345678901234"); // 25 units: the block is full
    // The source lies in the block being outgrown: 25 + 25 = 50 units need a new one, so the old
    // block must live until its text is copied.
    s += s.GetString();
    EXPECT_EQ(Text(s), u"01234567890123456789012340123456789012345678901234");

    String t(u"abcdefghijklmnopqrstuvwxy");
    t += t;
    EXPECT_EQ(Text(t), u"abcdefghijklmnopqrstuvwxyabcdefghijklmnopqrstuvwxy");

    String u(u"abcdef");
    // Source and target overlap in one block, two units apart, so the copy must cope with overlap.
    u = u.GetString() + 2;
    EXPECT_EQ(Text(u), u"cdef");

    String shared(u"abcdef");
    String sharer(shared);
    // Here the source is in a block that another string holds too; the result needs its own block
    // and the sharer keeps the full text.
    shared = shared.GetString() + 1;
    EXPECT_EQ(Text(shared), u"bcdef");
    EXPECT_EQ(Text(sharer), u"abcdef");
}

TEST(StringX, TrimRemovesWhiteSpaceAtBothEnds)
{
    // White space goes beyond ASCII: the ideographic space U+3000 and the no-break space U+00A0
    // are trimmed too, while spaces inside the text stay.
    struct Case {
        std::u16string input, expected;
    } cases[] = {
        {u"  title  ", u"title"},
        {u"\t\r\nab c\u3000", u"ab c"},
        {u"\u00A0x", u"x"},
        {u"inner  space", u"inner  space"},
        {u"x", u"x"},
    };
    for (const Case& c : cases) {
        String s(c.input.c_str());
        s.Trim();
        EXPECT_EQ(Text(s), c.expected);
        ExpectWellFormed(s);
    }
}

TEST(StringX, TrimOfOnlyWhiteSpaceGivesAnEmptyPrivateBlock)
{
    String s(u" \t\u3000 ");
    // Trimming everything away ends in a private block of length 0, unlike Empty on a shared
    // string, which returns to the common representation.
    s.Trim();
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetString()[0], u'\0');
    EXPECT_FALSE(IsEmptyRep(s));
    EXPECT_EQ(s.GetData()->nRefs, 1);

    String original(u"   ");
    String shared(original);
    shared.Trim();
    EXPECT_EQ(shared.GetLength(), 0);
    EXPECT_FALSE(IsEmptyRep(shared));
    EXPECT_EQ(shared.GetData()->nRefs, 1);
    EXPECT_EQ(Text(original), u"   ");

    String empty;
    empty.Trim();
    EXPECT_TRUE(IsEmptyRep(empty));
}

TEST(StringX, FormatGrowsTheBlockIn32UnitSteps)
{
    // The result's length decides the block: 100 units need 25 + 3 * 32 = 121, and 300 need 25 + 9
    // * 32 = 313.
    struct Case {
        int resultLength, capacity;
    } cases[] = {{5, 25}, {25, 25}, {26, 57}, {100, 121}, {300, 313}};
    for (const Case& c : cases) {
        std::u16string arg(static_cast<size_t>(c.resultLength), u'z');
        String s;
        s.Format(u"%s", arg.c_str());
        EXPECT_EQ(Text(s), arg);
        EXPECT_EQ(s.GetData()->nAllocLength, c.capacity) << c.resultLength;
        ExpectWellFormed(s);
    }
}

TEST(StringX, FormatReusesAnUnsharedBlock)
{
    String s(std::u16string(100, u'a').c_str());
    const CStringXData* block = s.GetData();
    // %s takes UTF-16 text and %hs a narrow string. The 9 units of the result fit the block of
    // 121, so it is written in place.
    s.Format(u"%d-%s-%hs", -7, u"\u672C", "utf8");
    EXPECT_EQ(s.GetData(), block);
    EXPECT_EQ(Text(s), u"-7-\u672C-utf8");
    ExpectWellFormed(s);
}

TEST(StringX, FormatTakesStringsAsTheirTexts)
{
    String name(u"\u30DA\u30FC\u30B8");
    String s;
    // String objects are passed for %s without a cast; the empty one at the end adds nothing.
    s.Format(u"%s %d/%d %c%s", name, 3, 120, u'[', String());
    EXPECT_EQ(Text(s), u"\u30DA\u30FC\u30B8 3/120 [");
    s.Format(u"plain");
    EXPECT_EQ(Text(s), u"plain");
}

TEST(StringX, ReleaseBufferSetsTheLength)
{
    String s;
    char16_t* buffer = s.GetBuffer(10);
    ASSERT_GE(s.GetData()->nAllocLength, 10);
    buffer[0] = u'a';
    buffer[1] = u'b';
    buffer[2] = u'c';
    buffer[3] = u'\0';
    // Lies behind the terminator: -1 measures up to the first zero unit, giving 3 and leaving this
    // one out.
    buffer[4] = u'd';
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(Text(s), u"abc");

    // Overwrites the terminator at index 3, so ReleaseBuffer(4) must write a new one at index 4.
    s.GetBuffer(5)[3] = u'd';
    s.ReleaseBuffer(4);
    EXPECT_EQ(Text(s), u"abcd");
    ExpectWellFormed(s);

    s.ReleaseBuffer(1000);
    EXPECT_EQ(s.GetLength(), s.GetData()->nAllocLength) << "the length never passes the capacity";
    ExpectWellFormed(s);
}

TEST(StringX, GetBufferKeepsTheTextAndGivesTheCapacityAskedFor)
{
    String s(u"keep");
    char16_t* buffer = s.GetBuffer(40);
    EXPECT_EQ(s.GetData()->nAllocLength, 57);
    EXPECT_EQ(std::u16string(buffer), u"keep");
    EXPECT_EQ(s.GetLength(), 4);
}

TEST(StringX, ImpossibleLengthsThrowAMemoryExceptionAndKeepTheText)
{
    String s(u"kept");
    const char16_t* text = s.GetString();
    // Twice either length, its size in bytes, exceeds an int. The throw must come before any
    // copying, as the source has only four units.
    for (int length : {INT_MAX, INT_MAX - 60}) {
        // The exception is thrown as a pointer, so a handler for a CMemoryException reference
        // would not catch it.
        EXPECT_THROW(s.GetBuffer(length), CMemoryException*);
        EXPECT_THROW(String(text, length), CMemoryException*);
    }
    EXPECT_EQ(Text(s), u"kept");
}

TEST(StringX, AllocBufferReplacesTheText)
{
    String s(u"old");
    String sharer(s);
    // The old text is not needed, so the string leaves the shared block for a new one; only its
    // length is checked here.
    EXPECT_EQ(s.AllocBuffer(3), 25);
    EXPECT_EQ(s.GetData()->nRefs, 1);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(Text(sharer), u"old");
    EXPECT_EQ(sharer.GetData()->nRefs, 1);

    // Zero units lead back to the common representation even from a private block, which Empty
    // would have kept.
    EXPECT_EQ(s.AllocBuffer(0), 0);
    EXPECT_TRUE(IsEmptyRep(s));
}

TEST(StringX, ComparesTheTerminatedTexts)
{
    String a(u"abc");
    EXPECT_TRUE(a == u"abc");
    EXPECT_TRUE(a == String(u"abc"));
    EXPECT_FALSE(a == u"abd");
    EXPECT_LT(a.Compare(u"abd"), 0);
    EXPECT_GT(a.Compare(u"ab"), 0);
    // A null pointer compares as an empty text.
    EXPECT_TRUE(String() == static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(a[1], u'b');
    EXPECT_EQ(a.GetAt(2), u'c');
}

TEST(StringX, CopiesOnSeveralThreadsKeepTheCountRight)
{
    String source(u"shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&source] {
            for (int i = 0; i < 2000; ++i) {
                // The threads change one count at the same time through copying, detaching and
                // destruction, but leave the source itself alone. A count that is not atomic would
                // lose steps and end at a value other than 1.
                std::vector<String> copies(4, source);
                String assigned;
                assigned = copies[1];
                copies[2] += u'!';
                copies[3].Empty();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(source.GetData()->nRefs, 1);
    EXPECT_EQ(Text(source), u"shared between threads");
}

TEST(StringX, ListNodesShareTheirTexts)
{
    CList<String, String&> list;
    String title(u"title");
    list.AddTail(title);
    list.AddHead(title);
    // One share for title and one for each of the two nodes.
    EXPECT_EQ(title.GetData()->nRefs, 3);
    EXPECT_EQ(list.GetHead().GetData(), title.GetData());

    // Writing through the reference detaches the tail's node alone; the head goes on sharing with
    // title until RemoveAll.
    list.GetTail() += u'!';
    EXPECT_EQ(Text(title), u"title");
    EXPECT_EQ(Text(list.GetTail()), u"title!");
    list.RemoveAll();
    EXPECT_EQ(title.GetData()->nRefs, 1);
}

TEST(StringX, MapKeysHashAndCompareByText)
{
    CMap<String, const String&, int, int> cache;
    cache.SetAt(String(u"IPAMincho"), 1);
    cache.SetAt(String(u"IPAGothic"), 2);
    int value = 0;
    // Put together in its own block, so the lookup can only succeed by text, not by a shared
    // address.
    String probe(u"IPA");
    probe += u"Gothic";
    EXPECT_TRUE(cache.Lookup(probe, value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(cache.Lookup(String(u"ipagothic"), value));
    // The hash multiplies by 33 and adds the next unit: 97 * 33 + 98 = 3299.
    EXPECT_EQ(HashKey<const String&>(String(u"ab")), static_cast<UINT>(u'a' * 33 + u'b'));
}
