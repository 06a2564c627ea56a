// The import object: a picture or a sound taken from a file beside the book, from a web address,
// or from an object of another book on the bookshelf; and the opening of a book by its BookID.
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"
#include "bookfile/StringX.h"
#include "platform/CString.h"

// Location kinds of KVFLocationRecord.
enum : WORD {
    KVF_LOCATION_URL = 1,
    KVF_LOCATION_BOOK_ID = 2,
    KVF_LOCATION_FILE = 3,
};

class CKVFImport : public CKVFObject, public CKVFStream {
public:
    ~CKVFImport() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;
    CKVFStream* GetStreamPart() override { return this; }
    // Loads the stream, which must be exactly one location tag (KVF_TAG_LOCATION or KVF_TAG_LOCATION_WITH_OBJECT).
    BOOL LoadStream(CKVFObjectAccess* access) override;

    BOOL IsImageImport() const { return m_importType == KVF_TYPE_IMAGE_STREAM; }
    BOOL IsSoundImport() const { return m_importType == KVF_TYPE_SOUND_DATA; }
    // The location came from tag KVF_TAG_LOCATION: a file or an address, not an object of another book.
    BOOL IsFileImport() const { return m_pLocation && m_pLocation->code == KVF_TAG_LOCATION; }

    // The picture file of a picture import with a file or address location.
    BOOL GetImageFilePath(CString& out);
    // The sound file of a sound import with a file or address location.
    BOOL GetSoundFilePath(CString& out);
    // The picture stream object (type 17) of the other book, never cached; the caller gives it back
    // with the other book's reader (m_pSourceReader->ReleaseObject).
    CKVFObject* GetImageStreamObject();
    // The other book's reader, the sound data object's id and its stream flags.
    BOOL GetSoundStreamSource(CKVFReader** reader, DWORD* objectId, WORD* streamFlags);

    // The file of the location. A file location is taken inside the open book's folder tree only:
    // "..", absolute paths and drive names are refused, and wildcards match in the last folder of
    // the path only. With a null-terminated extension list, a search by pattern takes the first
    // name whose extension equals one of the list (compared case-sensitively).
    BOOL ResolveFilePath(CString& out, const char* const* extensions);
    // The reader of the other book, opened on first use and held by the import from then on.
    BOOL OpenSourceBook(CKVFReader** out);

    WORD m_importType = 0;
    KVFLocationRecord* m_pLocation = nullptr; // owned
    CKVFReader* m_pSourceReader = nullptr; // owned

private:
    // Opens the other book and loads the location's object when it has the wanted type; otherwise
    // the other reader is closed and forgotten.
    CKVFObject* GetSourceObject(WORD wantedType);
};

// Opens the book of the bookshelf with the BookID (its first 16 UTF-16 units) on the reader, with
// preloading. FALSE when the bookshelf does not know the book or it does not open.
BOOL OpenBookById(CKVFReader* reader, const CStringX<CStringXTraitsW>& bookId);
