// A program test's settings and data in a scratch folder: the registry's machine and user folders
// under it, XDG_DATA_HOME its "userdata" folder, and the card-slot choice made so that no first-run
// dialog holds a start. All of it is undone when the object goes, also when a test ends early.
// The device link, which lives as long as the process, is made first over a folder of its own, so
// that no test's program makes it over that test's scratch folder, gone for the tests after it.
#pragma once

#include "app/AppEnvironment.h"

#include "platform/Registry.h"
#include "shelf/FolioComm.h"
#include "shelf/tests/FolioLinkRoot.h"

#include "tests/support/TestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class ScratchSettings {
public:
    explicit ScratchSettings(const TestFolder& folder, DWORD cardOption = 0, DWORD cardLetter = 0)
    {
        CFolioComm::Instance(FolioLinkRoot().c_str());
        std::filesystem::create_directories(folder.File("machine"));
        SetRegistryFolders(folder.File("machine").c_str(), folder.File("user").c_str());
        if (const char* dataHome = std::getenv("XDG_DATA_HOME"))
            m_savedDataHome = dataHome;
        setenv("XDG_DATA_HOME", folder.File("userdata").c_str(), 1);
        CAppEnvironment::Instance()->SetCardSlotSettings(cardOption, cardLetter);
    }
    ~ScratchSettings()
    {
        SetRegistryFolders(nullptr, nullptr);
        if (m_savedDataHome)
            setenv("XDG_DATA_HOME", m_savedDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;

private:
    std::optional<std::string> m_savedDataHome;
};
