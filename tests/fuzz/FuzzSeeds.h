// The seed writer every fuzz target shares: --write-seeds=DIR writes the target's starting corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FuzzSeed {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Seeds named seed-0, seed-1, ... in order.
std::vector<FuzzSeed> NumberedSeeds(const std::vector<std::vector<uint8_t>>& inputs);

// Handles --write-seeds=DIR among the arguments: writes each seed as DIR/name and ends the
// process, with status 1 when a seed could not be written (each such file is reported). Without
// the option it returns. makeSeeds runs only when the option is given.
template <class MAKE>
void WriteSeedsIfAsked(int argc, char** argv, MAKE makeSeeds);

// The folder of --write-seeds=DIR, or empty without the option.
std::string SeedFolderOption(int argc, char** argv);
// Writes the seeds into folder and ends the process as WriteSeedsIfAsked says.
[[noreturn]] void WriteSeedsAndExit(const std::string& folder, const std::vector<FuzzSeed>& seeds);

template <class MAKE>
void WriteSeedsIfAsked(int argc, char** argv, MAKE makeSeeds)
{
    const std::string folder = SeedFolderOption(argc, argv);
    if (!folder.empty())
        WriteSeedsAndExit(folder, makeSeeds());
}
