// The readers' temporary folder, where files that books import from elsewhere are kept. It lies
// in this process's own temporary folder, is shared by the process's readers alive at the same
// time, and is removed with its files when the last of them is gone, so that no reader deletes
// files another one (of this process or another) still uses.
#pragma once

#include "platform/CString.h"

#include <memory>

class CKVFTempFolder {
public:
    // The folder of the readers alive now, made when the first of them asks; null when it cannot
    // be made.
    static std::shared_ptr<CKVFTempFolder> Acquire();
    // The same for a folder at the given path.
    static std::shared_ptr<CKVFTempFolder> Acquire(const CString& path);
    // Where the folder is made, for messages about a folder that could not be made.
    static CString IntendedPath();

    ~CKVFTempFolder();
    CKVFTempFolder(const CKVFTempFolder&) = delete;
    CKVFTempFolder& operator=(const CKVFTempFolder&) = delete;

    const CString& GetPath() const { return m_path; }

private:
    explicit CKVFTempFolder(const CString& path) : m_path(path) {}

    CString m_path;
};
