/*
 * Names inputs by their position, finds the seed folder among the arguments, and writes each seed
 * there as a binary file before ending the process.
 */
#include "tests/fuzz/FuzzSeeds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

std::vector<FuzzSeed> NumberedSeeds(const std::vector<std::vector<uint8_t>>& inputs)
{
    std::vector<FuzzSeed> seeds;
    for (size_t n = 0; n < inputs.size(); ++n)
        seeds.push_back({"seed-" + std::to_string(n), inputs[n]});
    return seeds;
}

std::string SeedFolderOption(int argc, char** argv)
{
    static const char kOption[] = "--write-seeds=";
    for (int i = 1; i < argc; ++i) {
        // Only the prefix is compared, without the terminating zero: "--write-seeds=corpus" gives
        // "corpus". The first match wins.
        if (std::strncmp(argv[i], kOption, sizeof kOption - 1) == 0)
            return argv[i] + sizeof kOption - 1;
    }
    return {};
}

void WriteSeedsAndExit(const std::string& folder, const std::vector<FuzzSeed>& seeds)
{
    size_t failed = 0;
    for (const FuzzSeed& seed : seeds) {
        const std::string path = folder + "/" + seed.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        // Flushing brings out buffered write errors, and a failed open shows here too. The
        // remaining seeds are still written.
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failed;
        }
    }
    std::printf("%zu seeds written to %s\n", seeds.size() - failed, folder.c_str());
    std::exit(failed ? 1 : 0);
}
