// Opening a web address in the desktop's browser. Only http and https addresses with a host are
// opened, so that an address a book names can never start a program or open a local file; any
// other is refused.
#pragma once

#include "platform/window/Window.h"

#include <functional>
#include <string>

// TRUE when the address was handed to the opener; FALSE (ERROR_ACCESS_DENIED) for a refused
// address, FALSE (ERROR_FILE_NOT_FOUND) when the opener failed.
BOOL OpenWebAddress(LPCWSTR url);
// The opener gets the checked address, fully encoded; an empty function restores the desktop's.
void SetWebAddressOpener(std::function<bool(const std::string& url)> opener);

// The shell's open verb, for web addresses only; above 32 on success, SE_ERR_ACCESSDENIED for a
// refused one.
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_FNF = 2;
HINSTANCE ShellExecute(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);
