// For tests: a fault injector in the file layer. A test arms a CFileFaultInjector; at the n-th
// counted file operation (open, read, create, write, flush, close, rename or delete, or, when
// asked for, a folder flush) it runs the test's action (remove a folder, as a card pulled out)
// and/or fails that operation with a given error (disk full, an I/O error, a medium not ready),
// as the system would.
//
// The operations counted are those of the thread that armed the injector, or, with a folder
// given, those of any thread on paths under that folder. Operations the action itself makes are
// never counted. Disarmed (the default), the file calls pay one atomic load.
#pragma once

#include "platform/Types.h"

#include <functional>
#include <memory>
#include <string>

enum FileFaultOp : unsigned {
    FILE_FAULT_OPEN = 0x01, // CreateFileA of an existing file only (OPEN_EXISTING)
    FILE_FAULT_READ = 0x02, // ReadFile
    FILE_FAULT_CREATE = 0x04, // CreateFileA that may create or truncate
    FILE_FAULT_WRITE = 0x08, // WriteFile
    FILE_FAULT_FLUSH = 0x10, // FlushFileBuffers
    FILE_FAULT_CLOSE = 0x20, // CloseHandle of a file (the handle is closed even when it fails)
    FILE_FAULT_RENAME = 0x40, // MoveFileA, MoveFileExA
    FILE_FAULT_DELETE = 0x80, // DeleteFileA
    FILE_FAULT_ANY = 0xFF,
    // The flush of the folders of deferred renames (FlushDeferredFolders). Not among the above:
    // what earlier copies left to flush must not change the count of a file's own operations.
    FILE_FAULT_FOLDER_FLUSH = 0x100,
};

struct FileFaultPlan {
    unsigned ops = FILE_FAULT_ANY; // the operations that count
    // The counted operation that triggers, from 1; 0 never triggers (the injector only counts).
    unsigned nth = 0;
    // The error the triggered operation fails with; ERROR_SUCCESS lets it go on after the action.
    DWORD error = 0;
    // Once triggered, every later counted operation fails too (a medium that stays gone).
    bool sticky = false;
    // Run once, when the fault triggers, before the operation fails or goes on.
    std::function<void(FileFaultOp op, const char* path)> action;
    // Empty: the arming thread's operations; else operations of any thread on paths under it.
    std::string folder;
};

class CFileFaultInjector {
public:
    explicit CFileFaultInjector(FileFaultPlan plan);
    ~CFileFaultInjector();
    CFileFaultInjector(const CFileFaultInjector&) = delete;
    CFileFaultInjector& operator=(const CFileFaultInjector&) = delete;

    // Counted operations so far.
    unsigned GetCount() const;
    bool HasTriggered() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Called by the file layer before an operation on path (and otherPath, a rename's new name): the
// error to fail it with, or ERROR_SUCCESS to go on.
DWORD CheckFileFault(FileFaultOp op, const char* path, const char* otherPath = nullptr);
