// Writing the scrapbook file: the fresh header of a new scrapbook with its Shift_JIS metadata
// and thumbnail, or the old header of an existing one; the objects of the session's object list
// and the object table; and the swap that puts the new file in place of the live scrapbook.
#pragma once

#include "platform/Handle.h"
#include "platform/SystemTime.h"
#include "platform/Types.h"

#include <string>

constexpr DWORD SCRAP_HEADER_REGION = 4096;
constexpr WORD SCRAP_FORMAT_VERSION = 991;
constexpr WORD SCRAP_THUMBNAIL_TYPE_BMP = 19;

// Names in the working folder.
constexpr const char* SCRAP_NEW_FILE_NAME = "newscrap.kvf";
constexpr const char* SCRAP_TEMPLATE_NAME = "MyScrap_org.kvf";
constexpr const char* SCRAP_THUMBNAIL_NAME = "thumb.bmp";
constexpr const char* SCRAP_SCHEDULE_NAME = "scrp.inf";
constexpr const char* SCRAP_BACKUP_NAME = "fpbook.kvf";

// The metadata text of a new scrapbook (Shift_JIS, CR LF line ends) for the date; title is the
// schedule's Shift_JIS title, empty for the default. The title is escaped for XML.
std::string ScrapMetadataText(const std::string& title, const SYSTEMTIME& date);
// Pieces of that text that the regular book's metadata shares, CR LF ended: the digits yymmdd,
// the same in full-width Shift_JIS digits, the three opening lines, the Author line, the lines
// from Publisher to the opening FreeText, and the lines from the closing FreeText to the end.
std::string ScrapMetadataDigits(const SYSTEMTIME& date);
std::string ScrapFullWidthDigits(const std::string& digits);
std::string ScrapMetadataHead();
std::string ScrapMetadataAuthor(const SYSTEMTIME& date);
std::string ScrapMetadataPublisher();
std::string ScrapMetadataTail(const SYSTEMTIME& date);
// Writes that text, for the engine's title and today, into the file.
BOOL ScrapWriteMetadata(HANDLE file);

// TRUE when a fresh header region with a metadata block and a thumbnail of these lengths ends,
// creation date included, within the first 4096 bytes.
BOOL ScrapFreshHeaderFits(DWORD metadataBlockLength, DWORD thumbnailLength);

// A whole new book into the empty file: the fresh header region (from the metadata block, a u32
// length and zlib stream, and the thumbnail file), then the objects of the engine's object list
// from offset 4096 and the object table. FALSE when the header region does not fit (nothing is
// written then) or a write fails.
BOOL ScrapWriteFreshBook(HANDLE file, HANDLE metadataBlock, HANDLE thumbnail, WORD keyWord, const SYSTEMTIME& date);

// Builds newscrap.kvf in the working folder from the engine's object list: 0, or -1.
int ScrapBuildNewFile(int kind);

// Steps of the swap, for tests that make one fail.
enum ScrapSwapStep : int {
    SCRAP_SWAP_READ_ROOT = 1,
    SCRAP_SWAP_MAKE_FOLDER,
    SCRAP_SWAP_OPEN_NEW,
    SCRAP_SWAP_BEGIN_STAGING,
    SCRAP_SWAP_COPY,
    SCRAP_SWAP_COMMIT,
};
// For tests: asked before each step; TRUE makes that step fail. Null: no step is made to fail.
void ScrapSetSwapFailureHook(BOOL (*failStep)(ScrapSwapStep step));

// Puts newscrap.kvf in place of the live scrapbook without ever leaving it without one: the new
// bytes are staged beside the live file and renamed over it. 0, or -1 with the live scrapbook as
// it was. newscrap.kvf is deleted on success.
int ScrapSwapFiles();
