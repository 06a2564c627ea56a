// A file replaced as a whole: the new contents are written to a temporary file in the target's
// folder, flushed to disk and renamed over the target, so that the target is at every moment
// either the old file whole or the new file whole, whatever happens while it is written (a full
// disk, a crash, a pulled power cord).
#pragma once

#include "platform/Handle.h"
#include "platform/Types.h"

#include <string>

// When Commit makes the rename itself durable (the new file's contents always are before it).
enum class FolderFlush {
    Now, // the folder is flushed before Commit returns
    Deferred, // by FlushDeferredFolders, which runs by itself before anything could depend on it
};

class CAtomicFileWriter {
public:
    CAtomicFileWriter() = default;
    // Deletes the temporary file unless Commit succeeded.
    ~CAtomicFileWriter();
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    // Creates a fresh temporary file beside targetPath, open for writing. permissions: the POSIX
    // permission bits of the new file, or -1 for those of the file it replaces (the usual ones,
    // under the process's file mask, when there is none). ownerTag, when given, goes into the
    // temporary file's name: "<target>.<ownerTag>.<4 hexadecimal digits>.tmp", so that whoever
    // finds the file left behind can tell whose it was. FALSE with the last error set.
    BOOL Begin(const char* targetPath, int permissions = -1, const char* ownerTag = nullptr);
    // The temporary file; INVALID_HANDLE_VALUE before Begin.
    HANDLE GetHandle() const { return m_handle; }
    // Flushes and closes the temporary file and renames it over the target. FALSE, with the
    // target untouched and the temporary file deleted, when any step fails. With
    // FolderFlush::Deferred a power cut or a medium pulled out before the folder is flushed may
    // still undo the rename (leaving the old target or none, never a part of the new one); many
    // files committed into one folder then cost one flush of the folder instead of one each.
    BOOL Commit(FolderFlush folder = FolderFlush::Now);
    // Closes and deletes the temporary file; the target stays as it was.
    void Abandon();

    const std::string& GetTempPath() const { return m_tempPath; }

private:
    std::string m_targetPath;
    std::string m_tempPath;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// Flushes the folders of the renames committed with FolderFlush::Deferred, so that those files
// are on disk under their names. It also runs by itself, ignoring failures, before a Commit with
// FolderFlush::Now renames (a file written later never reaches the disk before them, such as a
// list of the files copied), and when the process ends; and, failing the call when it fails,
// before DeleteFileA and RemoveDirectoryA remove anything (a move deletes its source only once
// its copy is on disk). Each folder is held open until then. FALSE with the last error when a
// folder could not be flushed (its medium failed or went away); the folders are forgotten all
// the same.
BOOL FlushDeferredFolders();

// For tests: called by every Commit after the temporary file is complete and closed and before
// the rename; null (the default) calls nothing. A test makes the process end here to see what a
// crash at that moment leaves behind.
void SetAtomicFileBeforeRenameHook(void (*hook)(const char* tempPath, const char* targetPath));
