/*
 * Exercises the list, array and map templates and their pointer versions through insertion,
 * removal, growth and lookup. Lists and maps are walked with a POSITION that the fetching call
 * itself moves on and that becomes null at the end, so the loops have no step of their own. Two
 * helpers turn a list into a vector, one from each end, to show that both directions of linking
 * agree. Other tests count living elements or shared owners to see that storage reuse makes and
 * ends elements correctly.
 */
#include "platform/Collections.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// GetNext returns the current element and moves pos on, so pos must be tested before each call; an
// empty list gives an empty vector.
template <class TYPE, class ARG_TYPE>
std::vector<TYPE> Forward(const CList<TYPE, ARG_TYPE>& list)
{
    std::vector<TYPE> items;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        items.push_back(list.GetNext(pos));
    return items;
}

// Walks from the tail but puts each element in front, so the result has head-to-tail order and can
// be compared directly with Forward. A broken backward link shows up as a difference.
template <class TYPE, class ARG_TYPE>
std::vector<TYPE> Backward(const CList<TYPE, ARG_TYPE>& list)
{
    std::vector<TYPE> items;
    for (POSITION pos = list.GetTailPosition(); pos;)
        items.insert(items.begin(), list.GetPrev(pos));
    return items;
}

typedef std::vector<int> Ints;

} // namespace

TEST(CList, KeepsOrderThroughInsertsAndRemovals)
{
    CList<int, int> list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(1);
    POSITION two = list.AddTail(2);
    list.AddTail(3);
    list.AddHead(0);
    list.InsertBefore(two, 9);
    list.InsertAfter(list.GetTailPosition(), 4);
    // A null position means the end of the list on that side: before null becomes the new head,
    // after null the new tail.
    list.InsertBefore(nullptr, -1);
    list.InsertAfter(nullptr, 5);
    EXPECT_EQ(Forward(list), (Ints{-1, 0, 1, 9, 2, 3, 4, 5}));
    EXPECT_EQ(Backward(list), Forward(list));
    EXPECT_EQ(list.GetCount(), 8);

    // The position taken when 2 was added still names that node, although neighbours have been
    // inserted around it since.
    list.RemoveAt(two);
    EXPECT_EQ(list.RemoveHead(), -1);
    EXPECT_EQ(list.RemoveTail(), 5);
    EXPECT_EQ(list.GetHead(), 0);
    EXPECT_EQ(list.GetTail(), 4);
    EXPECT_EQ(Forward(list), (Ints{0, 1, 9, 3, 4}));
    EXPECT_EQ(Backward(list), Forward(list));

    list.RemoveAll();
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(CList, PositionStaysValidWhileItsNodeLives)
{
    // The test adds 101 elements, more than two blocks of 40 can hold, so the kept position has to
    // survive further blocks being added.
    CList<int> list(40);
    POSITION kept = list.AddTail(7);
    for (int i = 0; i < 50; ++i) {
        list.AddHead(i);
        list.AddTail(i);
    }
    list.RemoveHead();
    list.RemoveTail();
    list.SetAt(kept, 8);
    EXPECT_EQ(list.GetAt(kept), 8);
    // Fifty elements went in front of the kept one and one was removed, which leaves it at index
    // 49.
    EXPECT_EQ(list.FindIndex(49), kept);

    POSITION walk = kept;
    list.GetNext(walk);
    // The first value added at the tail after the kept node was 0, so that is its direct
    // successor.
    EXPECT_EQ(list.GetAt(walk), 0);
    list.RemoveAt(walk);
    EXPECT_EQ(list.GetAt(kept), 8);
    // 1 + 100 added, less two ends and the walked node, leaves 98.
    EXPECT_EQ(list.GetCount(), 98);
}

namespace {

// An element that counts the living ones and refuses a negative value.
struct Counted {
    Counted() { ++alive; }
    Counted(const Counted& other) : value(other.value) { ++alive; }
    ~Counted() { --alive; }
    // Assignment neither makes nor ends an element, so alive stays unchanged. The refusal comes
    // before value is written, which leaves the target as it was. The copy constructor accepts
    // negative values, so a throw from the list shows that it assigns into an element already
    // made.
    Counted& operator=(const Counted& other)
    {
        if (other.value < 0)
            throw std::runtime_error("refused");
        value = other.value;
        return *this;
    }
    int value = 0;
    // Shared by all instances, including the local item in the test, which therefore counts as
    // one.
    static inline int alive = 0;
};

} // namespace

// Nodes come from blocks and are used again: elements with a life of their own are made and
// ended once each, whatever the block size, through removals, refills and a failed insert.
TEST(CList, BlocksOfNodesMakeAndEndEachElementOnce)
{
    // A block size of 0 is reported back unchanged and must still give a working list.
    for (INT_PTR blockSize : {0, 1, 3, 10}) {
        SCOPED_TRACE(blockSize);
        {
            CList<Counted> list(blockSize);
            EXPECT_EQ(list.GetBlockSize(), blockSize);
            Counted item;
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < 25; ++i) {
                    item.value = i;
                    (i % 2 ? list.AddHead(item) : list.AddTail(item));
                }
                for (int i = 0; i < 10; ++i)
                    list.RemoveHead();
                // The negative value makes the next insertion fail after its node has been
                // obtained, so the list has to undo that step.
                item.value = -1;
                EXPECT_THROW(list.AddTail(item), std::runtime_error);
                // Each round adds 25 and removes 10, giving 15, 30 and 45; the failed insertion
                // must not be counted.
                EXPECT_EQ(list.GetCount(), 15 + round * 15);
            }
            std::vector<int> values;
            for (POSITION pos = list.GetHeadPosition(); pos;)
                values.push_back(list.GetNext(pos).value);
            EXPECT_EQ(values.size(), 45u);
            // 45 elements in the list plus the local item. A leftover from one of the three failed
            // insertions would make this larger.
            EXPECT_EQ(Counted::alive, 46);
            list.RemoveAll();
            EXPECT_EQ(Counted::alive, 1);
            // The list must be usable again after RemoveAll, whatever it did with its blocks.
            item.value = 7;
            list.AddTail(item);
            EXPECT_EQ(list.GetHead().value, 7);
        }
        EXPECT_EQ(Counted::alive, 0);
    }
}

TEST(CList, FindsByValueAndByIndex)
{
    CList<int, int> list;
    for (int v : {5, 6, 5, 7})
        list.AddTail(v);
    POSITION first = list.Find(5);
    EXPECT_EQ(first, list.GetHeadPosition());
    // The search begins after the given position, otherwise it would find the first 5 again.
    POSITION second = list.Find(5, first);
    EXPECT_EQ(second, list.FindIndex(2));
    EXPECT_EQ(list.Find(5, second), nullptr);
    EXPECT_EQ(list.Find(8), nullptr);

    EXPECT_EQ(list.GetAt(list.FindIndex(3)), 7);
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
}

TEST(CList, AddsTheElementsOfAnotherList)
{
    CList<int, int> list, other;
    list.AddTail(3);
    other.AddTail(1);
    other.AddTail(2);
    // The other list goes in front as a whole and keeps its order: 1, 2 and not 2, 1.
    list.AddHead(&other);
    list.AddTail(&other);
    EXPECT_EQ(Forward(list), (Ints{1, 2, 3, 1, 2}));
    EXPECT_EQ(other.GetCount(), 2);
}

TEST(CList, DestroysItsElements)
{
    auto shared = std::make_shared<int>(1);
    {
        CList<std::shared_ptr<int>> list;
        list.AddTail(shared);
        list.AddTail(shared);
        list.RemoveHead();
        list.AddHead(shared);
        // The local pointer and two nodes. A removed node that held on to its element until reuse
        // or destruction could make this 4.
        EXPECT_EQ(shared.use_count(), 3);
    }
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(CArray, GrowsInsertsAndRemoves)
{
    CArray<int, int> array;
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.Add(10), 0);
    EXPECT_EQ(array.Add(30), 1);
    array.InsertAt(1, 20);
    // Puts two copies of 5 at the front.
    array.InsertAt(0, 5, 2);
    EXPECT_EQ(array.GetSize(), 5);
    EXPECT_EQ(array.GetUpperBound(), 4);
    EXPECT_EQ((Ints(array.GetData(), array.GetData() + array.GetSize())), (Ints{5, 5, 10, 20, 30}));

    array.RemoveAt(0, 2);
    array[0] = 11;
    array.ElementAt(1) += 1;
    array.SetAt(2, 31);
    EXPECT_EQ((Ints{array.GetAt(0), array.GetAt(1), array.GetAt(2)}), (Ints{11, 21, 31}));

    array.RemoveAt(1, 100);
    EXPECT_EQ(array.GetCount(), 1) << "a removal past the end stops at the end";
    // A start beyond the end removes nothing.
    array.RemoveAt(5);
    EXPECT_EQ(array.GetCount(), 1);
}

TEST(CArray, NewElementsAreZero)
{
    CArray<int, int> array;
    array.Add(7);
    array.SetSize(4, 16);
    EXPECT_EQ((Ints(array.GetData(), array.GetData() + 4)), (Ints{7, 0, 0, 0}));
    // Inserting at index 6 into an array of 4 first fills indexes 4 and 5 with zeros, then stores
    // the value, so the size becomes 7.
    array.InsertAt(6, 9);
    EXPECT_EQ(array.GetSize(), 7);
    EXPECT_EQ(array[4], 0);
    EXPECT_EQ(array[6], 9);
    array.SetAtGrow(8, 1);
    EXPECT_EQ(array.GetSize(), 9);
    EXPECT_EQ(array[7], 0);

    array.SetSize(2);
    EXPECT_EQ(array.GetSize(), 2);
    array.SetSize(0);
    EXPECT_TRUE(array.IsEmpty());
}

TEST(CArray, TakesItsOwnElementsBeforeGrowing)
{
    // Strings live on the heap, so reading one after the array has moved it is seen at once.
    CArray<std::string, const std::string&> array;
    array.Add(std::string(40, 'a'));
    // The argument refers to an element of the array itself. If growing freed the old storage
    // before copying from it, the new element would be read from dead memory.
    for (int i = 0; i < 6; ++i)
        array.Add(array[0]);
    array.SetAtGrow(20, array[1]);
    EXPECT_EQ(array.GetSize(), 21);
    EXPECT_EQ(array[6], std::string(40, 'a'));
    EXPECT_EQ(array[20], std::string(40, 'a'));

    CArray<std::string, const std::string&> self;
    self.Add("x");
    self.Add("y");
    // Append returns the index of the first element added, which is the old size: 2, then 4. With
    // itself as the source, the number to copy must be fixed before the array grows.
    EXPECT_EQ(self.Append(self), 2);
    EXPECT_EQ(self.Append(self), 4);
    ASSERT_EQ(self.GetSize(), 8);
    std::string joined;
    for (INT_PTR i = 0; i < self.GetSize(); ++i)
        joined += self[i];
    EXPECT_EQ(joined, "xyxyxyxy");
}

TEST(CMap, StoresLooksUpAndRemoves)
{
    CMap<DWORD, DWORD, int, int> map;
    int value = 0;
    EXPECT_FALSE(map.Lookup(1, value));
    EXPECT_FALSE(map.RemoveKey(1));

    map.SetAt(1, 100);
    map.SetAt(0x11, 110);
    map[2] = 200;
    // Setting an existing key replaces its value, so the count stays at 3.
    map.SetAt(1, 101);
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_TRUE(map.Lookup(1, value));
    EXPECT_EQ(value, 101);
    EXPECT_EQ(map[3], 0) << "operator[] adds a zero value for a new key";
    EXPECT_EQ(map.GetCount(), 4);

    EXPECT_TRUE(map.RemoveKey(0x11));
    EXPECT_FALSE(map.Lookup(0x11, value));
    EXPECT_TRUE(map.Lookup(1, value));
    EXPECT_EQ(map.GetCount(), 3);

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(CMap, WalksBucketByBucketNewestFirst)
{
    CMap<DWORD, DWORD, int, int> map;
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    // Key >> 4 picks the bucket: 0x20 -> 2, 0x10 -> 1, 0x110 -> 0, 0x120 -> 1.
    for (DWORD key : {0x20u, 0x10u, 0x110u, 0x120u})
        map[key] = static_cast<int>(key);
    std::vector<DWORD> order;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        DWORD key = 0;
        int value = 0;
        map.GetNextAssoc(pos, key, value);
        EXPECT_EQ(value, static_cast<int>(key));
        order.push_back(key);
    }
    // Keys 0x10 and 0x120 share bucket 1, and the later one comes out first. The order of
    // insertion across buckets plays no part.
    EXPECT_EQ(order, (std::vector<DWORD>{0x110, 0x120, 0x10, 0x20}));
}

TEST(CMap, HashTableSizeCanBeSetBeforeOrAfterFilling)
{
    CMap<DWORD, DWORD, DWORD, DWORD> map;
    map.InitHashTable(1000 * 121 / 100);
    EXPECT_EQ(map.GetHashTableSize(), 1210u);
    // Multiplying by 16 cancels the shift by four in the hash, so each id selects a bucket of its
    // own among the 1210.
    for (DWORD id = 0; id < 1000; ++id)
        map[id * 16] = id;
    // Shrinking a filled table must put the existing 1000 entries into the 7 new buckets, not drop
    // them.
    map.InitHashTable(7);
    EXPECT_EQ(map.GetCount(), 1000);
    std::map<DWORD, DWORD> seen;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        DWORD key = 0, value = 0;
        map.GetNextAssoc(pos, key, value);
        seen[key] = value;
    }
    // The ordinary map merges repeated keys, so 1000 distinct keys mean that the walk missed none.
    EXPECT_EQ(seen.size(), 1000u);
    for (DWORD id = 0; id < 1000; id += 37) {
        DWORD value = 0;
        ASSERT_TRUE(map.Lookup(id * 16, value));
        EXPECT_EQ(value, id);
    }
}

TEST(CMap, HashesTextsAndNumbersAsTheFrameworkDoes)
{
    EXPECT_EQ(HashKey<DWORD>(0x1234), 0x123u);
    // The hash starts at 0 and computes hash * 33 + unit for each unit: 97 * 33 + 98 = 3299.
    EXPECT_EQ(HashKey<const char16_t*>(u"ab"), static_cast<UINT>(u'a' * 33 + u'b'));
    EXPECT_EQ(HashKey<const char16_t*>(u"\uFF21"), 0xFF21u);
    // Where char is signed, this byte would otherwise widen to -29 and give a huge unsigned hash.
    EXPECT_EQ(HashKey<const char*>("\xE3"), 0xE3u) << "narrow units hash unsigned";
}

TEST(CPtrCollections, HoldPointers)
{
    int a = 1, b = 2;
    CPtrList list;
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.Find(&b), list.GetTailPosition());

    CPtrArray array;
    array.Add(&b);
    EXPECT_EQ(array[0], &b);

    CMapPtrToPtr map;
    map.SetAt(&a, &b);
    void* found = nullptr;
    EXPECT_TRUE(map.Lookup(&a, found));
    EXPECT_EQ(found, &b);
    // The address of b was stored as a value, not as a key.
    EXPECT_FALSE(map.Lookup(&b, found));
}
