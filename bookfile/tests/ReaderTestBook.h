// A test book for the reader's tests: objects from the object writer, written by the book
// builder into a test folder.
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <memory>

constexpr BYTE kTestKeyBase = 0x35;

struct ReaderTestBook {
    TestFolder folder;
    BookBuilder builder;

    ReaderTestBook() { builder.fileHeader.keyWord = 0x0100 | kTestKeyBase; }

    ReaderTestBook& Add(ObjectWriter& object)
    {
        builder.AddObject(object.id(), object.End());
        return *this;
    }

    std::string Write(const std::string& name = "book.kvf")
    {
        std::string path = folder.File(name);
        layout = builder.WriteTo(path);
        return path;
    }

    // Writes the book and opens it without preloading; fails the test when it does not open.
    std::unique_ptr<CKVFReader> Open()
    {
        auto reader = std::make_unique<CKVFReader>();
        EXPECT_TRUE(reader->Open(Write().c_str(), TRUE));
        return reader;
    }

    // Writes and opens a book whose root is a book attribute object (kFontBookRootId) listing the
    // font ids in order, followed by the objects.
    std::unique_ptr<CKVFReader> OpenWithFonts(const std::vector<DWORD>& fontIds, std::vector<ObjectWriter> objects)
    {
        ObjectWriter root(kFontBookRootId, KVF_TYPE_BOOK_ATR);
        for (DWORD id : fontIds)
            root.Tag(KVF_TAG_EMBEDDED_FONT, id);
        Add(root);
        for (ObjectWriter& object : objects)
            Add(object);
        builder.fileHeader.rootObjectId = kFontBookRootId;
        return Open();
    }

    static constexpr DWORD kFontBookRootId = 1;
    BookLayout layout;
};

// Content bytes that do not compress: a simple generator.
inline Bytes NoiseBytes(size_t count, DWORD seed = 1)
{
    Bytes out(count);
    DWORD x = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<BYTE>(x);
    }
    return out;
}
