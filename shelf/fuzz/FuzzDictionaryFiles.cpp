// Fuzz target: the dictionary file readers. The first input byte (modulo 3) picks one; the rest is
// the file.
// 0: the dictionary list "LIBRARY.MBF", in a DIC folder that holds one set and one dictionary:
//    loaded, its shelf records made and looked up, saved again.
// 1: a dictionary file (*.FPD), named after the ID its entry holds where that makes a safe name.
// 2: a set index file (*.SID) in a set folder named after its set's ID, beside a member file,
//    read and loaded as a set folder.
// Run with --write-seeds=DIR once to get a starting corpus from the dictionary-file builder.
#include "shelf/FPDFile.h"
#include "shelf/MBFFile.h"
#include "shelf/MgrTblFile.h"
#include "shelf/SIDFile.h"
#include "shelf/SetDirectory.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/DictionaryBuilder.h"
#include "tests/support/TestFolder.h"

#include "platform/ByteOrder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

const std::vector<DicEntrySpec> kSetEntries = {DisplayEntry("SET0001"), MemberEntry(4, "SET0001", "MEM0001"),
                                               MemberEntry(1, "SET0001", "MEM0002")};

SidFileSpec FixtureIndex()
{
    SidFileSpec index;
    index.setEntry = SetEntry("SET0001", static_cast<WORD>(kSetEntries.size()));
    index.entries = kSetEntries;
    return index;
}

FpdFileSpec MemberFile(const DicEntrySpec& member)
{
    FpdFileSpec file;
    file.entry = member;
    return file;
}

// The DIC folder with set SET0001 (its index and both member files) and dictionary DIC0001, and
// a scratch folder beside it for the single files.
struct Fixture {
    TestFolder root;
    std::string dic = root.File("DIC") + "/";
    std::string scratch = root.File("SCRATCH") + "/";

    Fixture()
    {
        std::filesystem::create_directories(dic + "SSET0001");
        std::filesystem::create_directories(scratch);
        WriteDicFile(dic + "SSET0001/SSET0001.SID", FixtureIndex().Build());
        WriteDicFile(dic + "SSET0001/CMEM0001.FPD", MemberFile(kSetEntries[1]).Build());
        WriteDicFile(dic + "SSET0001/CMEM0002.FPD", MemberFile(kSetEntries[2]).Build());
        FpdFileSpec dictionary;
        dictionary.entry = DictionaryEntry("DIC0001");
        WriteDicFile(dic + "CDIC0001.FPD", dictionary.Build());
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// The seven name characters of the ID at idAt in the file, or the fallback when they are not
// all in the file or not of the safe set.
std::string NameFromId(const Bytes& file, size_t idAt, const char* fallback)
{
    std::string name;
    for (size_t at : {4, 5, 6, 9, 10, 11, 12}) {
        const size_t i = idAt + at;
        const char ch = i < file.size() ? static_cast<char>(file[i]) : '\0';
        const bool safe =
            (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
        if (!safe)
            return fallback;
        name += ch;
    }
    return name;
}

void LoadList(const Fixture& fixture, const Bytes& file)
{
    WriteDicFile(fixture.dic + "LIBRARY.MBF", file);
    CMBFFile list(fixture.dic.c_str(), 1);
    if (!list.LoadDictionaryList())
        return;
    tag_MgrContentsTbl* records = list.DictionaryRecordsForTable();
    for (const tag_MgrContentsTbl* record = records; record; record = record->next)
        list.DictionaryEntryExists(record);
    FreeRecordList(records);
    CString name;
    list.GetSetIndexFileName(DicIdFor("SET0001").data(), &name);
    list.IsDisplayEntryShown(DicIdFor("SET0001").data());
    list.SaveDictionaryList();
}

void ReadDictionaryFile(const Fixture& fixture, const Bytes& file)
{
    const size_t entryAt = file.size() >= 50 ? 64 + 16 * size_t(LoadLE16(&file[48])) : 64;
    const std::string path = fixture.scratch + "C" + NameFromId(file, entryAt + 32, "FUZZ000") + ".FPD";
    WriteDicFile(path, file);
    CFPDFile reader(path.c_str());
    reader.ReadSetMember();
    std::filesystem::remove(path);
}

void LoadSetFolder(const Fixture& fixture, const Bytes& file)
{
    const std::string folder = fixture.scratch + "S" + NameFromId(file, 64, "FUZZ000");
    std::filesystem::create_directories(folder);
    const std::string index = folder + "/" + std::filesystem::path(folder).filename().string() + ".SID";
    WriteDicFile(index, file);
    WriteDicFile(folder + "/CMEM0001.FPD", MemberFile(kSetEntries[1]).Build());
    CSIDFile reader(index.c_str());
    reader.ReadSetIndex();
    CSetDirectory directory(fixture.scratch.c_str(), folder.c_str());
    directory.LoadDictionarySet();
    directory.DeleteFolderTree();
    std::filesystem::remove_all(folder);
}

Bytes Tagged(uint8_t tag, const std::vector<BYTE>& file)
{
    Bytes input = {tag};
    input.insert(input.end(), file.begin(), file.end());
    return input;
}

std::vector<Bytes> Seeds()
{
    MbfFileSpec list;
    list.entries = {SetEntry("SET0001", 3)};
    list.entries.insert(list.entries.end(), kSetEntries.begin(), kSetEntries.end());
    list.entries.push_back(DictionaryEntry("DIC0001"));
    MbfFileSpec withTrailing = list;
    for (DicEntrySpec& entry : withTrailing.entries)
        entry.trailing = {1, 2, 3};
    withTrailing.entries[2].presence = 255;
    withTrailing.entries[2].strings[0].clear();
    MbfFileSpec wrongCount = list;
    wrongCount.entries.push_back(SetEntry("SET0002", 0));
    wrongCount.entries[0].count = 2;

    FpdFileSpec dictionary;
    dictionary.entry = DictionaryEntry("DIC0002");
    FpdFileSpec member = MemberFile(kSetEntries[1]);
    member.blockCount = 2;
    member.entry.trailing = {9, 9};

    SidFileSpec index = FixtureIndex();
    index.setEntry.trailing = {7, 7, 7};
    return {Tagged(0, list.Build()),       Tagged(0, withTrailing.Build()), Tagged(0, wrongCount.Build()),
            Tagged(1, dictionary.Build()), Tagged(1, member.Build()),       Tagged(2, FixtureIndex().Build()),
            Tagged(2, index.Build())};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, [] { return NumberedSeeds(Seeds()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Fixture& fixture = TheFixture();
    const Bytes file(data + 1, data + size);
    switch (data[0] % 3) {
    case 0:
        LoadList(fixture, file);
        break;
    case 1:
        ReadDictionaryFile(fixture, file);
        break;
    default:
        LoadSetFolder(fixture, file);
        break;
    }
    return 0;
}
