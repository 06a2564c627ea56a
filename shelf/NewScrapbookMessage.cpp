#include "shelf/NewScrapbookMessage.h"

#include "shelf/BookShelf.h"

namespace {

// The line added to 5013 when the old scrapbook's memos stayed behind.
constexpr const char* kMemosNotCarried = "The memos of the old scrapbook could not be carried over.";

struct Outcome {
    int result;
    UINT message;
    bool warning;
    bool made;
};
constexpr Outcome kOutcomes[] = {
    {SHELF_OK, 5013, false, true},
    // Made, but the old scrapbook's memos stayed behind: a warning that says so.
    {SHELF_SCRAP_MEMO_NOT_CARRIED, 5013, true, true},
    {SHELF_NO_SPACE, 6402, true, false},
    {SHELF_READ_ONLY, 6410, true, false},
    {SHELF_SCRAP_EXISTS, 6403, true, false},
    {SHELF_SCRAP_REFUSED, 6401, true, false},
    {SHELF_NO_DATA_ROOT, 6010, true, false},
};
constexpr Outcome kOtherFailure = {SHELF_FAILED, 6405, true, false};

} // namespace

NewScrapbookMessage DescribeNewScrapbook(int result)
{
    const Outcome* outcome = &kOtherFailure;
    for (const Outcome& o : kOutcomes)
        if (o.result == result)
            outcome = &o;
    NewScrapbookMessage message{CString(), outcome->warning, outcome->made};
    message.text.LoadString(outcome->message);
    if (result == SHELF_SCRAP_MEMO_NOT_CARRIED) {
        message.text += "\n";
        message.text += kMemosNotCarried;
    }
    return message;
}
