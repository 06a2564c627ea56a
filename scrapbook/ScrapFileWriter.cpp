// Writing and swapping the scrapbook file.
#include "scrapbook/ScrapFileWriter.h"

#include "bookfile/XMLParserFacade.h"
#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/FileApi.h"
#include "platform/Path.h"
#include "platform/TextConv.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapFileIo.h"

#include <cstdio>

namespace {

// Builds a complete scrapbook file in the working folder from the engine's object list, then swaps
// it over the live scrapbook. ScrapBuildNewFile prepares a header region of 4096 bytes, either
// fresh or taken from the old scrapbook, and WriteObjectsAndTable appends the objects and their
// table and patches the table's position back into the header. ScrapSwapFiles works from the
// finished file on disk, so a successful build has to come first. Both halves read the shared
// engine state through its accessor functions, and the metadata pieces are joined as Shift_JIS
// bytes.
BOOL (*g_swapFailureHook)(ScrapSwapStep) = nullptr;

// The metadata block starts right after these 84 bytes and the thumbnail follows it; their lengths
// stand at offsets 76 and 80.
constexpr DWORD kFixedHeaderLength = 84;
// Three 16-bit values, year, month and day, stored directly after the thumbnail.
constexpr DWORD kCreationDateLength = 6;

// Literals here are UTF-8 while the metadata is Shift_JIS. Text that is already Shift_JIS, such as
// the title, is joined outside this call so that it is not converted twice.
std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }

std::string Format(const char* format, int a, int b, int c)
{
    // The longest format, the Japanese creation line, takes 24 bytes of UTF-8 text and 8 digits
    // for a four-digit year, so it fits with room to spare.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// Gives INVALID_HANDLE_VALUE for a path that cannot be built as well as for a failed open, so
// callers need one check.
HANDLE OpenInWorkingFolder(const char* name, DWORD access, DWORD disposition)
{
    std::string folder, path;
    if (!ScrapGetWorkingFolder(&folder) || !ScrapBuildPath(folder, name, &path))
        return INVALID_HANDLE_VALUE;
    // A pure reader lets other readers in; an open that writes shares nothing.
    DWORD share = access == GENERIC_READ ? FILE_SHARE_READ : 0;
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL FailStep(ScrapSwapStep step) { return g_swapFailureHook && g_swapFailureHook(step); }

// Makes the folders of the path that do not exist yet; each existing one is found whatever the
// case of its name.
BOOL MakeFolders(const std::string& folder)
{
    std::string current;
    size_t start = 0;
    if (!folder.empty() && folder[0] == '/') {
        current = "/";
        start = 1;
    }
    // Empty parts are skipped. For "/a//b" the rounds see "a", an empty part and "b", after which
    // start is 6, past the size of 5, and the loop ends.
    while (start <= folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        if (end > start) {
            std::string candidate = JoinPath(current, folder.substr(start, end - start));
            std::string found;
            if (ResolvePathNoCase(candidate.c_str(), &found)) {
                // The spelling found on disk becomes the base for the next part, so new folders go
                // under the existing one instead of a twin that differs in case.
                current = found;
            } else {
                if (!CreateDirectoryA(candidate.c_str(), nullptr))
                    return FALSE;
                current = candidate;
            }
        }
        start = end + 1;
    }
    return TRUE;
}

// Expects the file to be positioned where the first object belongs, which both callers arrange by
// first writing exactly 4096 bytes.
BOOL WriteObjectsAndTable(HANDLE file, ScrapEngineState& state)
{
    for (ScrapObjectNode& node : state.objects) {
        // The new position is kept in the node because the table and the contents fields below are
        // written from it.
        node.newOffset = ScrapTell(file);
        // Nodes can share a source file, so each copy seeks to its own offset first. A node
        // without a file fails the whole build.
        if (node.file == INVALID_HANDLE_VALUE || node.newOffset == INVALID_SET_FILE_POINTER ||
            !ScrapSeek(node.file, node.offset) || !ScrapCopyBytes(node.file, file, node.size))
            return FALSE;
    }
    DWORD position = ScrapTell(file);
    if (position == INVALID_SET_FILE_POINTER)
        return FALSE;
    // Zero bytes up to the next multiple of 16, and a whole 16 when already there.
    DWORD padding = 16 - position % 16;
    if (!ScrapWriteZeros(file, padding))
        return FALSE;
    // An end at 5000 takes 8 zero bytes and puts the table at 5008; an end at 5008 takes 16 and
    // puts it at 5024.
    const DWORD tableOffset = position + padding;
    for (const ScrapObjectNode& node : state.objects) {
        // Sixteen bytes per object, in list order; the last four stay zero.
        BYTE entry[16] = {};
        StoreLE32(entry, node.id);
        StoreLE32(entry + 4, node.newOffset);
        StoreLE32(entry + 8, node.size);
        if (!ScrapWriteAll(file, entry, sizeof entry))
            return FALSE;
    }
    // Without a table of contents both fields are written as zero, which also clears the values
    // carried over in an old header.
    DWORD tocId = 0, tocOffset = 0;
    if (state.tocNode != SCRAP_NO_NODE) {
        tocId = state.objects[state.tocNode].id;
        tocOffset = state.objects[state.tocNode].newOffset;
    }
    // These fields can be filled only now, since the offsets are known once the objects are
    // written.
    return ScrapPatchU32(file, 24, tableOffset) && ScrapPatchU32(file, 68, tocId) && ScrapPatchU32(file, 72, tocOffset);
}

// The old scrapbook's first 4096 bytes with the new count, 0 at offset 20, and the key word of
// the new file when the old one carried key byte 0. FALSE for a header region that reaches past
// 4096 bytes: its metadata or thumbnail would be overwritten by the objects.
BOOL ReadOldHeader(ScrapEngineState& state, BYTE* region)
{
    // A scrapbook shorter than 4096 bytes is accepted from 84 bytes up; the rest of the region
    // keeps the zeros the caller put there.
    DWORD length = state.scrapbookSize < SCRAP_HEADER_REGION ? state.scrapbookSize : SCRAP_HEADER_REGION;
    if (length < kFixedHeaderLength || !ScrapReadAt(state.scrapbook, 0, region, length))
        return FALSE;
    // The sum is 64-bit so that a huge thumbnail length cannot wrap round and pass. A block of 400
    // and a thumbnail of 3000 end at 3484 and fit.
    const uint64_t regionEnd = uint64_t(kFixedHeaderLength) + LoadLE16(region + 76) + LoadLE32(region + 80);
    if (regionEnd > SCRAP_HEADER_REGION)
        return FALSE;
    StoreLE32(region + 16, DWORD(state.objects.size()));
    StoreLE32(region + 20, 0);
    if (state.rekeyHeader)
        StoreLE16(region + 10, state.keyWord);
    return TRUE;
}

} // namespace

// Joins the shared pieces in document order, with the title and the creation line between them.
// The title is escaped but not converted, so it must arrive as Shift_JIS.
std::string ScrapMetadataText(const std::string& title, const SYSTEMTIME& date)
{
    const int year = date.wYear, mm = date.wMonth, dd = date.wDay;
    const char* end = "\r\n";
    std::string text = ScrapMetadataHead();
    text += Sjis("<Title reading=\"ＳＣＲＡＰＢＯＯＫ\"> ") +
            (title.empty() ? Sjis("ＳＣＲＡＰＢＯＯＫ") : XmlEscapeText(title)) + " </Title>" + end;
    text += ScrapMetadataAuthor(date);
    text += std::string("<BookID> CBSCRAP </BookID>") + end;
    text += ScrapMetadataPublisher();
    // The width of two is a minimum, so the year keeps its four digits: 2024, 3 and 5 give
    // 2024年03月05日.
    text += Sjis(Format("新規作成　%02d年%02d月%02d日", year, mm, dd).c_str()) + end;
    text += ScrapMetadataTail(date);
    return text;
}

std::string ScrapMetadataDigits(const SYSTEMTIME& date)
{
    // The remainder keeps the year to two digits: 5 March 2024 gives 240305.
    return Format("%02d%02d%02d", date.wYear % 100, date.wMonth, date.wDay);
}

// Takes ASCII digits only, since the second byte is computed from the distance to '0': '3' becomes
// 0x82 0x52.
std::string ScrapFullWidthDigits(const std::string& digits)
{
    std::string out;
    for (char c : digits) {
        out += char(0x82);
        out += char(0x4F + (c - '0'));
    }
    return out;
}

std::string ScrapMetadataHead()
{
    return "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n<Info version=\"1.0\">\r\n<BookInfo>\r\n";
}

std::string ScrapMetadataAuthor(const SYSTEMTIME& date)
{
    // The same digits appear twice, full-width in the reading attribute and plain in the element's
    // text.
    const std::string digits = ScrapMetadataDigits(date);
    return Sjis("<Author reading=\"サクセイビ") + ScrapFullWidthDigits(digits) + "\">" + Sjis("作成日 ") + digits +
           " </Author>\r\n";
}

std::string ScrapMetadataPublisher()
{
    const std::string quillo = Sjis("クイロフォーウィンドウズ");
    const char* end = "\r\n";
    std::string text;
    text += "<Publisher reading=\"" + quillo + "\">Quillo for Windows</Publisher>" + end;
    text += "<Label reading=\"" + quillo + "\">Quillo for Windows</Label>" + end;
    text += Sjis("<Category> スクラップブック </Category>") + end;
    text += std::string("<Classification> </Classification>") + end;
    // The element is left open here for the caller's own lines; ScrapMetadataTail closes it.
    text += std::string("<FreeText>") + end;
    return text;
}

std::string ScrapMetadataTail(const SYSTEMTIME& date)
{
    const char* end = "\r\n";
    std::string text;
    text += std::string("</FreeText>") + end;
    text += std::string("</BookInfo>") + end;
    text += std::string("<DocInfo>") + end;
    text += std::string("<Language> ja </Language>") + end;
    text += std::string("<Creator> FPENGINE 1.0 </Creator>") + end;
    text += "<CreationDate> " + Format("%04d-%02d-%02d", date.wYear, date.wMonth, date.wDay) + "</CreationDate>" + end;
    text += std::string("<Producer>Quillo for Windows</Producer>") + end;
    text += std::string("<Page> </Page>") + end;
    text += std::string("</DocInfo>") + end;
    text += std::string("</Info>") + end;
    return text;
}

// Writes at the file's current position and leaves it after the text, so a caller that wants to
// read the text back must seek first.
BOOL ScrapWriteMetadata(HANDLE file)
{
    std::string text = ScrapMetadataText(ScrapState().title, ScrapToday());
    return ScrapWriteAll(file, text.data(), DWORD(text.size()));
}

BOOL ScrapFreshHeaderFits(DWORD metadataBlockLength, DWORD thumbnailLength)
{
    // The block length has to fit the 16-bit header field. With 84 bytes before and 6 after, block
    // and thumbnail together may take 4096 - 90 = 4006 bytes.
    return metadataBlockLength <= 0xFFFF &&
           uint64_t(kFixedHeaderLength) + metadataBlockLength + thumbnailLength + kCreationDateLength <=
               SCRAP_HEADER_REGION;
}

BOOL ScrapWriteFreshBook(HANDLE file, HANDLE metadataBlock, HANDLE thumbnail, WORD keyWord, const SYSTEMTIME& date)
{
    DWORD metadataLength = 0, thumbnailLength = 0;
    if (!ScrapFileSize(metadataBlock, &metadataLength) || !ScrapFileSize(thumbnail, &thumbnailLength) ||
        !ScrapFreshHeaderFits(metadataLength, thumbnailLength))
        return FALSE;

    // Fields not set below stay zero; the table offset and the contents fields are among them
    // until WriteObjectsAndTable patches them.
    BYTE header[kFixedHeaderLength] = {'K', 0, 'V', 0, 'F', 0, 0, 0};
    StoreLE16(header + 8, SCRAP_FORMAT_VERSION);
    StoreLE16(header + 10, keyWord);
    StoreLE32(header + 12, SCRAP_BOOK_ATR_ID);
    StoreLE32(header + 16, DWORD(ScrapState().objects.size()));
    StoreLE16(header + 36, 1);
    StoreLE16(header + 38, 1600);
    StoreLE16(header + 42, 600);
    StoreLE16(header + 44, 800);
    StoreLE16(header + 46, 24);
    StoreLE16(header + 76, WORD(metadataLength));
    StoreLE16(header + 78, SCRAP_THUMBNAIL_TYPE_BMP);
    StoreLE32(header + 80, thumbnailLength);
    BYTE creation[kCreationDateLength];
    StoreLE16(creation, date.wYear);
    StoreLE16(creation + 2, date.wMonth);
    StoreLE16(creation + 4, date.wDay);
    // The fit check above guarantees that this is at most 4096, so the zero count computed from it
    // cannot wrap below zero.
    const DWORD regionEnd = kFixedHeaderLength + metadataLength + thumbnailLength + kCreationDateLength;
    // The order of the writes is the layout of the file. Both sources are rewound because their
    // positions may stand at the end, as the metadata block's does after compression.
    return ScrapWriteAll(file, header, sizeof header) && ScrapSeek(metadataBlock, 0) &&
           ScrapCopyBytes(metadataBlock, file, metadataLength) && ScrapSeek(thumbnail, 0) &&
           ScrapCopyBytes(thumbnail, file, thumbnailLength) && ScrapWriteAll(file, creation, sizeof creation) &&
           ScrapWriteZeros(file, SCRAP_HEADER_REGION - regionEnd) && WriteObjectsAndTable(file, ScrapState());
}

// Every kind other than the template kind keeps the old scrapbook's header.
int ScrapBuildNewFile(int kind)
{
    ScrapEngineState& state = ScrapState();
    // Everything the header needs is prepared before newscrap.kvf is touched.
    CScrapTempFile metadataText, metadataBlock;
    ScrapHandleCloser thumbnail{INVALID_HANDLE_VALUE};
    BYTE oldHeader[SCRAP_HEADER_REGION] = {};
    if (kind == SCRAP_KIND_TEMPLATE) {
        // The text is rewound between writing and compressing, because compression reads from the
        // current position and would otherwise find no input.
        if (!metadataText.Create("BIX") || !metadataBlock.Create("BIZ") || !ScrapWriteMetadata(metadataText.Handle()) ||
            !ScrapSeek(metadataText.Handle(), 0) ||
            ScrapCompressRemaining(metadataText.Handle(), metadataBlock.Handle()) < 0)
            return -1;
        thumbnail.handle = OpenInWorkingFolder(SCRAP_THUMBNAIL_NAME, GENERIC_READ, OPEN_EXISTING);
        DWORD metadataLength = 0, thumbnailLength = 0;
        // ScrapWriteFreshBook checks the fit again, but by then the file has been emptied;
        // checking here keeps a previous newscrap.kvf intact.
        if (thumbnail.handle == INVALID_HANDLE_VALUE || !ScrapFileSize(metadataBlock.Handle(), &metadataLength) ||
            !ScrapFileSize(thumbnail.handle, &thumbnailLength) ||
            !ScrapFreshHeaderFits(metadataLength, thumbnailLength))
            return -1;
    } else if (!ReadOldHeader(state, oldHeader)) {
        return -1;
    }

    // This empties an existing file, and a failure after it leaves a partial one behind, so the
    // result must be checked before swapping.
    ScrapHandleCloser file{OpenInWorkingFolder(SCRAP_NEW_FILE_NAME, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return -1;
    BOOL written =
        kind == SCRAP_KIND_TEMPLATE
            ? ScrapWriteFreshBook(file.handle, metadataBlock.Handle(), thumbnail.handle, state.keyWord, ScrapToday())
            : ScrapWriteAll(file.handle, oldHeader, sizeof oldHeader) && WriteObjectsAndTable(file.handle, state);
    return written ? 0 : -1;
}

void ScrapSetSwapFailureHook(BOOL (*failStep)(ScrapSwapStep step)) { g_swapFailureHook = failStep; }

int ScrapSwapFiles()
{
    std::string live;
    if (FailStep(SCRAP_SWAP_READ_ROOT) || !ScrapGetLiveScrapbookPath(&live))
        return -1;
    std::string folder = live.substr(0, live.rfind('/'));
    // The folders must exist before the target's name is resolved and a staging file is placed
    // beside it.
    if (FailStep(SCRAP_SWAP_MAKE_FOLDER) || !MakeFolders(folder))
        return -1;
    std::string target;
    if (!ResolveNewPathNoCase(live.c_str(), &target))
        return -1;

    std::string workingFolder, newPath;
    if (!ScrapGetWorkingFolder(&workingFolder) || !ScrapBuildPath(workingFolder, SCRAP_NEW_FILE_NAME, &newPath))
        return -1;
    ScrapHandleCloser source{INVALID_HANDLE_VALUE};
    // A step failed by the hook leaves the handle invalid and so takes the same way out as a real
    // open failure.
    if (!FailStep(SCRAP_SWAP_OPEN_NEW))
        source.handle = CreateFileA(newPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD size = 0;
    if (source.handle == INVALID_HANDLE_VALUE || !ScrapFileSize(source.handle, &size))
        return -1;

    // The staged copy sits beside the live scrapbook, so the rename that replaces it is atomic;
    // a failure before it leaves the live scrapbook as it was.
    CAtomicFileWriter staging;
    if (FailStep(SCRAP_SWAP_BEGIN_STAGING) || !ScrapBeginStaging(staging, target))
        return -1;
    // The staged length must equal the size measured before the copy, so a copy that ended early
    // is dropped instead of committed.
    if (FailStep(SCRAP_SWAP_COPY) || !ScrapCopyRemaining(source.handle, staging.GetHandle()) ||
        ScrapTell(staging.GetHandle()) != size) {
        staging.Abandon();
        return -1;
    }
    if (FailStep(SCRAP_SWAP_COMMIT)) {
        staging.Abandon();
        return -1;
    }
    if (!staging.Commit())
        return -1;
    // Closed by hand so that the file is no longer open when deleted; the handle is then marked
    // invalid so that the closer does not close it twice.
    CloseHandle(source.handle);
    source.handle = INVALID_HANDLE_VALUE;
    // The live scrapbook is already replaced at this point, so the outcome of the deletion does
    // not change the result.
    DeleteFileA(newPath.c_str());
    return 0;
}
