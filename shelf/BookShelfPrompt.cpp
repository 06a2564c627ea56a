// The title of the overwrite prompt.
#include "shelf/BookShelfPrompt.h"

#include "platform/TextConv.h"

namespace {

constexpr size_t kPromptTitleBytes = 40;

bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

} // namespace

CString CutPromptTitle(const CString& title)
{
    const std::string bytes = Utf8ToCp932(title.str());
    if (bytes.size() <= kPromptTitleBytes)
        return title;
    size_t cut = 0;
    while (cut < bytes.size()) {
        const size_t length = IsCp932LeadByte(static_cast<unsigned char>(bytes[cut])) ? 2 : 1;
        // A two-byte character that would straddle the limit is left out whole: with 39 bytes
        // taken, a lead byte gives 39 + 2 = 41, over 40, so the cut stays at 39.
        if (cut + length > kPromptTitleBytes)
            break;
        cut += length;
    }
    return CString(Cp932ToUtf8(bytes.substr(0, cut))) + "...";
}
