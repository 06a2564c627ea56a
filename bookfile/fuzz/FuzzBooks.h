// Shared pieces of the book reader's fuzz targets: seed books made by the book builder, the
// fuzz input written as a book file into the readers' private temporary folder, and the
// --write-seeds=DIR option that writes a target's starting corpus.
#pragma once

#include "tests/support/ObjectWriter.h"

#include <string>
#include <vector>

// Id of the object that FuzzObject fills with its input, in the host book.
constexpr DWORD kFuzzObjectId = 100;
// The object types the reader builds, in the order FuzzObject's first input byte picks them.
extern const std::vector<WORD> kFuzzObjectTypes;

// Whole books that reach every object class, stream encoding and navigation table.
std::vector<Bytes> SeedBooks();
// A small valid book whose page links object kFuzzObjectId, given as its bytes after tag 0xF500.
Bytes HostBook(WORD objectType, const Bytes& objectBody);
// Object bodies (the bytes after tag 0xF500) of every type, with their first input byte.
std::vector<Bytes> SeedObjectInputs();

class CKVFReader;

// Loads the object in every load mode the program uses (with its data), then reads its stream
// through a stream cursor; the reader's pending exception is dropped afterwards.
void ExerciseObject(CKVFReader& reader, DWORD id);

// A file in the readers' temporary folder holding the bytes; removed when the holder goes.
class FuzzBookFile {
public:
    explicit FuzzBookFile(const Bytes& bytes);
    FuzzBookFile(const uint8_t* data, size_t size);
    ~FuzzBookFile();
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

// Handles --write-seeds=DIR among the arguments: writes the seeds as DIR/seed-N and ends the
// process. Without the option it returns.
void WriteSeedsIfAsked(int argc, char** argv, const std::vector<Bytes>& seeds);
