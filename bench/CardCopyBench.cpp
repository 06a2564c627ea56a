// Books copied into a folder standing for the card: three of 20 MB and forty of 1 MB, each copied
// whole into a temporary file, flushed and renamed into place, then the folder flushed as the end
// of a transfer flushes it (before the shelf's table is saved), so that every copy is on disk
// under its name. The baseline is cp copying the same files into the same folder followed by sync
// of each copy; the program's copy is held to no less than 90 % of its speed.
#include "shelf/PCHDDStorage.h"

#include "platform/AtomicFile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CopyFolders {
    CopyFolders()
    {
        root = (fs::temp_directory_path() / ("copy-bench-" + std::to_string(::getpid()))).string();
        fs::create_directories(root + "/pc");
        fs::create_directories(root + "/card");
        std::vector<char> bytes(20u << 20);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 2654435761u >> 13);
        for (int n = 0; n < 43; ++n) {
            const size_t size = n < 3 ? (20u << 20) : (1u << 20);
            const std::string name = "BOOK" + std::to_string(1000 + n) + ".kvf";
            std::ofstream(root + "/pc/" + name, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(size));
            names.push_back(name);
            totalBytes += size;
        }
    }
    ~CopyFolders() { fs::remove_all(root); }
    void ClearCard()
    {
        for (const std::string& name : names)
            fs::remove(root + "/card/" + name);
    }
    std::string root;
    std::vector<std::string> names;
    int64_t totalBytes = 0;
};

void BM_CopyBooksToCard(benchmark::State& state)
{
    CopyFolders folders;
    CPCHDDStorage storage(folders.root.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        folders.ClearCard();
        state.ResumeTiming();
        for (const std::string& name : folders.names) {
            int go = 1;
            if (storage.CopyFileWithProgress(&go, (folders.root + "/card/" + name).c_str(),
                                             (folders.root + "/pc/" + name).c_str()) != STORAGE_OK)
                state.SkipWithError("a copy failed");
        }
        if (!FlushDeferredFolders())
            state.SkipWithError("the card's folder was not flushed");
    }
    state.SetBytesProcessed(state.iterations() * folders.totalBytes);
}
BENCHMARK(BM_CopyBooksToCard)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CopyBooksToCardWithCp(benchmark::State& state)
{
    CopyFolders folders;
    std::string copy = "cp";
    std::string flush = "sync";
    for (const std::string& name : folders.names) {
        copy += " '" + folders.root + "/pc/" + name + "'";
        flush += " '" + folders.root + "/card/" + name + "'";
    }
    copy += " '" + folders.root + "/card/'";
    const std::string command = copy + " && " + flush;
    for (auto _ : state) {
        state.PauseTiming();
        folders.ClearCard();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * folders.totalBytes);
}
BENCHMARK(BM_CopyBooksToCardWithCp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
