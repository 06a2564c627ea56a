// The object table, object loading and caching, and the preload thread of an open book.
#include "bookfile/KVFReader.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"
#include "bookfile/KVFTempFolder.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/FileApi.h"
#include "platform/SETranslator.h"
#include "platform/Thread.h"

#include <algorithm>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// Entries whose byte ranges overlap make the table invalid. Ranges that touch are fine; of two
// entries at the same offset, the earlier one in the table must be empty.
bool RangesAreDisjoint(const KVFObjectTableEntry* entries, DWORD count)
{
    std::vector<DWORD> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [entries](DWORD a, DWORD b) {
        return entries[a].offset != entries[b].offset ? entries[a].offset < entries[b].offset : a < b;
    });
    uint64_t endBefore = 0; // the furthest end of the entries at lower offsets
    for (DWORD i = 0; i < count;) {
        DWORD offset = entries[order[i]].offset;
        if (offset < endBefore)
            return false;
        uint64_t groupEnd = endBefore;
        DWORD j = i;
        for (; j < count && entries[order[j]].offset == offset; ++j) {
            const KVFObjectTableEntry& entry = entries[order[j]];
            bool lastAtOffset = j + 1 == count || entries[order[j + 1]].offset != offset;
            if (!lastAtOffset && entry.size != 0)
                return false;
            groupEnd = std::max<uint64_t>(groupEnd, uint64_t(entry.offset) + entry.size);
        }
        endBefore = groupEnd;
        i = j;
    }
    return true;
}

// Frees an access on every way out unless released.
struct AccessGuard {
    CKVFReader* reader;
    CKVFObjectAccess* access;
    ~AccessGuard()
    {
        if (access)
            reader->FreeObjectAccess(access);
    }
    CKVFObjectAccess* Release()
    {
        CKVFObjectAccess* a = access;
        access = nullptr;
        return a;
    }
};

struct TagGuard {
    tagKVFTag tag;
    ~TagGuard() { tag.FreeParameter(); }
};

// The objects this thread is building, innermost last. An object whose load asks for itself again
// (a block whose attribute link leads back to it) would otherwise be built without end.
struct BuildingObject {
    CKVFReader* reader;
    DWORD id;
};
thread_local std::vector<BuildingObject> t_building;

// Loads nested inside one another on this thread. A book needs a few (an object, its attribute
// object, the book's defaults); a chain of objects that each load the next is damaged beyond this.
constexpr size_t kMaxNestedLoads = 64;

class BuildScope {
public:
    BuildScope(CKVFReader* reader, DWORD id) { t_building.push_back({reader, id}); }
    ~BuildScope() { t_building.pop_back(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

    static bool IsBuilding(const CKVFReader* reader, DWORD id)
    {
        return std::any_of(t_building.begin(), t_building.end(),
                           [&](const BuildingObject& b) { return b.reader == reader && b.id == id; });
    }
};

// The pending exceptions of this thread's loads on readers this thread did not open, one per
// reader; an entry lives only while it holds an exception, and those left are freed with the
// thread.
class ThreadPendingExceptions {
public:
    ThreadPendingExceptions() = default;
    ThreadPendingExceptions(const ThreadPendingExceptions&) = delete;
    ThreadPendingExceptions& operator=(const ThreadPendingExceptions&) = delete;
    ~ThreadPendingExceptions()
    {
        for (const Entry& entry : m_entries)
            entry.exception->Delete();
    }

    CException* Exchange(const CKVFReader* reader, CException* exception)
    {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.reader == reader; });
        CException* previous = nullptr;
        if (it != m_entries.end()) {
            previous = it->exception;
            if (exception)
                it->exception = exception;
            else
                m_entries.erase(it);
        } else if (exception) {
            try {
                m_entries.push_back({reader, exception});
            } catch (const std::bad_alloc&) {
                exception->Delete();
            }
        }
        return previous;
    }

private:
    struct Entry {
        const CKVFReader* reader;
        CException* exception;
    };
    std::vector<Entry> m_entries;
};
thread_local ThreadPendingExceptions t_pending;

// A block or block list takes its attribute object once its tags are complete.
BOOL CompleteObject(CKVFReader* reader, CKVFObject* object)
{
    if (object->m_type == KVF_TYPE_BLOCK || object->m_type == KVF_TYPE_BLOCK_LIST)
        return static_cast<CKVFBlock*>(object)->TakeAttributes(reader);
    return TRUE;
}

} // namespace

CKVFReader::CKVFReader() : m_tempFolder(CKVFTempFolder::Acquire()), m_openerThread(GetCurrentThreadId()) {}

CKVFReader::CKVFReader(std::shared_ptr<CKVFTempFolder> tempFolder)
    : m_tempFolder(std::move(tempFolder)),
      m_openerThread(GetCurrentThreadId())
{}

CKVFReader::~CKVFReader()
{
    StopPreload();
    DiscardPendingException();
    if (m_pObjectTable || m_hFile != INVALID_HANDLE_VALUE)
        Close();
}

BYTE CKVFReader::GetKeyBase() const { return m_pFileHeader ? LOBYTE(m_pFileHeader->keyWord) : 0; }

CCriticalSection* CKVFReader::GetLock() const { return m_pObjectTable ? &m_pObjectTable->lock : nullptr; }

CString CKVFReader::GetTempFolder() const { return m_tempFolder ? m_tempFolder->GetPath() : CString(); }

void CKVFReader::Close()
{
    StopPreload();
    FreeObjectTable();
    CKVFFile::Close();
}

BOOL CKVFReader::Open(const char* path, BOOL noPreload)
{
    if (!m_pObjectTable)
        m_openerThread = GetCurrentThreadId();
    if (!m_tempFolder) {
        // The book can still be read, but imports would have nowhere private to go; say why.
        SetPendingException(new CFileException(CFileException::accessDenied, -1, CKVFTempFolder::IntendedPath()));
        return FALSE;
    }
    if (m_pObjectTable || !CKVFFile::Open(path))
        return FALSE;
    m_pObjectTable = new (std::nothrow) tagKVFObjectTable;
    if (!m_pObjectTable || !LoadObjectTable()) {
        Close();
        return FALSE;
    }
    if (!noPreload)
        StartPreload();
    return TRUE;
}

BOOL CKVFReader::LoadObjectTable()
{
    if (!m_pObjectTable || m_pObjectTable->count != 0 || !m_pFileHeader)
        return FALSE;
    DWORD savedPosition = m_dwReadPos;
    DWORD count = m_pFileHeader->objectCount;
    DWORD tableOffset = m_pFileHeader->objectTableOffset;

    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(m_hFile, &fileSize) || fileSize.QuadPart < 0)
        return FALSE;
    // The table must lie inside the file before anything is allocated for it.
    uint64_t tableBytes = uint64_t(count) * KVF_TABLE_ENTRY_SIZE;
    if (uint64_t(tableOffset) + tableBytes > uint64_t(fileSize.QuadPart))
        return FALSE;

    std::unique_ptr<BYTE[]> raw(new (std::nothrow) BYTE[tableBytes ? tableBytes : 1]);
    std::unique_ptr<KVFObjectTableEntry[]> entries(new (std::nothrow) KVFObjectTableEntry[count ? count : 1]);
    BOOL ok = raw && entries && Seek(tableOffset) && Read(raw.get(), static_cast<DWORD>(tableBytes));
    if (ok) {
        for (DWORD i = 0; i < count && ok; ++i) {
            const BYTE* p = raw.get() + i * KVF_TABLE_ENTRY_SIZE;
            entries[i].id = LoadLE32(p);
            entries[i].offset = LoadLE32(p + 4);
            entries[i].size = LoadLE32(p + 8);
            ok = LoadLE32(p + 12) == 0;
        }
    }
    ok = ok && RangesAreDisjoint(entries.get(), count);
    if (ok) {
        auto& map = m_pObjectTable->idMap;
        map.reserve(uint64_t(count) * 121 / 100);
        for (DWORD i = 0; i < count && ok; ++i)
            ok = map.emplace(entries[i].id, &entries[i]).second;
        if (!ok)
            map.clear();
    }
    Seek(savedPosition);
    if (!ok)
        return FALSE;
    // An empty table may be loaded again; its earlier array holds no object.
    delete[] m_pObjectTable->entries;
    m_pObjectTable->entries = entries.release();
    m_pObjectTable->count = count;
    m_pObjectTable->fileSize = uint64_t(fileSize.QuadPart);
    return TRUE;
}

void CKVFReader::FreeObjectTable()
{
    if (!m_pObjectTable)
        return;
    for (DWORD i = 0; i < m_pObjectTable->count; ++i)
        delete m_pObjectTable->entries[i].cached;
    delete[] m_pObjectTable->entries;
    delete m_pObjectTable;
    m_pObjectTable = nullptr;
}

KVFObjectTableEntry* CKVFReader::FindEntry(DWORD id) const
{
    if (!m_pObjectTable)
        return nullptr;
    auto it = m_pObjectTable->idMap.find(id);
    return it == m_pObjectTable->idMap.end() ? nullptr : it->second;
}

CKVFObjectAccess* CKVFReader::OpenObjectAccess(DWORD id)
{
    KVFObjectTableEntry* entry = FindEntry(id);
    // A range past the end of the file cannot be read; nothing is allocated for it.
    if (!entry || uint64_t(entry->offset) + entry->size > m_pObjectTable->fileSize)
        return nullptr;
    if (!Seek(entry->offset))
        return nullptr;
    return new (std::nothrow) CKVFObjectAccess(entry->id, entry->offset, entry->size, this);
}

void CKVFReader::FreeObjectAccess(CKVFObjectAccess* access) { delete access; }

CKVFObject* CKVFReader::FindCached(DWORD id)
{
    KVFObjectTableEntry* entry = FindEntry(id);
    return entry ? entry->cached : nullptr;
}

BOOL CKVFReader::SetCached(DWORD id, CKVFObject* object)
{
    KVFObjectTableEntry* entry = id ? FindEntry(id) : nullptr;
    if (!entry || !object)
        return FALSE;
    entry->cached = object;
    object->m_cached = 1;
    return TRUE;
}

BOOL CKVFReader::IsOpenerThread() const { return m_openerThread == GetCurrentThreadId(); }

CKVFReader* CKVFReader::BuildingReader() { return t_building.empty() ? nullptr : t_building.back().reader; }

CException* CKVFReader::TakePendingException()
{
    if (IsOpenerThread())
        return m_pPendingException.exchange(nullptr);
    return t_pending.Exchange(this, nullptr);
}

void CKVFReader::SetPendingException(CException* exception)
{
    CException* previous =
        IsOpenerThread() ? m_pPendingException.exchange(exception) : t_pending.Exchange(this, exception);
    if (previous && previous != exception)
        previous->Delete();
}

void CKVFReader::DiscardPendingException()
{
    if (CException* exception = TakePendingException())
        exception->Delete();
}

BOOL CKVFReader::ReadTag(CKVFObjectAccess* source, tagKVFTag* out, void* paramBuffer)
{
    return KVFReadTag(source, out, paramBuffer, false);
}

void CKVFReader::ReleaseObject(CKVFObject* object)
{
    if (object && !object->m_cached)
        delete object;
}

CKVFObject* CKVFReader::GetObject(DWORD id, int mode)
{
    DiscardPendingException();
    if (id == 0 || !m_pObjectTable)
        return nullptr;
    std::optional<CKVFReaderLock> lock;
    if (mode != KVF_LOAD_LOCKED)
        lock.emplace(this);

    KVFObjectTableEntry* entry = FindEntry(id);
    if (!entry)
        return nullptr;
    if ((mode == KVF_LOAD_NORMAL || mode == KVF_LOAD_LOCKED) && entry->cached)
        return entry->cached;

    if (t_building.size() >= kMaxNestedLoads || BuildScope::IsBuilding(this, id))
        return nullptr;
    AccessGuard access{this, OpenObjectAccess(id)};
    if (!access.access)
        return nullptr;
    BuildScope building(this, id);
    return BuildObject(access.Release(), id, mode);
}

CKVFObject* CKVFReader::BuildObject(CKVFObjectAccess* access, DWORD id, int mode)
{
    AccessGuard guard{this, access};
    TagGuard first;
    if (!ReadTag(access, &first.tag, KVF_PARAM_ALLOCATE) || first.tag.code != KVF_TAG_OBJECT_BEGIN ||
        !first.tag.GetParam())
        return nullptr;
    const BYTE* start = static_cast<const BYTE*>(first.tag.GetParam());
    if (LoadLE32(start) != id)
        return nullptr;
    WORD type = LoadLE16(start + 4);

    CKVFObject* object = nullptr;
    try {
        object = CreateKVFObject(type);
        if (!object)
            return nullptr;
        object->m_id = id;
        object->m_type = type;
        if (!ParseObject(guard.Release(), object, mode)) {
            delete object;
            return nullptr;
        }
    } catch (CException* exception) {
        delete object;
        SetPendingException(exception);
        return nullptr;
    } catch (const std::bad_alloc&) {
        delete object;
        SetPendingException(new (std::nothrow) CMemoryException);
        return nullptr;
    }
    // Modes 1 and 2 skip the cache lookup: an object already cached stays, the new one is the
    // caller's.
    if (type != KVF_TYPE_IMAGE_STREAM && !FindCached(id))
        SetCached(id, object);
    return object;
}

BOOL CKVFReader::ParseObject(CKVFObjectAccess* access, CKVFObject* object, int mode)
{
    AccessGuard guard{this, access};
    for (;;) {
        TagGuard tag;
        if (!ReadTag(access, &tag.tag, KVF_PARAM_ALLOCATE))
            return FALSE;
        int result = object->ApplyTag(&tag.tag, mode);
        if (result == KVF_TAG_TAKEN)
            continue;
        if (result == KVF_TAG_ENDS_OBJECT)
            return access->FinishAtEnd() && CompleteObject(this, object);
        if (result != KVF_TAG_STREAM_FOLLOWS)
            return FALSE;
        int stream = BeginObjectStream(access, object, mode);
        if (stream == 0)
            continue;
        if (stream != 2)
            return FALSE;
        if (object->GetStreamPart()->m_access == access)
            guard.Release();
        return CompleteObject(this, object);
    }
}

int CKVFReader::BeginObjectStream(CKVFObjectAccess* access, CKVFObject* object, int mode)
{
    CKVFStream* stream = object->GetStreamPart();
    if (!stream)
        return -1;
    stream->m_start = access->m_position;
    stream->m_streamBits |= KVF_STREAM_HAS_START;
    const DWORD needed = KVF_STREAM_HAS_STORED_LENGTH | KVF_STREAM_HAS_FLAGS | KVF_STREAM_HAS_START;
    if ((stream->m_streamBits & needed) != needed)
        return -1;
    if (!access->BeginStream(object->m_type, stream->m_streamFlags, stream->m_storedLength))
        return -1;

    bool load;
    if (mode == KVF_LOAD_NORMAL)
        load = object->m_type != KVF_TYPE_SOUND_DATA;
    else if (mode == KVF_LOAD_ALL)
        load = true;
    else if (mode == KVF_LOAD_LAZY)
        load = false;
    else
        return -1;
    if (load)
        return stream->LoadStream(access) ? 0 : -1;
    if (!stream->m_access && !stream->m_pData)
        stream->m_access = access;
    return 2;
}

void CKVFReader::StartPreload()
{
    m_stopFlag = 0;
    CWinThread* thread = AfxBeginThread(PreloadThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
        return;
    // The reader keeps the thread object, so that its handle stays valid for the wait however
    // early the thread ends.
    thread->m_bAutoDelete = FALSE;
    m_pPreloadThread = thread;
    m_hPreloadThread = thread->m_hThread;
    thread->ResumeThread();
}

void CKVFReader::StopPreload()
{
    if (!m_pPreloadThread)
        return;
    m_stopFlag = 1;
    // The thread tests the flag before each entry, so the wait ends; the reader is never freed
    // under a running thread, however long the entry in hand takes.
    WaitForSingleObject(m_hPreloadThread, INFINITE);
    delete m_pPreloadThread;
    m_pPreloadThread = nullptr;
    m_hPreloadThread = nullptr;
}

UINT CKVFReader::PreloadThreadProc(LPVOID param)
{
    InstallSETranslator();
    CKVFReader* reader = static_cast<CKVFReader*>(param);
    if (!reader || !reader->m_pObjectTable)
        return 0;
    tagKVFObjectTable* table = reader->m_pObjectTable;
    try {
        for (DWORD i = 0; i < table->count; ++i) {
            CSingleLock lock(&table->lock, TRUE);
            if (reader->m_stopFlag)
                return 0;
            KVFObjectTableEntry& entry = table->entries[i];
            if (entry.cached)
                continue;
            // The loads leave their exceptions in this thread's own slot.
            CKVFObject* object = reader->GetObject(entry.id, KVF_LOAD_NORMAL);
            if (object && object->m_type == KVF_TYPE_IMAGE_STREAM)
                reader->ReleaseObject(object);
            reader->DiscardPendingException();
        }
        for (DWORD i = 0; i < table->count; ++i) {
            CSingleLock lock(&table->lock, TRUE);
            if (reader->m_stopFlag)
                return 0;
            CKVFObject* object = table->entries[i].cached;
            if (object && object->m_type == KVF_TYPE_BLOCK)
                static_cast<CKVFBlock*>(object)->FillCodeUnitFilter(reader);
        }
    } catch (CException* exception) {
        exception->Delete();
    }
    reader->DiscardPendingException();
    return 0;
}
