// The settings of a bookshelf window test pointed at a scratch data root under a test folder: the
// registry's machine and user folders there, "RootDataPath" its "root" folder, and the card-slot
// settings, as an installation and the card-slot dialog would leave them.
#pragma once

#include "app/AppEnvironment.h"

#include "platform/Registry.h"

#include "tests/support/TestFolder.h"

#include <filesystem>
#include <string>

// The PC disk shelf's book folder (made, with a closing "/"), or empty when the settings could
// not be written. SetRegistryFolders(nullptr, nullptr) undoes it.
inline std::string UseScratchDataRoot(const TestFolder& folder, DWORD cardOption, char cardLetter = 'Z')
{
    std::filesystem::create_directories(folder.File("machine"));
    SetRegistryFolders(folder.File("machine").c_str(), folder.File("user").c_str());
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarn Corporation\\Lectoria", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return std::string();
    const std::string root = folder.File("root");
    RegSetValueExA(key, "RootDataPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                   static_cast<DWORD>(root.size() + 1));
    RegCloseKey(key);
    CAppEnvironment::Instance()->SetCardSlotSettings(cardOption, static_cast<DWORD>(cardLetter));
    CString data;
    CAppEnvironment::Instance()->GetAppDataFolder(data);
    const std::string books = std::string(static_cast<const char*>(data)) + "/DATA/EBOOK/KOVA/BOOK/";
    std::filesystem::create_directories(books);
    return books;
}
