// The regular book made from a full scrapbook.
#include "scrapbook/ScrapRegularBook.h"

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/FileApi.h"
#include "platform/TextConv.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapFileIo.h"
#include "scrapbook/ScrapFileWriter.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns a scrapbook file into an ordinary dated book by building a second file beside it and then
// deleting the first. ScrapMakeRegularBook checks the source, picks a free name, and has the
// metadata text compressed and laid out with the thumbnail by BuildRegion. The new file is the
// source's first 76 bytes with the marker cleared, the rebuilt region up to 4096, and the source's
// remaining bytes unchanged. The source stays open for reading until the rename has succeeded, and
// the caller's outputs are filled last, so a failure leaves them untouched.
constexpr const char* kScrapbookName = "CBSCRAP.kvf";
constexpr size_t kScrapbookNameLength = 11;
constexpr DWORD kRegionStart = 76;
constexpr DWORD kFixedHeaderLength = 84;
constexpr DWORD kKeyWordHighByte = 11;
constexpr int kTitleUnits = SCRAP_REGULAR_TITLE_BYTES / 2;

// The literals here are UTF-8, while the metadata is Shift_JIS, so Japanese text passes through
// this before it is appended.
std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }

// The buffer bounds the result: a longer text is cut, not overrun. The date lines below take 35
// bytes in UTF-8 with a four-digit year.
std::string Format(const char* format, int a, int b, int c)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// Two U+2015 in Shift_JIS.
const std::string kTwoBars = "\x81\x5C\x81\x5C";

// A folder of that name counts as existing too, and a path whose attributes cannot be read counts
// as free.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The header region of the new book, bytes 76 to 4095: the metadata block, the thumbnail and
// zero bytes. -5 when it cannot be made or does not fit.
int BuildRegion(const std::string& metadata, BYTE* region)
{
    // The compressor works from file to file, so the text goes through one temporary file and its
    // block through another. The seek back to 0 matters because writing leaves the position at the
    // end.
    CScrapTempFile text, block;
    if (!text.Create("RBX") || !block.Create("RBZ") ||
        !ScrapWriteAll(text.Handle(), metadata.data(), DWORD(metadata.size())) || !ScrapSeek(text.Handle(), 0))
        return -5;
    const int64_t blockLength = ScrapCompressRemaining(text.Handle(), block.Handle());
    std::string folder, thumbPath;
    if (blockLength < 0 || !ScrapGetWorkingFolder(&folder) || !ScrapBuildPath(folder, SCRAP_THUMBNAIL_NAME, &thumbPath))
        return -5;
    ScrapHandleCloser thumb{CreateFileA(thumbPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD thumbLength = 0;
    // A missing thumbnail file fails the conversion, but an empty one is accepted and simply adds
    // no bytes.
    if (thumb.handle == INVALID_HANDLE_VALUE || !ScrapFileSize(thumb.handle, &thumbLength))
        return -5;
    // The block's length is stored in 16 bits, and everything must end by byte 4096. A block of
    // 900 bytes with a thumbnail of 3000 ends at 84 + 900 + 3000 = 3984 and fits; with 3200 it
    // would end at 4184 and gives -5.
    if (blockLength > 0xFFFF || kFixedHeaderLength + uint64_t(blockLength) + thumbLength > SCRAP_HEADER_REGION)
        return -5;
    std::memset(region, 0, SCRAP_HEADER_REGION - kRegionStart);
    // Offsets in region are file offsets less 76: the lengths stored at 0 and 4 here are the ones
    // read from header + 76 and header + 80 of a source.
    StoreLE16(region, WORD(blockLength));
    StoreLE16(region + 2, SCRAP_THUMBNAIL_TYPE_BMP);
    StoreLE32(region + 4, thumbLength);
    // Index 8 of the region, byte 84 of the file; the thumbnail follows the block without a gap.
    BYTE* at = region + (kFixedHeaderLength - kRegionStart);
    if (!ScrapReadAt(block.Handle(), 0, at, DWORD(blockLength)) ||
        (thumbLength > 0 && !ScrapReadAt(thumb.handle, 0, at + blockLength, thumbLength)))
        return -5;
    return 0;
}

} // namespace

std::string ScrapRegularMetadataText(const SYSTEMTIME& date, const SYSTEMTIME& created, const std::string& bookId)
{
    const std::string digits = ScrapMetadataDigits(date);
    const std::string scrapbook = Sjis("ＳＣＲＡＰＢＯＯＫ");
    const char* end = "\r\n";
    std::string text = ScrapMetadataHead();
    // The title has the same layout as the UTF-16 one ScrapMakeRegularBook hands to its caller, so
    // a change to one belongs in the other as well.
    text += "<Title reading=\"" + scrapbook + ScrapFullWidthDigits(digits) + "\"> " + scrapbook + Sjis("　") +
            kTwoBars + " " + digits + " " + Sjis("版") + " " + kTwoBars + "</Title>" + end;
    text += ScrapMetadataAuthor(date);
    text += "<BookID> " + bookId + " </BookID>" + end;
    text += ScrapMetadataPublisher();
    if (created.wYear != 0 && created.wMonth != 0 && created.wDay != 0)
        text +=
            Sjis(Format("新規作成日　%04d年%02d月%02d日", created.wYear, created.wMonth, created.wDay).c_str()) + end;
    text += Sjis(Format("通常書籍化　%04d年%02d月%02d日", date.wYear, date.wMonth, date.wDay).c_str()) + end;
    text += ScrapMetadataTail(date);
    return text;
}

int ScrapMakeRegularBook(ScrapTitleRecord* title, char* pathBuffer, char16_t* bookIdBuffer, const char* sourcePath)
{
    // The source: a scrapbook by its name and its marker; its creation date follows the thumbnail.
    if (!sourcePath)
        return -1;
    const std::string source = sourcePath;
    // The comparison is exact, case included. What precedes the name is later reused as the
    // folder, with its separator.
    if (source.size() < kScrapbookNameLength ||
        source.compare(source.size() - kScrapbookNameLength, kScrapbookNameLength, kScrapbookName) != 0)
        return -1;
    ScrapHandleCloser in{
        CreateFileA(sourcePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    BYTE header[kFixedHeaderLength];
    DWORD sourceSize = 0;
    // A file shorter than the header region is refused, since the copy below starts at byte 4096.
    if (in.handle == INVALID_HANDLE_VALUE || !ScrapFileSize(in.handle, &sourceSize) ||
        sourceSize < SCRAP_HEADER_REGION || !ScrapReadAt(in.handle, 0, header, sizeof header) ||
        header[kKeyWordHighByte] != SCRAP_MARKER)
        return -1;
    // With a block of 900 bytes and a thumbnail of 3000 the date lies at 3984 to 3989. The sum is
    // 64-bit so that a huge stored length cannot wrap past the range check.
    const uint64_t dateOffset = kFixedHeaderLength + uint64_t(LoadLE16(header + 76)) + LoadLE32(header + 80);
    BYTE date[6];
    if (dateOffset + sizeof date > SCRAP_HEADER_REGION || !ScrapReadAt(in.handle, DWORD(dateOffset), date, sizeof date))
        return -1;
    SYSTEMTIME created;
    created.wYear = LoadLE16(date);
    created.wMonth = LoadLE16(date + 2);
    created.wDay = LoadLE16(date + 4);

    // The new names; a book already converted today keeps its name, the next suffix is taken.
    const SYSTEMTIME today = ScrapToday();
    const int yy = today.wYear % 100, mm = today.wMonth, dd = today.wDay;
    const std::string folder = source.substr(0, source.size() - kScrapbookNameLength);
    std::string bookId, newPath;
    // On 5 March 2024 the first candidate is CBSCRAP_24030500, then CBSCRAP_24030501. If all 100
    // are taken, bookId stays empty, which is tested only after the region is built.
    for (int suffix = 0; suffix <= 99; ++suffix) {
        char id[32];
        std::snprintf(id, sizeof id, "CBSCRAP_%02d%02d%02d%02d", yy, mm, dd, suffix);
        std::string candidate = folder + id + ".kvf";
        if (!Exists(candidate)) {
            bookId = id;
            newPath = candidate;
            break;
        }
    }

    BYTE region[SCRAP_HEADER_REGION - kRegionStart];
    // The stand-by id lets the region be tried even without a free name, so -5 takes precedence
    // over -6.
    const int built =
        BuildRegion(ScrapRegularMetadataText(today, created, bookId.empty() ? "CBSCRAP" : bookId), region);
    if (built != 0)
        return built;
    // This limit is also what makes the path fit the caller's MAX_PATH buffer at the end.
    if (bookId.empty() || newPath.size() + 1 > MAX_PATH)
        return -6;

    // The whole new book is staged beside the scrapbook and renamed into place; only then does
    // the scrapbook go.
    BYTE start[kRegionStart];
    CAtomicFileWriter staging;
    if (!ScrapReadAt(in.handle, 0, start, sizeof start) || !ScrapBeginStaging(staging, newPath))
        return -6;
    // Clearing this byte is what stops the new file from passing the marker check above.
    start[kKeyWordHighByte] = 0;
    // Both headers are 4096 bytes long, so later data keeps its file offsets. The final position
    // must equal the source's size, which catches a copy that ended short.
    if (!ScrapWriteAll(staging.GetHandle(), start, sizeof start) ||
        !ScrapWriteAll(staging.GetHandle(), region, sizeof region) || !ScrapSeek(in.handle, SCRAP_HEADER_REGION) ||
        !ScrapCopyRemaining(in.handle, staging.GetHandle()) || ScrapTell(staging.GetHandle()) != sourceSize) {
        staging.Abandon();
        return -6;
    }
    // The name is tested again because another file may have taken it since the search.
    if (Exists(newPath) || !staging.Commit())
        return -6;
    // The handle was opened without delete sharing, so the file could not be deleted while it is
    // open. The closed value is then replaced so that it is not closed again.
    CloseHandle(in.handle);
    in.handle = INVALID_HANDLE_VALUE;
    // If the scrapbook cannot be removed, the new book goes instead, so that the same content does
    // not remain under two names.
    if (!DeleteFileA(sourcePath)) {
        DeleteFileA(newPath.c_str());
        return -6;
    }

    if (title && title->text) {
        // 13 units here, 6 digits taken after "CBSCRAP_", and 5 closing units make 24; with the
        // terminator that is 25 units, the 50 bytes copied.
        std::u16string units = u"ＳＣＲＡＰＢＯＯＫ\u3000\u2015\u2015 ";
        for (char c : bookId.substr(8, 6))
            units += char16_t(c);
        units += u" 版 \u2015\u2015";
        std::memcpy(title->text, units.c_str(), SCRAP_REGULAR_TITLE_BYTES);
        title->length = SCRAP_REGULAR_TITLE_BYTES;
    }
    if (pathBuffer)
        std::memcpy(pathBuffer, newPath.c_str(), newPath.size() + 1);
    // The id is exactly 16 characters, 8 of prefix and 8 digits, and is written without a
    // terminator.
    if (bookIdBuffer)
        for (int i = 0; i < SCRAP_REGULAR_BOOK_ID_UNITS; ++i)
            bookIdBuffer[i] = char16_t(bookId[size_t(i)]);
    return 0;
}
