// The data root of the device link of a test process: the link is made once per process, over
// the data root of its first use, so every test of the link uses this one.
#pragma once

#include "tests/support/TestFolder.h"

#include <filesystem>
#include <string>

inline const std::string& FolioLinkRoot()
{
    static TestFolder folder;
    static const bool made = [] {
        std::filesystem::create_directories(folder.File("DATA/TEMP/QUILLO_RAM"));
        std::filesystem::create_directories(folder.File("DATA/TEMP/QUILLO_FP"));
        return true;
    }();
    (void)made;
    return folder.Path();
}
