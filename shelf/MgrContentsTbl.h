// The shelf record: one entry of a storage's book table (MgrTbl.dat), in memory. Records are
// handed around as singly linked chains through `next`, in file order; whoever receives a chain
// owns it and frees it with FreeRecordList (MgrTblFile.h).
#pragma once

#include "platform/Types.h"

#include <memory>

// Bits of a record's flags byte.
enum ContentsFlag : BYTE {
    CONTENTS_DICTIONARY = 0x01, // a dictionary file
    CONTENTS_SET = 0x02, // a dictionary-set entry
    CONTENTS_SET_MEMBER = 0x04, // a dictionary-set entry (member)
    CONTENTS_HIDDEN_SET = 0x08, // a hidden dictionary-set record: kept, never listed
    CONTENTS_BOOK_PROTECTED = 0x10, // a book of the protected container (.kvx)
    CONTENTS_BOOK = 0x20, // a plain book (.kvf)
    CONTENTS_ON_CARD = 0x40, // the record lives on a card (PC card or device card)
    CONTENTS_ANY_BOOK = CONTENTS_BOOK_PROTECTED | CONTENTS_BOOK,
};

// Bytes of the fixed part of a record in the index file; R = this + the seven lengths.
constexpr unsigned kMgrRecordFixedBytes = 101;
constexpr unsigned kMgrBookIdUnits = 16;
constexpr unsigned kMgrCreationDateBytes = 15;
constexpr unsigned kMgrContentIdBytes = 16;

// Device-side folder of the books of a disk or device memory, and of a card (behind "a:").
constexpr const char* kMgrDiskBookFolder = "/DATA/EBOOK/KOVA/BOOK/";
constexpr const char* kMgrCardBookFolder = "a:/EBOOK/KOVA/BOOK/";

struct tag_MgrContentsTbl {
    DWORD workMark = 0;
    WORD recordLength = 0;
    WORD titleLength = 0; // bytes of UTF-16, no terminator
    WORD titleReadingLength = 0;
    WORD authorLength = 0;
    WORD authorReadingLength = 0;
    WORD publisherLength = 0;
    WORD thumbnailLength = 0;
    WORD pathLength = 0; // bytes of the path as stored in the file (code page 932)
    BYTE flags = 0; // ContentsFlag bits
    BYTE contentId[kMgrContentIdBytes] = {};
    WCHAR bookId[kMgrBookIdUnits] = {}; // zero-padded, not terminated when full
    char creationDate[kMgrCreationDateBytes] = {}; // code page 932, zero-padded
    // Owned heap texts, each terminated (a zero unit after its length); null when absent.
    WCHAR* title = nullptr;
    WCHAR* titleReading = nullptr;
    WCHAR* author = nullptr;
    WCHAR* authorReading = nullptr;
    WCHAR* publisher = nullptr;
    char* path = nullptr; // UTF-8 in memory, terminated; the device-side path
    DWORD fileSize = 0;
    DWORD date = 0; // seconds since 1970, 0 = none; carried through from the file
    DWORD lastRead = 0; // seconds since 1970, 0 = never read
    WORD categoryId = 0;
    WORD order = 0;
    DWORD expiry = 0; // 0 none, 0xFFFFFFFF unlimited; never interpreted
    BYTE thumbnailType = 0;
    BYTE* thumbnail = nullptr; // thumbnailLength bytes
    // In memory only: when set, thumbnail is a slice of this block (the table file as read,
    // shared by the records read from it) and not a block of its own.
    std::shared_ptr<BYTE[]> thumbnailBlock;
    tag_MgrContentsTbl* next = nullptr;
    DWORD checksum = 0; // in memory only: GetBookFileChecksum of the book file
};

inline bool IsBookRecord(const tag_MgrContentsTbl& record) { return (record.flags & CONTENTS_ANY_BOOK) != 0; }
