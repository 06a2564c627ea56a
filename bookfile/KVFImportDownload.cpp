#include "bookfile/KVFImportDownload.h"

#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/TempFolder.h"
#include "platform/net/UrlDownloader.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The copy buffer when the length is unknown or larger.
constexpr DWORD kDownloadPieceBytes = 0x100000;

// Copies the body into file; FALSE on a failed read or write, an empty body, or fewer bytes than
// announced.
BOOL CopyBody(IUrlDownload& download, HANDLE file, DWORD pieceBytes, const ULONGLONG* announced)
{
    std::vector<BYTE> buffer(pieceBytes);
    ULONGLONG total = 0;
    for (;;) {
        DWORD read = 0;
        if (!download.Read(buffer.data(), pieceBytes, &read))
            return FALSE;
        if (read == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(file, buffer.data(), read, &written, nullptr) || written != read)
            return FALSE;
        total += read;
    }
    if (total == 0 || (announced && total < *announced)) {
        SetLastError(ERROR_HANDLE_EOF);
        return FALSE;
    }
    return TRUE;
}

} // namespace

void GetImportTempFolder(CString& folder)
{
    char temp[MAX_PATH] = {};
    DWORD length = GetTempPathA(MAX_PATH, temp);
    if (length > 0 && length < MAX_PATH) {
        folder += temp;
        folder += "KVF/";
    }
}

BOOL DownloadUrlToTempFile(CString& text)
{
    CString folder;
    GetImportTempFolder(folder);
    if (folder.IsEmpty())
        return FALSE;
    // The reader normally holds the folder already; it lies inside the private temporary folder,
    // so making it here when it is missing exposes nothing.
    CString withoutSeparator(folder.GetString(), folder.GetLength() - 1);
    DWORD attributes = GetFileAttributesA(withoutSeparator);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!CreateDirectoryA(withoutSeparator, nullptr))
            return FALSE;
    }
    return DownloadUrlToFolder(text, folder);
}

BOOL DownloadUrlToFolder(CString& text, const CString& folder)
{
    std::unique_ptr<IUrlDownload> download = GetUrlDownloader().Open(text);
    if (!download)
        return FALSE;

    ULONGLONG length = 0;
    const bool known = download->QueryContentLength(&length);
    if (known && length == 0) {
        SetLastError(ERROR_HANDLE_EOF);
        return FALSE;
    }
    const DWORD pieceBytes = known && length < kDownloadPieceBytes ? static_cast<DWORD>(length) : kDownloadPieceBytes;

    // A name of its own for every download, made exclusively: never an existing file or a link.
    std::string path;
    HANDLE file = CreateUniqueFile(folder, "~KVF", ".tmp", &path);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;

    BOOL copied = CopyBody(*download, file, pieceBytes, known ? &length : nullptr);
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!copied) {
        DeleteFileA(path.c_str());
        SetLastError(error);
        return FALSE;
    }
    text = CString(path);
    return TRUE;
}
