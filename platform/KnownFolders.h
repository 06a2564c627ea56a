// The folders the system names for a user and for the running program.
#pragma once

#include "platform/Types.h"

#include <string>

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config. Empty when no home folder is known.
std::string GetUserConfigFolder();

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// With create, the folder and its missing parents are made (mode 0700). FALSE when no home
// folder is known or the folder cannot be made.
BOOL GetUserDataFolder(std::string* folder, BOOL create);

// Makes the folder with its missing parents, each new one private to the user (mode 0700).
// TRUE when the folder is there.
BOOL CreatePrivateFolders(const std::string& path);

// The folder of the running program's executable, without a trailing "/"; FALSE when unknown.
BOOL GetProgramFolder(std::string* folder);
