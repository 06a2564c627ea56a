// Where object placement gets the record of a picture button. The default allocates without
// throwing; a test installs one that fails, to exercise the path where no record can be made.
#pragma once

class CRenderButtonInfo;

using ButtonRecordAllocator = CRenderButtonInfo* (*)();

// Installs `allocator` (null: the default) and returns the one it replaces.
ButtonRecordAllocator SetButtonRecordAllocator(ButtonRecordAllocator allocator);
