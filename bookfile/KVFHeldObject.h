// An object loaded from a reader and given back to it when the holder goes, for the walks that
// visit many objects and leave by many paths.
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"

#include <utility>

class CKVFHeldObject {
public:
    CKVFHeldObject() = default;
    CKVFHeldObject(CKVFReader* reader, DWORD id) { Load(reader, id); }
    ~CKVFHeldObject() { Reset(); }
    CKVFHeldObject(const CKVFHeldObject&) = delete;
    CKVFHeldObject& operator=(const CKVFHeldObject&) = delete;

    // Loads in mode 0. Id 0 names no object: nothing is asked of the reader.
    CKVFObject* Load(CKVFReader* reader, DWORD id)
    {
        Reset();
        m_reader = reader;
        m_object = (reader && id) ? reader->GetObject(id, KVF_LOAD_NORMAL) : nullptr;
        return m_object;
    }
    void Reset()
    {
        if (m_object)
            m_reader->ReleaseObject(m_object);
        m_object = nullptr;
    }
    // Hands the object over to the caller, who gives it back.
    CKVFObject* Take() { return std::exchange(m_object, nullptr); }

    CKVFObject* get() const { return m_object; }
    template <typename T>
    T* As() const
    {
        return dynamic_cast<T*>(m_object);
    }

private:
    CKVFReader* m_reader = nullptr;
    CKVFObject* m_object = nullptr;
};
