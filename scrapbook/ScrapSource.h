// What the engine reads of the book open in the reader window: five plain entries in a static
// table that the reader side implements and registers once. The engine calls them only through
// the forwarders below, which fail softly (as a table entry does without a current client) while
// no table is registered.
#pragma once

#include "platform/Types.h"

struct tagQBObjInfoSet;

struct ScrapSourceCallbacks {
    int (*checkObject)(DWORD objectId);
    tagQBObjInfoSet* (*openObject)(DWORD objectId);
    int (*readBytes)(tagQBObjInfoSet* record, DWORD offset, DWORD length, void* destination);
    int (*releaseObject)(tagQBObjInfoSet* record);
    WORD (*getKeyWord)();
};

// The table of the reader side (null: none).
void ScrapRegisterSourceCallbacks(const ScrapSourceCallbacks* table);

int ScrapSourceCheckObject(DWORD objectId);
tagQBObjInfoSet* ScrapSourceOpenObject(DWORD objectId);
int ScrapSourceReadBytes(tagQBObjInfoSet* record, DWORD offset, DWORD length, void* destination);
int ScrapSourceReleaseObject(tagQBObjInfoSet* record);
WORD ScrapSourceGetKeyWord();
