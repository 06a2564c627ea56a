// Shared pieces of the book reader's fuzz targets: seed books made by the book builder, the
// fuzz input written as a book file into the readers' temporary folder.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/ObjectWriter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Id of the object that FuzzObject fills with its input, in the host book.
constexpr DWORD kFuzzObjectId = 100;
// The object types the reader builds, in the order FuzzObject's first input byte picks them.
extern const std::vector<WORD> kFuzzObjectTypes;

// Whole books that reach every object class, stream encoding and navigation table.
std::vector<Bytes> SeedBooks();
// A small valid book whose page links object kFuzzObjectId, given as its bytes after tag KVF_TAG_OBJECT_BEGIN.
Bytes HostBook(WORD objectType, const Bytes& objectBody);
// Object bodies (the bytes after tag KVF_TAG_OBJECT_BEGIN) of every type, with their first input byte.
std::vector<Bytes> SeedObjectInputs();
// The host book of an object input: the first byte picks the object's type from kFuzzObjectTypes,
// the rest is its body. Empty for an empty input.
Bytes HostBookOfInput(const uint8_t* data, size_t size);
// The LLVMFuzzerInitialize of the targets that take an object input: writes the object seeds when
// --write-seeds=DIR is given.
void WriteObjectSeedsIfAsked(int* argc, char*** argv);

class CKVFReader;

// Loads the object in every load mode the program uses (with its data), then reads its stream
// through a stream cursor; the reader's pending exception is dropped afterwards.
void ExerciseObject(CKVFReader& reader, DWORD id);

// A file in the readers' temporary folder holding the bytes; removed when the holder goes. When
// the bytes cannot be written the path is empty, so no book opens from it.
class FuzzBookFile {
public:
    explicit FuzzBookFile(const Bytes& bytes);
    FuzzBookFile(const uint8_t* data, size_t size);
    ~FuzzBookFile();
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

// The host book of an object input, opened and, while this lives, published as the open book as
// the reader window does, so attribute objects take its defaults. Not open (and nothing
// published) for an empty input or a book that does not open. On leaving, the reader's pending
// exception is dropped and the book unpublished.
class FuzzOpenHostBook {
public:
    FuzzOpenHostBook(const uint8_t* data, size_t size);
    ~FuzzOpenHostBook();
    FuzzOpenHostBook(const FuzzOpenHostBook&) = delete;
    FuzzOpenHostBook& operator=(const FuzzOpenHostBook&) = delete;

    bool IsOpen() const { return m_open; }
    CKVFReader& reader() { return *m_reader; }

private:
    std::optional<FuzzBookFile> m_file;
    std::unique_ptr<CKVFReader> m_reader;
    CKVFReader* m_current = nullptr;
    bool m_open = false;
};
