// Drive letters of removable volumes, given here as folders: letter, type, display name, paths
// resolved into the volume, and removal.
#include "platform/Drive.h"

#include "ScratchFolder.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// An empty rest gives the bare "X:" form, which the tests use beside the root form with a
// separator.
std::string Drive(char letter, const std::string& rest) { return std::string(1, letter) + ":" + rest; }

TEST(DriveTest, FolderVolumeGetsARemovableLetterAndItsPathsResolveIntoIt)
{
    ScratchFolder card;
    card.Write("FLASHPOD.IND", "x");
    const char letter = AddFolderVolume(card.Path(), "CARD");
    // A failed call returns 0, which this also catches; letters below D are not expected.
    ASSERT_GE(letter, 'D');
    // Bit 0 stands for A, so D is bit 3, with value 8.
    EXPECT_TRUE(GetLogicalDrives() & (1u << (letter - 'A')));
    EXPECT_EQ(GetDriveType(Drive(letter, "\\").c_str()), DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveType(Drive(letter, "").c_str()), DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveMediaType(letter), 0u); // a folder cannot say what medium it is

    SHFILEINFOA info;
    ASSERT_NE(SHGetFileInfo(Drive(letter, "\\").c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
    EXPECT_EQ(std::string(info.szDisplayName), std::string("CARD (") + letter + ":)");

    // Both separators, any case, and folders made on the volume.
    EXPECT_NE(GetFileAttributesA(Drive(letter, "\\flashpod.ind").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(CreateDirectoryA(Drive(letter, "/FPTARN").c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(card / "FPTARN"));
    HANDLE file = CreateFileA(Drive(letter, "/FPTARN/MgrTbl.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(std::filesystem::exists(card / "FPTARN/MgrTbl.dat"));
    // Mounted volumes belong to the process rather than to this test, so the letter has to be
    // given back.
    RemoveFolderVolume(card.Path());
}

TEST(DriveTest, VanishedVolumeHasNoRootAndItsLetterResolvesNowhere)
{
    ScratchFolder here;
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder is an empty one, so a path wrongly taken as relative would leave
    // something behind in it that the check below can see.
    std::filesystem::current_path(here.Path());
    // A volume can go away by being unmounted or by its folder disappearing while still mounted.
    // Both must look the same to callers.
    for (bool deleteFolder : {false, true}) {
        SCOPED_TRACE(deleteFolder ? "folder deleted" : "volume removed");
        ScratchFolder card;
        card.Write("FLASHPOD.IND", "x");
        const char letter = AddFolderVolume(card.Path());
        ASSERT_NE(letter, 0);
        if (deleteFolder)
            std::filesystem::remove_all(card.Path());
        else
            RemoveFolderVolume(card.Path());
        EXPECT_EQ(GetDriveType(Drive(letter, "\\").c_str()), DRIVE_NO_ROOT_DIR);
        EXPECT_FALSE(GetLogicalDrives() & (1u << (letter - 'A')));
        EXPECT_EQ(GetFileAttributesA(Drive(letter, "/FLASHPOD.IND").c_str()), INVALID_FILE_ATTRIBUTES);
        // This has to follow the failed attribute query directly, before another call can set a
        // different error.
        EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
        // Never a relative path into the current folder.
        EXPECT_FALSE(CreateDirectoryA(Drive(letter, "/FPTARN").c_str(), nullptr));
        // The bare letter is tried too, since it has no separator after the colon and could be
        // taken for a plain name.
        EXPECT_FALSE(CreateDirectoryA(Drive(letter, "").c_str(), nullptr));
        EXPECT_TRUE(std::filesystem::is_empty(here.Path()));
        // Frees the letter in the deleted-folder pass; in the other pass it removes the same path
        // a second time.
        RemoveFolderVolume(card.Path());
    }
    // The current folder is shared by the whole process, so later tests depend on this being
    // restored.
    std::filesystem::current_path(before);
}

TEST(DriveTest, LettersStayWithTheirVolumesWhileMounted)
{
    ScratchFolder first, second, third;
    const char a = AddFolderVolume(first.Path());
    const char b = AddFolderVolume(second.Path());
    ASSERT_NE(a, 0);
    // With both volumes mounted, the second one gets a higher letter.
    EXPECT_GT(b, a);
    RemoveFolderVolume(first.Path());
    // Adding a path that is already mounted returns its present letter, even though a lower one is
    // free by now.
    EXPECT_EQ(AddFolderVolume(second.Path()), b); // kept
    const char c = AddFolderVolume(third.Path());
    EXPECT_EQ(c, a); // the freed letter is taken again, as a card in the same slot gets its letter
    RemoveFolderVolume(second.Path());
    RemoveFolderVolume(third.Path());
    // A folder that does not exist gets no letter, and the result is 0.
    EXPECT_EQ(AddFolderVolume((first / "missing")), 0);
}

} // namespace
