// A font object for the gaiji tests: one external character, U+E000, drawn as a filled square
// in an embedded face of the given name.
#pragma once

#include "tests/support/ObjectWriter.h"

#include <string>

constexpr char16_t kGaijiCode = 0xE000;

ObjectWriter GaijiFontObject(DWORD id, const std::u16string& face);
