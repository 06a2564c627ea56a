// The templates of the program's two windows, as the program runs them: the bookshelf and the
// reader.
#pragma once

#include "app/main/QuilloApp.h"

SQuilloTemplates ProgramTemplates();
