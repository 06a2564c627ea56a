// The program's string table: every user message and format by its id.
#pragma once

#include "platform/Types.h"

// The text of string id, or nullptr for an id the table does not hold.
const char* LoadResString(UINT id);
