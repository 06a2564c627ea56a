// Seed files of the shelf fuzz targets, written by the writers into a scratch folder.
#include "shelf/fuzz/ShelfFuzzFiles.h"

#include "shelf/BookmarkHistoryFile.h"
#include "shelf/MgrTagFile.h"
#include "shelf/MgrTblFile.h"
#include "shelf/SearchHistoryFile.h"
#include "shelf/tests/support/ShelfTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The folder is made on the first call and shared by every later one in the process, so the seed
// functions and the fuzz inputs write side by side in it.
std::string ScratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "shelf-fuzz-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so from here on pattern holds the real
        // folder name.
        if (!mkdtemp(pattern.data()))
            return std::string("/tmp");
        std::filesystem::create_directories(pattern + "/DATA/COMMON");
        // atexit takes a plain function, so its lambda can capture nothing and reaches the name
        // through a static. Being constructed before the handler is registered, the string is
        // destroyed only after the handler has run.
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return pattern;
    }();
    return folder;
}

// Prepending from count down to 1 leaves the list in rising order: Chain(3) gives titles of 1, 2
// and 3 characters with 5, 10 and 15 thumbnail bytes. Chain(0) is null. The caller frees the list
// with FreeRecordList.
tag_MgrContentsTbl* Chain(int count)
{
    tag_MgrContentsTbl* head = nullptr;
    for (int n = count; n > 0; --n) {
        TestRecordTexts texts;
        texts.title = std::u16string(static_cast<size_t>(n), u'猫');
        texts.thumbnailBytes = static_cast<size_t>(n) * 5;
        tag_MgrContentsTbl* record = MakeTestRecord(texts, static_cast<DWORD>(n));
        record->next = head;
        head = record;
    }
    return head;
}

} // namespace

std::string WriteFuzzInputFile(const uint8_t* data, size_t size)
{
    // The name stays the same within a process, so each input takes the place of the last.
    const std::string path = ScratchFolder() + "/input-" + std::to_string(::getpid());
    WriteBytes(path, std::vector<BYTE>(data, data + size));
    return path;
}

std::vector<std::vector<uint8_t>> MgrTblSeeds()
{
    const std::string path = ScratchFolder() + "/MgrTbl.dat";
    std::vector<std::vector<uint8_t>> seeds;
    for (int count : {0, 1, 3}) {
        tag_MgrContentsTbl* chain = Chain(count);
        CMgrTblFile(path.c_str()).WriteTblFileForCard(chain);
        FreeRecordList(chain);
        // Read back within the loop, because the next count writes to the same path.
        seeds.push_back(ReadBytes(path));
    }
    return seeds;
}

std::vector<std::vector<uint8_t>> MgrTagSeeds()
{
    const std::string path = ScratchFolder() + "/MgrTag.dat";
    CategoryTableNode* defaults = CMgrTagFile::MakeDefaultCategories();
    CMgrTagFile(path.c_str()).WriteTagFile(defaults);
    FreeCategoryList(defaults);
    // The second seed is an empty file.
    return {ReadBytes(path), {}};
}

std::vector<std::vector<uint8_t>> BookmarkHistorySeeds()
{
    CBookmarkHistoryFile history;
    history.Open(ScratchFolder().c_str(), nullptr);
    tag_MgrContentsTbl* chain = Chain(3);
    std::vector<std::vector<uint8_t>> seeds;
    int n = 0;
    // One history takes all three entries, and its file is captured after each. Round n has a memo
    // of n characters and n data bytes, so the first entry has neither.
    for (tag_MgrContentsTbl* r = chain; r; r = r->next, ++n) {
        CKVFBookmark bookmark;
        const std::u16string memo(static_cast<size_t>(n), u'メ');
        // The length is in bytes: two characters pass 4.
        bookmark.SetText(memo.data(), static_cast<DWORD>(memo.size() * 2));
        const BYTE data[] = {1, 2, 3};
        bookmark.SetData(data, static_cast<DWORD>(n));
        history.AddHistoryEntry(*r, bookmark);
        seeds.push_back(ReadBytes(history.GetPath().GetString()));
    }
    FreeRecordList(chain);
    return seeds;
}

std::vector<std::vector<uint8_t>> SearchHistorySeeds()
{
    const std::string path = ScratchFolder() + "/SearchHistory.dat";
    CSearchHistoryFile file(path.c_str());
    tag_MgrContentsTbl* chain = Chain(3);
    std::vector<std::vector<uint8_t>> seeds;
    file.SaveSearchHistory({}, 0, "", 0);
    seeds.push_back(ReadBytes(path));
    // Names three records outright, so the chain must hold at least three.
    file.SaveSearchHistory({chain, chain->next, chain->next->next}, 1, "夏目", 1234567890);
    seeds.push_back(ReadBytes(path));
    FreeRecordList(chain);
    return seeds;
}
