// The scrapbook engine's session and its entry point.
#include "scrapbook/ScrapEngine.h"

#include "bookfile/KVFObject.h"
#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/KnownFolders.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/TempFolder.h"
#include "scrapbook/ScrapFileWriter.h"
#include "scrapbook/ScrapPlacing.h"
#include "scrapbook/ScrapSchedule.h"
#include "scrapbook/ScrapSource.h"

#include <optional>

namespace {

constexpr const char* kProductKey = "SOFTWARE\\Tarn Corporation\\Lectoria";
constexpr const char* kWorkingSubfolder = "opt/tarn/eBook/etc/";
// The data folder is spelled as the settings and the bookshelf spell it ("DATA"), so that on a file
// system that tells case apart the scrapbook lies in the bookshelf's book folder.
constexpr const char* kLiveScrapbookTail = "Tarn Corporation/Lectoria/DATA/EBOOK/KOVA/BOOK/CBSCRAP.kvf";
// Only the first twelve bytes of an entry are used here: the id, the offset and the size, four
// bytes each.
constexpr DWORD kTableEntryLength = 16;

// Empty means no override, so the working folder comes from the program's folder and the date from
// the clock.
std::optional<std::string> g_workingFolder;
std::optional<SYSTEMTIME> g_today;

HANDLE OpenReadOnly(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The object table of the opened scrapbook into the object list.
BOOL ReadObjectTable(ScrapEngineState& state)
{
    BYTE header[32];
    if (state.scrapbookSize < sizeof header || !ScrapReadAt(state.scrapbook, 0, header, sizeof header))
        return FALSE;
    const DWORD count = LoadLE32(header + 16);
    const DWORD tableOffset = LoadLE32(header + 24);
    // The sum is made in 64 bits because a damaged count could wrap a 32-bit one: 0x10000000
    // entries of 16 bytes would come to 0 and pass.
    if (uint64_t(tableOffset) + uint64_t(count) * kTableEntryLength > state.scrapbookSize)
        return FALSE;
    std::vector<BYTE> table(size_t(count) * kTableEntryLength);
    if (count > 0 && !ScrapReadAt(state.scrapbook, tableOffset, table.data(), DWORD(table.size())))
        return FALSE;
    state.objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* entry = table.data() + size_t(i) * kTableEntryLength;
        ScrapObjectNode node;
        node.id = LoadLE32(entry);
        node.offset = LoadLE32(entry + 4);
        node.size = LoadLE32(entry + 8);
        node.file = state.scrapbook;
        BYTE type[2];
        // The type word lies at bytes 6 and 7 of the object, hence the least size of 8. Once the
        // range is known to lie inside the file, offset + 6 cannot overflow.
        if (node.size < 8 || uint64_t(node.offset) + node.size > state.scrapbookSize ||
            !ScrapReadAt(state.scrapbook, node.offset + 6, type, 2))
            return FALSE;
        node.type = LoadLE16(type);
        // ScrapAllocateId counts on from this value, so new ids lie above every id in the table.
        if (node.id > state.highestId)
            state.highestId = node.id;
        // Indexes are kept instead of pointers because the vector moves its nodes when it grows.
        // If an id or a contents object occurs twice, the later one counts.
        if (node.id == SCRAP_PAGE_TREE_ID)
            state.pageTreeNode = state.objects.size();
        if (node.type == KVF_TYPE_TOC)
            state.tocNode = state.objects.size();
        state.objects.push_back(node);
    }
    return TRUE;
}

// Leaves the scrapbook handle and the temporary files alone, so ScrapCloseSession has to run
// first.
void ResetState(ScrapEngineState& state)
{
    state.objects.clear();
    state.highestId = 0;
    state.pageTreeNode = state.lastPageNode = state.tocNode = SCRAP_NO_NODE;
    state.keyWord = 0;
    state.rekeyHeader = FALSE;
    state.kind = 0;
    state.scrapbookSize = 0;
    state.title.clear();
    state.liveScrapbookPath.clear();
    state.scrapbookPath.clear();
}

} // namespace

ScrapEngineState& ScrapState()
{
    static ScrapEngineState state;
    return state;
}

BOOL ScrapGetWorkingFolder(std::string* folder)
{
    if (g_workingFolder) {
        *folder = *g_workingFolder;
        return TRUE;
    }
    std::string program;
    return GetProgramFolder(&program) && ScrapBuildPath(program, kWorkingSubfolder, folder);
}

void ScrapSetWorkingFolder(const char* folder)
{
    if (folder)
        g_workingFolder = JoinPath(folder, "");
    else
        g_workingFolder.reset();
}

BOOL ScrapReadRootDataPath(std::string* root)
{
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) {
        char value[MAX_PATH] = {};
        // One byte is held back so that a value stored without its terminator still ends in a
        // zero. A longer value makes the query fail instead of being cut, and the function then
        // returns FALSE.
        DWORD type = 0, size = sizeof value - 1;
        status = RegQueryValueExA(key, "RootDataPath", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (status == ERROR_SUCCESS && type != REG_SZ)
            return FALSE;
        // An empty value falls through with a successful status and so reaches the default folder
        // below.
        if (status == ERROR_SUCCESS && value[0] != '\0') {
            *root = NativePath(value);
            return TRUE;
        }
    }
    // A value that is there but cannot be read (too long for a path) names no folder to fall
    // back from; only a missing or empty one means "the default place".
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return FALSE;
    return GetUserDataFolder(root, TRUE);
}

BOOL ScrapGetLiveScrapbookPath(std::string* path)
{
    std::string root;
    return ScrapReadRootDataPath(&root) && ScrapBuildPath(root, kLiveScrapbookTail, path);
}

SYSTEMTIME ScrapToday()
{
    if (g_today)
        return *g_today;
    FILETIME now, local;
    SYSTEMTIME today;
    GetSystemTimeAsFileTime(&now);
    // If the local time cannot be had, the UTC date is used, which may differ by a day around
    // midnight.
    if (!FileTimeToLocalFileTime(&now, &local) || !FileTimeToSystemTime(&local, &today))
        FileTimeToSystemTime(&now, &today);
    return today;
}

void ScrapSetToday(const SYSTEMTIME* today)
{
    if (today)
        g_today = *today;
    else
        g_today.reset();
}

// A failure returns at once and leaves open whatever was opened so far, so the caller must call
// ScrapCloseSession for negative results too, as ScrapAdd does.
int ScrapOpenSession()
{
    ScrapEngineState& state = ScrapState();
    ScrapCloseSession();
    ResetState(state);

    std::string root;
    if (!ScrapGetWorkingFolder(&state.workingFolder))
        return SCRAP_CANNOT_OPEN;
    if (!ScrapReadRootDataPath(&root) || !ScrapBuildPath(root, kLiveScrapbookTail, &state.liveScrapbookPath))
        return SCRAP_NO_ROOT;
    // Measured now but judged only when the scrapbook's size is known. A query that fails counts
    // as 0 bytes free and so ends in SCRAP_NO_DATA_ROOM.
    const ULONGLONG rootFree = ScrapFreeSpace(root.c_str());

    std::string schedulePath;
    if (ScrapBuildPath(state.workingFolder, SCRAP_SCHEDULE_NAME, &schedulePath)) {
        const SYSTEMTIME today = ScrapToday();
        // The day is passed as month * 100 + day, without the year: 5 March is 305 and 25 December
        // is 1225. If the path cannot be built, the title stays empty and the default one applies.
        state.title = ScrapReadScheduleTitle(schedulePath, today.wMonth * 100 + today.wDay);
    }

    // What killed writers left: the session files of ended processes go with their folders, and
    // the staging files beside the scrapbook whose writer is gone.
    const std::string& privateFolder = PrivateTempFolder();
    if (!privateFolder.empty())
        RemoveEndedProcessFolders(privateFolder);
    ScrapRemoveDeadStaging(state.liveScrapbookPath.substr(0, state.liveScrapbookPath.rfind('/') + 1));

    const std::string& tempFolder = ProcessTempFolder();
    if (tempFolder.empty())
        return SCRAP_CANNOT_OPEN;
    const ULONGLONG tempFree = ScrapFreeSpace(tempFolder.c_str());

    state.scrapbook = OpenReadOnly(state.liveScrapbookPath);
    state.scrapbookPath = state.liveScrapbookPath;
    state.kind = SCRAP_KIND_EXISTING;
    if (state.scrapbook == INVALID_HANDLE_VALUE) {
        // Only a scrapbook that is not there is made anew: one that exists but does not open now
        // (in use, unreadable) would be replaced by an empty one and its scraps lost.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return SCRAP_CANNOT_OPEN;
        std::string templatePath;
        if (ScrapBuildPath(state.workingFolder, SCRAP_TEMPLATE_NAME, &templatePath))
            state.scrapbook = OpenReadOnly(templatePath);
        state.scrapbookPath = templatePath;
        state.kind = SCRAP_KIND_TEMPLATE;
        if (state.scrapbook == INVALID_HANDLE_VALUE)
            return SCRAP_CANNOT_OPEN;
    }
    if (!ScrapFileSize(state.scrapbook, &state.scrapbookSize))
        return SCRAP_CANNOT_OPEN;

    // The sum is 64-bit, so a scrapbook near 4 GB does not wrap. A scrapbook of 3 MB needs 4 MB
    // free in the temporary folder and again under the data root.
    const ULONGLONG need = ULONGLONG(state.scrapbookSize) + SCRAP_SPARE_ROOM;
    if (tempFree < need)
        return SCRAP_NO_ROOM_OR_SWAP;
    if (rootFree < need)
        return SCRAP_NO_DATA_ROOM;

    // Made last, so a session refused for lack of room creates no files. If one of them fails,
    // ScrapCloseSession removes those made before it.
    if (!state.tmpFile.Create("TMP") || !state.tocFile.Create("TOC") || !state.pageFile.Create("PAGE"))
        return SCRAP_CANNOT_OPEN;
    return state.kind;
}

// Runs once per opened session, because reading the table appends to the list. It also settles the
// key word, which must be known before any stream is written.
int ScrapCheckScrapbook()
{
    ScrapEngineState& state = ScrapState();
    // The order matters: the receiving page is looked for only after the table has been read and
    // both the page tree and the contents were found.
    if (!ReadObjectTable(state) || state.pageTreeNode == SCRAP_NO_NODE || state.tocNode == SCRAP_NO_NODE ||
        state.highestId == 0 || !ScrapFindReceivingPage())
        return SCRAP_DAMAGED;
    if (state.objects.size() > SCRAP_MAX_OBJECTS)
        return SCRAP_FULL;

    BYTE keyWord[2];
    if (!ScrapReadAt(state.scrapbook, 10, keyWord, 2))
        return SCRAP_DAMAGED;
    const WORD fileKeyWord = LoadLE16(keyWord);
    if (HIBYTE(fileKeyWord) == 0)
        return SCRAP_NOT_SCRAPBOOK;
    if (state.kind == SCRAP_KIND_TEMPLATE) {
        state.keyWord = SCRAP_KEY_WORD;
    } else {
        // An existing scrapbook keeps its own key byte, so that its old scrambled streams and
        // the new ones read with the one key the header names; key byte 0 scrambles nothing, so
        // the fixed byte takes its place and is written into the header.
        const BYTE keyByte = LOBYTE(fileKeyWord) != 0 ? LOBYTE(fileKeyWord) : SCRAP_FIXED_KEY_BYTE;
        // The high byte becomes the marker and the low byte the chosen key: 0xFF42 in the file
        // stays 0xFF42, while 0xFF00 becomes 0xFF6D and has the header rewritten.
        state.keyWord = WORD(SCRAP_MARKER << 8 | keyByte);
        state.rekeyHeader = LOBYTE(fileKeyWord) == 0;
    }
    return 0;
}

// May be called with no session open. The paths, kind, title and key word stay in the state until
// the next ResetState, so they can still be read after the close.
void ScrapCloseSession()
{
    ScrapEngineState& state = ScrapState();
    state.objects.clear();
    state.objects.shrink_to_fit();
    state.tmpFile.Close();
    state.tocFile.Close();
    state.pageFile.Close();
    if (state.scrapbook != INVALID_HANDLE_VALUE) {
        CloseHandle(state.scrapbook);
        state.scrapbook = INVALID_HANDLE_VALUE;
    }
}

// The node borrows the file handle and does not own it, so the file must stay open until the new
// scrapbook is built. highestId is not raised here; new ids come from ScrapAllocateId.
size_t ScrapAddNode(DWORD id, WORD type, HANDLE file, DWORD offset, DWORD size)
{
    ScrapEngineState& state = ScrapState();
    ScrapObjectNode node;
    node.id = id;
    node.type = type;
    node.file = file;
    node.offset = offset;
    node.size = size;
    state.objects.push_back(node);
    return state.objects.size() - 1;
}

// With 120 as the highest id the next is 121. An id is not given back when the copy it was meant
// for fails.
DWORD ScrapAllocateId() { return ++ScrapState().highestId; }

// Opens and checks the session, places the scrap in the temporary files, builds the new file from
// the object list and swaps it in. Each stage reports failure as a negative number, and every exit
// closes the session first. On success the result is the kind, 1 or 2.
int ScrapAdd(const char16_t* label, DWORD labelBytes, DWORD pageId, DWORD startBlockId, DWORD startOffset,
             DWORD endBlockId, DWORD endOffset, const ScrapPicture* picture)
{
    const int kind = ScrapOpenSession();
    if (kind < 0) {
        ScrapCloseSession();
        return kind;
    }
    int check = ScrapCheckScrapbook();
    if (check < 0) {
        ScrapCloseSession();
        return check;
    }

    // Only the low 16 bits of the length are kept, so labelBytes must be below 65536.
    ScrapLabel scrapLabel{label, WORD(labelBytes & 0xFFFF)};
    int placed = 0;
    if (picture) {
        ScrapBitmap bitmap;
        if (ScrapConvertBitmap(*picture, &bitmap) != 0) {
            ScrapCloseSession();
            return SCRAP_CANNOT_OPEN;
        }
        // The page is checked for a picture too, although the other range arguments are ignored.
        // From here on each path has to free the converted bitmap.
        if (ScrapSourceCheckObject(pageId) < 0) {
            ScrapFreeBitmap(&bitmap);
            ScrapCloseSession();
            return SCRAP_SOURCE_REFUSED;
        }
        placed = ScrapPlacePicture(bitmap, scrapLabel);
        ScrapFreeBitmap(&bitmap);
    } else {
        if (ScrapSourceCheckObject(pageId) < 0) {
            ScrapCloseSession();
            return SCRAP_SOURCE_REFUSED;
        }
        placed = ScrapPlaceRange(pageId, startBlockId, startOffset, endBlockId, endOffset, scrapLabel);
    }
    if (placed < 0) {
        ScrapCloseSession();
        return placed;
    }
    // Must come before the session is closed: the nodes name their bytes by handles to the old
    // scrapbook and the temporary files.
    if (ScrapBuildNewFile(kind) < 0) {
        ScrapCloseSession();
        return SCRAP_WRITE_FAILED;
    }
    // The swap comes after the close so that the engine no longer holds the live scrapbook open
    // while it is being replaced.
    ScrapCloseSession();
    if (ScrapSwapFiles() < 0)
        return SCRAP_NO_ROOM_OR_SWAP;
    return kind;
}
