// Shared pieces of the shelf files' fuzz targets: the input written as the file a reader opens,
// and seed files made by the writers.
#pragma once

#include "tests/fuzz/FuzzSeeds.h"

#include <string>
#include <vector>

// Writes the input to a file of this process under the temporary folder; its path.
std::string WriteFuzzInputFile(const uint8_t* data, size_t size);

// Seed files as the writers make them: book tables, category tables, bookmark histories and
// search histories.
std::vector<std::vector<uint8_t>> MgrTblSeeds();
std::vector<std::vector<uint8_t>> MgrTagSeeds();
std::vector<std::vector<uint8_t>> BookmarkHistorySeeds();
std::vector<std::vector<uint8_t>> SearchHistorySeeds();
