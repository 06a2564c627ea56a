// The base of every book object class: the tag protocol, the info link and the raw bytes.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/Types.h"

class CKVFReader;
class CKVFStream;
struct tagKVFTag;

// Object types: the u16 that follows the id in tag KVF_TAG_OBJECT_BEGIN.
enum KVFObjectType : WORD {
    KVF_TYPE_PAGE_TREE = 1,
    KVF_TYPE_PAGE = 2,
    KVF_TYPE_HEADER = 3,
    KVF_TYPE_FOOTER = 4,
    KVF_TYPE_PAGE_ATR = 5,
    KVF_TYPE_BLOCK = 6,
    KVF_TYPE_BLOCK_ATR = 7,
    KVF_TYPE_MINI_PAGE = 8,
    KVF_TYPE_BLOCK_LIST = 9,
    KVF_TYPE_TEXT = 10,
    KVF_TYPE_TEXT_ATR = 11,
    KVF_TYPE_IMAGE = 12,
    KVF_TYPE_CANVAS = 13,
    KVF_TYPE_PARAGRAPH_ATR = 14,
    KVF_TYPE_IMAGE_STREAM = 17,
    KVF_TYPE_IMPORT = 18,
    KVF_TYPE_BUTTON = 19,
    KVF_TYPE_WINDOW = 20,
    KVF_TYPE_POPUP_WIN = 21,
    KVF_TYPE_SOUND = 22,
    KVF_TYPE_SOUND_DATA = 23,
    KVF_TYPE_FONT = 25,
    KVF_TYPE_OBJECT_INFO = 26,
    KVF_TYPE_BOOK_ATR = 28,
    KVF_TYPE_SIMPLE_TEXT = 29,
    KVF_TYPE_TOC = 30,
};

// Picture, sound and font data streams are scrambled in their first 1024 bytes only.
constexpr bool KVFScramblesHeadOnly(WORD type)
{
    return type == KVF_TYPE_IMAGE_STREAM || type == KVF_TYPE_SOUND_DATA || type == KVF_TYPE_FONT;
}

// Load modes of CKVFReader::GetObject.
enum KVFLoadMode : int {
    KVF_LOAD_NORMAL = 0, // cache looked up, lock taken, sound data left for lazy reading
    KVF_LOAD_ALL = 1, // cache not looked up, every stream loaded
    KVF_LOAD_LAZY = 2, // cache not looked up, every stream left for lazy reading
    KVF_LOAD_LOCKED = 4, // cache looked up, the caller holds the lock; streams cannot be loaded
};

// Results of CKVFObject::ApplyTag.
enum : int {
    KVF_TAG_REFUSED = -1,
    KVF_TAG_TAKEN = 0,
    KVF_TAG_ENDS_OBJECT = 1,
    KVF_TAG_STREAM_FOLLOWS = 2,
};

class CKVFObject {
public:
    CKVFObject() = default;
    virtual ~CKVFObject();
    CKVFObject(const CKVFObject&) = delete;
    CKVFObject& operator=(const CKVFObject&) = delete;

    // Takes KVF_TAG_OBJECT_END (end) and KVF_TAG_INFO_LINK (info link); refuses every other tag.
    virtual int ApplyTag(tagKVFTag* tag, int mode);
    // The object's bytes as the file holds them (for an object with a stream, its tags up to and
    // including KVF_TAG_STREAM_BEGIN); the object keeps them (std::free releases them). NULL on failure.
    virtual BYTE* GetData(CKVFReader* reader, int* size);
    // The stream part of classes that carry a stream, else null.
    virtual CKVFStream* GetStreamPart() { return nullptr; }

    DWORD m_id = 0;
    WORD m_type = 0;
    DWORD m_infoLink = 0;
    BYTE* m_pRawData = nullptr;
    int m_cached = 0;
};
