// The metadata document of a test book: fields as the book's metadata holds them, written as
// XML text in the encoding a test asks for.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

enum class XmlEncoding {
    Utf8, // no byte-order mark, declaration encoding="UTF-8"
    Utf8Bom, // UTF-8 behind EF BB BF
    Utf16LeBom, // UTF-16 little-endian behind FF FE, declaration encoding="UTF-16"
    Utf16BeBom, // UTF-16 big-endian behind FE FF
    ShiftJis, // code page 932, declaration encoding="Shift_JIS"
};

// Texts in UTF-8. An empty single-valued field writes no element (BookID excepted: it is always
// written); every list entry writes one element.
struct BookMetadata {
    std::string title = "Test Book";
    std::string titleReading;
    std::string author;
    std::string authorReading;
    std::string publisher;
    std::string publisherReading;
    std::string label;
    std::string labelReading;
    std::vector<std::string> categories;
    std::vector<std::string> classifications;
    std::string freeText;
    std::string bookId = "TESTBOOK0001";
    std::string language;
    std::string creator;
    std::string creationDate;
    std::string producer;
    std::string page;
    std::vector<std::string> keywords; // one Keyword element, its texts separated by comments
};

// The document as UTF-8 text with a declaration naming the given encoding.
std::string MetadataToXml(const BookMetadata& metadata, XmlEncoding encoding = XmlEncoding::Utf8);

// XML text (UTF-8, as written in a test) turned into the bytes of the given encoding; the
// declaration, when there is one, is left as written.
std::vector<BYTE> EncodeXml(const std::string& utf8Text, XmlEncoding encoding);

// Both steps: the bytes a book stores, before compression.
std::vector<BYTE> MetadataToBytes(const BookMetadata& metadata, XmlEncoding encoding = XmlEncoding::Utf8);
