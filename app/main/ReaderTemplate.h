// The reader window's template: the reader document, frame and view (resource 132).
#pragma once

#include "app/main/DocTemplates.h"

CReaderTemplate* MakeReaderTemplate();
