// An open book: the book file with its object table, the cache of built objects, the
// pending-exception slot, the background thread that preloads every object, and the reader's
// temporary folder.
#pragma once

#include "bookfile/KVFFile.h"
#include "platform/CString.h"
#include "platform/Sync.h"

#include <atomic>
#include <memory>
#include <unordered_map>

class CException;
class CKVFObject;
class CKVFObjectAccess;
class CKVFStream;
class CKVFTempFolder;
class CWinThread;
struct tagKVFTag;

// One entry of the object table: as the file gives it, with the cached object in place of the
// reserved word.
struct KVFObjectTableEntry {
    DWORD id = 0;
    DWORD offset = 0;
    DWORD size = 0;
    CKVFObject* cached = nullptr;
};

struct tagKVFObjectTable {
    DWORD count = 0;
    KVFObjectTableEntry* entries = nullptr;
    // The reader's lock: guards the table, the cache and the file's handle and read position.
    CCriticalSection lock;
    std::unordered_map<DWORD, KVFObjectTableEntry*> idMap;
    // Size of the book file, the bound of every object's byte range.
    uint64_t fileSize = 0;
};

class CKVFReader : public CKVFFile {
public:
    CKVFReader();
    ~CKVFReader() override;

    using CKVFFile::Open;
    // Frees the object table with every cached object, then closes the file. A running preload
    // thread is stopped first.
    void Close() override;
    // Headers and object table read and valid; the preload thread starts unless noPreload.
    virtual BOOL Open(const char* path, BOOL noPreload);

    // The object, or NULL (see KVFLoadMode for the modes). Give it back with ReleaseObject.
    CKVFObject* GetObject(DWORD id, int mode);
    void ReleaseObject(CKVFObject* object);

    // The pending exception of the calling thread. The thread that opened the book (or made the
    // reader) has the reader's slot; loads on any other thread (the preload thread, a search
    // worker) leave theirs in a slot of that thread, which is freed when the thread ends, so that
    // they neither take nor drop what the opener's own loads left.
    CException* TakePendingException();
    void SetPendingException(CException* exception);
    void DiscardPendingException();
    // TRUE on the thread that opened the book, or made the reader while none is open.
    BOOL IsOpenerThread() const;
    // The reader whose object the calling thread is building (the innermost), or null.
    static CKVFReader* BuildingReader();

    BOOL LoadObjectTable();
    void FreeObjectTable();
    CKVFObjectAccess* OpenObjectAccess(DWORD id);
    void FreeObjectAccess(CKVFObjectAccess* access);
    CKVFObject* FindCached(DWORD id);
    BOOL SetCached(DWORD id, CKVFObject* object);
    BOOL ParseObject(CKVFObjectAccess* access, CKVFObject* object, int mode);
    // 0 stream loaded, 2 stream left for lazy reading (the stream part keeps the access if it
    // has none), -1 failure.
    int BeginObjectStream(CKVFObjectAccess* access, CKVFObject* object, int mode);
    static BOOL ReadTag(CKVFObjectAccess* source, tagKVFTag* out, void* paramBuffer);
    static UINT PreloadThreadProc(LPVOID reader);

    // The low byte of the file header's key word; 0 without a header.
    BYTE GetKeyBase() const;
    // The reader's lock, held for every read of the book file; null while no book is open.
    CCriticalSection* GetLock() const;
    // The private temporary folder of the reader (imported files go there); empty when it could
    // not be made.
    CString GetTempFolder() const;
    // Ends the preload thread and waits until it has ended.
    void StopPreload();

    // The opener thread's pending exception.
    std::atomic<CException*> m_pPendingException{nullptr};
    tagKVFObjectTable* m_pObjectTable = nullptr;
    HANDLE m_hPreloadThread = nullptr;
    std::atomic<int> m_stopFlag{0};
    CWinThread* m_pPreloadThread = nullptr;

protected:
    // A reader with the given temporary folder (null: the folder could not be made).
    explicit CKVFReader(std::shared_ptr<CKVFTempFolder> tempFolder);

private:
    KVFObjectTableEntry* FindEntry(DWORD id) const;
    CKVFObject* BuildObject(CKVFObjectAccess* access, DWORD id, int mode);
    void StartPreload();

    std::shared_ptr<CKVFTempFolder> m_tempFolder;
    std::atomic<DWORD> m_openerThread;
};

// Holds a reader's lock for a scope; nothing when the reader has no open book.
class CKVFReaderLock {
public:
    explicit CKVFReaderLock(const CKVFReader* reader) : m_lock(reader ? reader->GetLock() : nullptr)
    {
        if (m_lock)
            m_lock->Lock();
    }
    ~CKVFReaderLock()
    {
        if (m_lock)
            m_lock->Unlock();
    }
    CKVFReaderLock(const CKVFReaderLock&) = delete;
    CKVFReaderLock& operator=(const CKVFReaderLock&) = delete;

private:
    CCriticalSection* m_lock;
};

// The factory of the object classes: a new object of the type with its defaults, NULL for a type
// the reader does not support.
CKVFObject* CreateKVFObject(WORD type);
