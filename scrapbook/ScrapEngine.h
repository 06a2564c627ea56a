// The scrapbook engine's process-wide state and its session: where the files are, the checks of
// the scrapbook, the working and temporary files, and the entry point ScrapAdd.
//
// The scrapbook is a book file, CBSCRAP.kvf in the PC disk shelf's book folder under the data
// root (the machine setting RootDataPath), to which the reader adds scraps. The engine is not
// reentrant and its state is not guarded: one scrap at a time, on the reader window's thread.
#pragma once

#include "platform/Handle.h"
#include "platform/SystemTime.h"
#include "platform/Types.h"
#include "scrapbook/ScrapConvertBitmap.h"
#include "scrapbook/ScrapFileIo.h"
#include "scrapbook/ScrapResult.h"

#include <string>
#include <vector>

// The key word of every scrapbook the engine writes: the scrapbook marker in the high byte and
// the fixed key byte its streams are scrambled with in the low byte.
constexpr BYTE SCRAP_MARKER = 0xFF;
constexpr BYTE SCRAP_FIXED_KEY_BYTE = 0x6D;
constexpr WORD SCRAP_KEY_WORD = WORD(SCRAP_MARKER << 8 | SCRAP_FIXED_KEY_BYTE);

// Fixed object ids of the template.
constexpr DWORD SCRAP_PAGE_TREE_ID = 53;
constexpr DWORD SCRAP_BOOK_ATR_ID = 54;

// Free room asked for beyond the scrapbook's size.
constexpr ULONGLONG SCRAP_SPARE_ROOM = 0x100000;

// One object of the new scrapbook: where its bytes are now and where they go.
struct ScrapObjectNode {
    DWORD id = 0;
    WORD type = 0;
    HANDLE file = INVALID_HANDLE_VALUE; // the old scrapbook or a temporary file of the session
    DWORD offset = 0;
    DWORD size = 0;
    DWORD newOffset = 0; // set while the new file is written
};

constexpr size_t SCRAP_NO_NODE = size_t(-1);

enum ScrapKind : int { SCRAP_KIND_TEMPLATE = 1, SCRAP_KIND_EXISTING = 2 };

struct ScrapEngineState {
    std::vector<ScrapObjectNode> objects;
    DWORD highestId = 0;
    size_t pageTreeNode = SCRAP_NO_NODE;
    size_t lastPageNode = SCRAP_NO_NODE;
    size_t tocNode = SCRAP_NO_NODE;
    // The key word of the new file; its low byte scrambles the streams the engine writes.
    WORD keyWord = 0;
    // The old scrapbook's own key word differs from keyWord (its key byte was 0): the copied
    // header gets keyWord.
    BOOL rekeyHeader = FALSE;

    int kind = 0;
    HANDLE scrapbook = INVALID_HANDLE_VALUE;
    std::string scrapbookPath; // the file scrapbook reads: the live scrapbook or the template
    DWORD scrapbookSize = 0;
    CScrapTempFile tmpFile; // "TMP": objects the scrap creates or rewrites
    CScrapTempFile tocFile; // "TOC": the rewritten table of contents
    CScrapTempFile pageFile; // "PAGE": a new list page
    // Today's title from scrp.inf (Shift_JIS bytes); empty for the default title.
    std::string title;
    std::string workingFolder;
    std::string liveScrapbookPath;
};

ScrapEngineState& ScrapState();

// The folder of the program's own scrapbook data (template, thumbnail, schedule, new file and
// backup): the program's folder + "/opt/tarn/eBook/etc/", with a trailing "/".
BOOL ScrapGetWorkingFolder(std::string* folder);
// For tests: the working folder to use instead (null restores the program's).
void ScrapSetWorkingFolder(const char* folder);

// The data root: RootDataPath of "SOFTWARE\Tarn Corporation\Lectoria" in the machine scope, in
// native form; the user's data folder when the value is missing or empty, as for every data
// folder of the program. FALSE when neither is known.
BOOL ScrapReadRootDataPath(std::string* root);
// The live scrapbook's path under the data root.
BOOL ScrapGetLiveScrapbookPath(std::string* path);

// Today's local date; tests may fix it (null restores the clock).
SYSTEMTIME ScrapToday();
void ScrapSetToday(const SYSTEMTIME* today);

// Session start: files located, free space checked, schedule read, state reset, scrapbook or
// template opened, temporary files made. The kind (1 or 2) or a negative ScrapResult.
int ScrapOpenSession();
// The scrapbook checks after a successful start: 0 or a negative ScrapResult.
int ScrapCheckScrapbook();
// Frees the object list, closes (and so deletes) the temporary files and closes the scrapbook.
void ScrapCloseSession();

// Appends a node for bytes of a temporary file; returns its index.
size_t ScrapAddNode(DWORD id, WORD type, HANDLE file, DWORD offset, DWORD size);
// The next free object id.
DWORD ScrapAllocateId();

// Keeps one scrap: a picture scrap when picture is given (the range arguments are then ignored),
// else the text range from (startBlockId, startOffset) to (endBlockId, endOffset) of the page.
int ScrapAdd(const char16_t* label, DWORD labelBytes, DWORD pageId, DWORD startBlockId, DWORD startOffset,
             DWORD endBlockId, DWORD endOffset, const ScrapPicture* picture);
