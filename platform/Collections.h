// The framework's template collections: the doubly linked list CList, the growable array CArray
// and the hash map CMap, with the pointer forms CPtrList, CPtrArray and CMapPtrToPtr.
//
// A POSITION names a list node or a map association and stays valid while that element lives.
// Elements are stored by default construction followed by operator= from the argument, so a
// list of reference-counted strings shares their texts. A list takes its nodes from blocks of
// its block size, keeps a removed node's memory for its next element and gives the blocks back
// when it is emptied; a map allocates each association on its own. Running out of memory throws
// CMemoryException, as everywhere in the program.
#pragma once

#include "platform/Exception.h"
#include "platform/MemoryPoison.h"
#include "platform/Types.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

struct CPositionTag;
typedef CPositionTag* POSITION;

// The position a map walk starts from.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))

// Element equality used by CList::Find and the CMap key lookups; may be specialised per type.
template <class TYPE, class ARG_TYPE>
inline BOOL CompareElements(const TYPE* element1, const ARG_TYPE* element2)
{
    return *element1 == *element2;
}

// The hash of a map key; may be specialised per key type. Texts (anything that converts to a
// NUL-terminated UTF-16 or narrow text) hash as h = h * 33 + unit; integers and pointers hash as
// their value shifted right by 4.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key)
{
    typedef std::remove_cvref_t<ARG_KEY> Key;
    if constexpr (std::is_convertible_v<const Key&, const char16_t*> ||
                  std::is_convertible_v<const Key&, const char*>) {
        typedef std::conditional_t<std::is_convertible_v<const Key&, const char16_t*>, const char16_t*, const char*>
            Text;
        UINT hash = 0;
        for (Text text = key; text && *text; ++text)
            hash = hash * 33 +
                   static_cast<UINT>(
                       static_cast<std::make_unsigned_t<std::remove_cv_t<std::remove_pointer_t<Text>>>>(*text));
        return hash;
    } else if constexpr (std::is_pointer_v<Key>) {
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(key) >> 4);
    } else {
        return static_cast<UINT>(static_cast<uintptr_t>(key) >> 4);
    }
}

namespace CollectionMemory {

// A new node holding value, which it takes by operator=.
template <class NODE, class FIELD, class ARG>
NODE* NewNode(FIELD NODE::*field, ARG&& value)
{
    NODE* node = new (std::nothrow) NODE;
    if (!node)
        AfxThrowMemoryException();
    try {
        node->*field = std::forward<ARG>(value);
    } catch (...) {
        delete node;
        throw;
    }
    return node;
}

// Runs a growing step of a standard container with failures turned into CMemoryException.
template <class STEP>
void Grow(STEP step)
{
    try {
        step();
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

} // namespace CollectionMemory

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
public:
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonNull(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return NonNull(m_pNodeHead)->data; }
    TYPE& GetTail() { return NonNull(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return NonNull(m_pNodeTail)->data; }

    TYPE RemoveHead()
    {
        CNode* node = NonNull(m_pNodeHead);
        TYPE value = node->data;
        Unlink(node);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* node = NonNull(m_pNodeTail);
        TYPE value = node->data;
        Unlink(node);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(GetHeadPosition(), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(GetTailPosition(), newElement); }
    void AddHead(const CList* newList)
    {
        for (POSITION pos = newList->GetTailPosition(); pos;)
            AddHead(newList->GetPrevArg(pos));
    }
    void AddTail(const CList* newList)
    {
        for (POSITION pos = newList->GetHeadPosition(); pos;)
            AddTail(newList->GetNextArg(pos));
    }

    void RemoveAll()
    {
        while (m_pNodeHead)
            Unlink(m_pNodeHead);
        FreeBlocks();
    }

    POSITION GetHeadPosition() const { return ToPosition(m_pNodeHead); }
    POSITION GetTailPosition() const { return ToPosition(m_pNodeTail); }

    // The element at rPosition; rPosition moves to the next (previous) element, null past the end.
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* node = ToNode(rPosition);
        rPosition = ToPosition(node->pNext);
        return node->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* node = ToNode(rPosition);
        rPosition = ToPosition(node->pPrev);
        return node->data;
    }
    TYPE& GetNext(POSITION& rPosition) { return const_cast<TYPE&>(std::as_const(*this).GetNext(rPosition)); }
    TYPE& GetPrev(POSITION& rPosition) { return const_cast<TYPE&>(std::as_const(*this).GetPrev(rPosition)); }

    TYPE& GetAt(POSITION position) { return ToNode(position)->data; }
    const TYPE& GetAt(POSITION position) const { return ToNode(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { ToNode(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(ToNode(position)); }

    // A null position inserts at the head (InsertBefore) or at the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        CNode* next = position ? ToNode(position) : m_pNodeHead;
        CNode* node = NewNode(newElement);
        node->pNext = next;
        node->pPrev = next ? next->pPrev : nullptr;
        Link(node);
        return ToPosition(node);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* prev = position ? ToNode(position) : m_pNodeTail;
        CNode* node = NewNode(newElement);
        node->pPrev = prev;
        node->pNext = prev ? prev->pNext : nullptr;
        Link(node);
        return ToPosition(node);
    }

    // The first element equal to searchValue after startAfter (from the head when null).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* node = startAfter ? ToNode(startAfter)->pNext : m_pNodeHead;
        for (; node; node = node->pNext) {
            if (CompareElements(&node->data, &searchValue))
                return ToPosition(node);
        }
        return nullptr;
    }
    // The position of the element at a zero-based index; null when out of range.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* node = m_pNodeHead;
        while (nIndex-- > 0)
            node = node->pNext;
        return ToPosition(node);
    }

    INT_PTR GetBlockSize() const { return m_nBlockSize; }

private:
    struct CNode {
        CNode* pNext = nullptr;
        CNode* pPrev = nullptr;
        TYPE data{};
    };
    // The memory of one node: in use, or listed among the free ones. The first slot of a block
    // links the list's blocks.
    union Slot {
        Slot* pNextFree;
        alignas(CNode) unsigned char storage[sizeof(CNode)];
    };

    static POSITION ToPosition(CNode* node) { return reinterpret_cast<POSITION>(node); }
    static CNode* ToNode(POSITION position)
    {
        assert(position && position != BEFORE_START_POSITION);
        return reinterpret_cast<CNode*>(position);
    }
    static CNode* NonNull(CNode* node)
    {
        assert(node && "the list is empty");
        return node;
    }

    // ARG_TYPE may be a non-const reference; walking a const source list yields its elements
    // through it as the framework does.
    ARG_TYPE GetNextArg(POSITION& rPosition) const { return const_cast<CList*>(this)->GetNext(rPosition); }
    ARG_TYPE GetPrevArg(POSITION& rPosition) const { return const_cast<CList*>(this)->GetPrev(rPosition); }

    CNode* NewNode(ARG_TYPE newElement)
    {
        if (!m_pFree)
            AddBlock();
        Slot* slot = m_pFree;
        UnpoisonMemory(slot, sizeof(Slot));
        m_pFree = slot->pNextFree;
        CNode* node = nullptr;
        try {
            node = ::new (static_cast<void*>(slot->storage)) CNode;
            node->data = newElement;
        } catch (...) {
            if (node)
                node->~CNode();
            FreeSlot(slot);
            throw;
        }
        return node;
    }
    size_t SlotsPerBlock() const { return static_cast<size_t>(std::max<INT_PTR>(m_nBlockSize, 1)) + 1; }
    void FreeSlot(Slot* slot)
    {
        slot->pNextFree = m_pFree;
        m_pFree = slot;
        PoisonMemory(slot, sizeof(Slot));
    }
    void AddBlock()
    {
        const size_t slots = SlotsPerBlock();
        void* memory = ::operator new (sizeof(Slot) * slots, std::align_val_t{alignof(Slot)}, std::nothrow);
        if (!memory)
            AfxThrowMemoryException();
        auto* block = static_cast<Slot*>(memory);
        block[0].pNextFree = m_pBlocks;
        m_pBlocks = block;
        // Listed from the last, so that nodes are handed out in address order.
        for (size_t i = slots - 1; i >= 1; --i)
            FreeSlot(&block[i]);
    }
    void FreeBlocks()
    {
        const size_t slots = SlotsPerBlock();
        while (Slot* block = m_pBlocks) {
            m_pBlocks = block[0].pNextFree;
            UnpoisonMemory(block, sizeof(Slot) * slots);
            ::operator delete (block, std::align_val_t{alignof(Slot)});
        }
        m_pFree = nullptr;
    }

    // Puts a node whose pPrev and pNext are set into the chain.
    void Link(CNode* node)
    {
        if (node->pPrev)
            node->pPrev->pNext = node;
        else
            m_pNodeHead = node;
        if (node->pNext)
            node->pNext->pPrev = node;
        else
            m_pNodeTail = node;
        ++m_nCount;
    }

    void Unlink(CNode* node)
    {
        if (node->pPrev)
            node->pPrev->pNext = node->pNext;
        else
            m_pNodeHead = node->pNext;
        if (node->pNext)
            node->pNext->pPrev = node->pPrev;
        else
            m_pNodeTail = node->pPrev;
        --m_nCount;
        node->~CNode();
        FreeSlot(reinterpret_cast<Slot*>(node));
        if (m_nCount == 0)
            FreeBlocks();
    }

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
    Slot* m_pFree = nullptr;
    Slot* m_pBlocks = nullptr;
};

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_data.empty(); }

    // New elements are value-initialised (0 for numbers and pointers); nGrowBy is the number of
    // elements reserved ahead when the array grows (-1 keeps the current setting).
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        Resize(std::max<INT_PTR>(nNewSize, 0));
    }
    void RemoveAll() { m_data.clear(); }
    void FreeExtra() { m_data.shrink_to_fit(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Checked(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }

    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    // Stores at nIndex, growing the array to nIndex + 1 elements when needed. The value is taken
    // before the array grows: it may be one of the array's own elements.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        assert(nIndex >= 0);
        if (nIndex < GetSize()) {
            m_data[static_cast<size_t>(nIndex)] = newElement;
            return;
        }
        TYPE value{};
        value = newElement;
        Resize(nIndex + 1);
        m_data[static_cast<size_t>(nIndex)] = std::move(value);
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        INT_PTR index = GetSize();
        SetAtGrow(index, newElement);
        return index;
    }
    // src may be this array: its elements as they were are appended once.
    INT_PTR Append(const CArray& src)
    {
        INT_PTR old = GetSize();
        INT_PTR count = src.GetSize();
        Reserve(old + count);
        for (INT_PTR i = 0; i < count; ++i)
            Add(const_cast<CArray&>(src).ElementAt(i));
        return old;
    }
    void Copy(const CArray& src)
    {
        if (&src == this)
            return;
        RemoveAll();
        Append(src);
    }

    // Inserts nCount copies at nIndex; an index past the end first grows the array to it.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        assert(nIndex >= 0 && nCount >= 0);
        if (nCount <= 0)
            return;
        if (nIndex > GetSize())
            Resize(nIndex);
        TYPE value{};
        value = newElement;
        Reserve(GetSize() + nCount);
        CollectionMemory::Grow([&] { m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), value); });
    }
    // Removes up to nCount elements from nIndex; the part beyond the end is ignored.
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nIndex >= GetSize() || nCount <= 0)
            return;
        INT_PTR end = std::min(GetSize(), nIndex + nCount);
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + end);
    }

private:
    size_t Checked(INT_PTR nIndex) const
    {
        assert(nIndex >= 0 && nIndex < GetSize());
        return static_cast<size_t>(nIndex);
    }
    void Reserve(INT_PTR size)
    {
        if (static_cast<size_t>(size) > m_data.capacity()) {
            size_t step = m_nGrowBy > 0 ? static_cast<size_t>(m_nGrowBy) : std::max<size_t>(4, m_data.size() / 8);
            CollectionMemory::Grow([&] { m_data.reserve(std::max(static_cast<size_t>(size), m_data.size() + step)); });
        }
    }
    void Resize(INT_PTR size)
    {
        Reserve(size);
        CollectionMemory::Grow([&] { m_data.resize(static_cast<size_t>(size)); });
    }

    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
public:
    explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    INT_PTR GetBlockSize() const { return m_nBlockSize; }

    // Sets the number of buckets; associations already held are spread over the new table.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        hashSize = std::max<UINT>(hashSize, 1);
        std::vector<CAssoc*> table;
        if (bAllocNow || !m_table.empty())
            CollectionMemory::Grow([&] { table.assign(hashSize, nullptr); });
        table.swap(m_table);
        m_nHashTableSize = hashSize;
        for (CAssoc* chain : table) {
            while (chain) {
                CAssoc* next = chain->pNext;
                chain->nHashValue = HashKey<ARG_KEY>(chain->key) % m_nHashTableSize;
                chain->pNext = m_table[chain->nHashValue];
                m_table[chain->nHashValue] = chain;
                chain = next;
            }
        }
    }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        CAssoc* assoc = Find(key);
        if (!assoc)
            return FALSE;
        rValue = assoc->value;
        return TRUE;
    }

    // The value stored under key, a new value-initialised one when the key is new.
    VALUE& operator[](ARG_KEY key)
    {
        if (CAssoc* assoc = Find(key))
            return assoc->value;
        if (m_table.empty())
            InitHashTable(m_nHashTableSize);
        CAssoc* assoc = CollectionMemory::NewNode(&CAssoc::key, key);
        assoc->nHashValue = HashKey<ARG_KEY>(key) % m_nHashTableSize;
        assoc->pNext = m_table[assoc->nHashValue];
        m_table[assoc->nHashValue] = assoc;
        ++m_nCount;
        return assoc->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_table.empty())
            return FALSE;
        CAssoc** link = &m_table[HashKey<ARG_KEY>(key) % m_nHashTableSize];
        for (; *link; link = &(*link)->pNext) {
            if (CompareElements(&(*link)->key, &key)) {
                CAssoc* assoc = *link;
                *link = assoc->pNext;
                delete assoc;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }

    void RemoveAll()
    {
        for (CAssoc*& chain : m_table) {
            while (chain) {
                CAssoc* next = chain->pNext;
                delete chain;
                chain = next;
            }
        }
        m_table.clear();
        m_nCount = 0;
    }

    // Walk: BEFORE_START_POSITION when the map holds anything, else null.
    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    // Fills the key and value at rNextPosition and moves it on, null after the last one.
    // Associations come bucket by bucket, the newest first within a bucket.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        assert(rNextPosition);
        CAssoc* assoc =
            rNextPosition == BEFORE_START_POSITION ? FirstFrom(0) : reinterpret_cast<CAssoc*>(rNextPosition);
        assert(assoc);
        rKey = assoc->key;
        rValue = assoc->value;
        CAssoc* next = assoc->pNext ? assoc->pNext : FirstFrom(assoc->nHashValue + 1);
        rNextPosition = reinterpret_cast<POSITION>(next);
    }

private:
    struct CAssoc {
        CAssoc* pNext = nullptr;
        UINT nHashValue = 0;
        KEY key{};
        VALUE value{};
    };

    CAssoc* Find(ARG_KEY key) const
    {
        if (m_table.empty())
            return nullptr;
        for (CAssoc* assoc = m_table[HashKey<ARG_KEY>(key) % m_nHashTableSize]; assoc; assoc = assoc->pNext) {
            if (CompareElements(&assoc->key, &key))
                return assoc;
        }
        return nullptr;
    }

    CAssoc* FirstFrom(size_t bucket) const
    {
        for (; bucket < m_table.size(); ++bucket) {
            if (m_table[bucket])
                return m_table[bucket];
        }
        return nullptr;
    }

    std::vector<CAssoc*> m_table;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

typedef CList<void*, void*> CPtrList;
typedef CArray<void*, void*> CPtrArray;
typedef CMap<void*, void*, void*, void*> CMapPtrToPtr;
