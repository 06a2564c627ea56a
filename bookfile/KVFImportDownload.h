// Imports from a web address: the folder downloaded files go to and the download itself.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

// Appends the reader's temporary folder, with a trailing separator, to folder; appends nothing
// when the system has no usable temporary folder.
void GetImportTempFolder(CString& folder);

// Downloads the address in text into a new file "~KVF" + eight hex digits + ".tmp" of the
// import temporary folder; on success text becomes the file's path. A resource that cannot be
// fetched, is empty, or arrives incomplete gives FALSE and leaves no file behind.
BOOL DownloadUrlToTempFile(CString& text);

// The same download into the given folder (with its trailing separator).
BOOL DownloadUrlToFolder(CString& text, const CString& folder);
