// The program's dialog templates, laid out by this project in dialog units with the ids, texts,
// styles, default buttons and sizes its windows use.
#include "platform/UiResource.h"
#include "platform/WindowStyles.h"

#include <iterator>

namespace {

// DS_SETFONT tells the dialog manager that the template carries a font name and size, so a row of
// kDialogs that uses it has to supply both; the dialog units of its coordinates are measured in
// that font. WS_VISIBLE can stay out, because a modal dialog is shown by the dialog manager itself
// once it has been initialised.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// The base of the control styles below. WS_VISIBLE is needed here, since showing a dialog does not
// show children that were created hidden.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Tab visits the controls with WS_TABSTOP in the order of their rows, so moving a row within an
// item array changes the keyboard order even when its coordinates stay the same.
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// Enter presses this button unless another push button has the focus. An item array should hold no
// more than one; kMessage and kViewControl have none.
constexpr DWORD kDefault = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
// WS_GROUP opens a group that runs up to the next control with WS_GROUP, and checking an automatic
// radio button clears the others of its group. kScrapMode asks two independent questions this way:
// 1069 starts a group with 1071, then 1072 starts another with 1070.
constexpr DWORD kFirstRadio = kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
// Belongs to the nearest kFirstRadio row above it, so the two must keep their order. It has no tab
// stop of its own; the arrow keys move between the buttons of a group.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// A group box only draws a frame and a caption. The radio buttons inside it are its siblings and
// lie there by their coordinates alone: in dialog 162 the frame covers y 7 to 73 and the last
// radio button ends at 65, so moving the box leaves them behind.
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
// SS_LEFT wraps long text at word boundaries and cuts off what does not fit, so an item's height
// decides how many lines are seen. At 8 units to a line of the dialog font, a height of 28 has
// room for three.
constexpr DWORD kText = kChild | SS_LEFT;
constexpr DWORD kCentredText = kChild | SS_CENTER;
constexpr DWORD kIcon = kChild | SS_ICON;
// ES_AUTOHSCROLL lets the user type past the visible width; without it, input would stop at the
// right border.
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// The height given to a drop-down list includes its opened list, not just the closed field. The 80
// units of item 1035 therefore reach past the buttons below it without covering them while the
// list is closed.
constexpr DWORD kDropList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// Several controls of one dialog may share this value, so it cannot be used to look one up. A
// control whose text or state is to change at run time needs a real id.
constexpr UINT kStatic = 0xFFFF; // a control without an id of its own

// Fills two neighbouring fields, the pointer to the first item and the item count, so a row added
// to an item array is counted without further change. The argument must be a real array: std::size
// does not accept a pointer.
#define ITEMS(array) array, std::size(array)
constexpr const char16_t* kFont = u"MS UI Gothic";
constexpr const char16_t* kAppTitle = u"Quillo for Windows";

// 100: about the program.
const SDialogItemResource kAbout[] = {
    {u"Static", 1064, kChild | SS_BITMAP, 0, 10, 10, 21, 20, u""},
    {u"Static", 1066, kCentredText, 0, 38, 10, 162, 16, u"Quillo for Windows"},
    {u"Static", 1067, kCentredText, 0, 38, 30, 162, 12, u"Version 1.0"},
    {u"Static", kStatic, kCentredText, 0, 38, 46, 162, 10, u"Made by the Lectoria developers"},
    {u"Button", 1, kDefault, 0, 80, 62, 50, 14, u"OK"},
};

// 162: how a category is deleted.
const SDialogItemResource kRemoveTagSelection[] = {
    {u"Button", kStatic, kGroupBox, 0, 7, 7, 165, 66, u"Please select deletion method"},
    {u"Button", 1012, kFirstRadio, 0, 16, 21, 150, 12, u"Delete Category Only"},
    {u"Button", 1014, kRadio, 0, 16, 37, 150, 12, u"Delete Books Contained in Category"},
    {u"Button", 1016, kRadio, 0, 16, 53, 150, 12, u"Delete Category and Books"},
    {u"Button", 1017, kDefault, 0, 122, 81, 50, 14, u"Next"},
};

// 163: progress of a long operation; the dialog places its controls itself.
const SDialogItemResource kMessage[] = {
    {u"Button", 2, kButton, 0, 7, 51, 50, 14, u"Cancel"},
    {u"SysAnimate32", 1020, kChild | ACS_CENTER | ACS_TRANSPARENT | ACS_AUTOPLAY, 0, 7, 7, 63, 20, u""},
    {u"Static", 1018, kCentredText, 0, 7, 30, 63, 8, u"??%"},
    {u"Static", 1051, kCentredText, 0, 7, 40, 63, 8, u"Please wait . . ."},
};

// 176 and 198: where the card slot is found; 198 explains the first start.
#define CARD_SLOT_CONTROLS(top)                                                                                        \
    {u"Button", 1036, kFirstRadio, 0, 14, (top), 170, 12, u"Detect Flashpod Automatically"},                           \
        {u"Button", 1037, kRadio, 0, 14, (top) + 16, 170, 12, u"Select Flashpod Manually"},                            \
        {u"Static", 1034, kText, 0, 26, (top) + 33, 60, 10, u"Selected Drive:"},                                       \
        {u"ComboBox", 1035, kDropList, 0, 88, (top) + 31, 96, 80, u""},                                                \
        {u"Button", 1038, kRadio, 0, 14, (top) + 50, 170, 12, u"Disable Flashpod"},                                    \
        {u"Button", 1, kDefault, 0, 26, (top) + 72, 50, 14, u"Apply (&D)"},                                            \
        {u"Button", 1031, kButton, 0, 80, (top) + 72, 50, 14, u"Refresh (&F)"},                                        \
    {                                                                                                                  \
        u"Button", 2, kButton, 0, 134, (top) + 72, 50, 14, u"Cancel"                                                   \
    }
// With top at 10 the radio buttons lie at y 10, 26 and 60, the drive list at 41 and the push
// buttons at 82, ending at 96 in a dialog 100 units high.
const SDialogItemResource kCardSlotSettings[] = {CARD_SLOT_CONTROLS(10)};
// The same controls start 22 units lower, which leaves room for the introduction ending at y 28;
// dialog 198 is taller than 176 by the same 22 units. A change of top here has to go along with
// the height in kDialogs. The ids are those of 176, so code that works by id can serve both.
const SDialogItemResource kCardSlotFirstRun[] = {
    {u"Static", kStatic, kText, 0, 10, 8, 180, 20, u"Please choose how the Flashpod is detected, then press Apply."},
    CARD_SLOT_CONTROLS(32),
};
#undef CARD_SLOT_CONTROLS

// 333: the reader's control panel, a child dialog; the panel places its buttons at run time.
const SDialogItemResource kViewControl[] = {
    {u"Button", 1, kButton, 0, 0, 0, 10, 10, u"OK"},
    {u"Button", 2, kButton, 0, 12, 0, 10, 10, u"Cancel"},
    {u"Button", 2007, kButton, 0, 24, 0, 10, 10, u"<"},
    {u"Button", 2008, kButton, 0, 36, 0, 10, 10, u">"},
    {u"Button", 2021, kButton | BS_OWNERDRAW, 0, 554, 24, 25, 27, u"本を閉じる"},
    {u"Button", 2016, kButton | BS_OWNERDRAW, 0, 11, 3, 58, 11, u"目次一覧"},
    {u"Button", 2019, kButton | BS_OWNERDRAW, 0, 11, 15, 58, 11, u"文字検索"},
    {u"Button", 2018, kButton | BS_OWNERDRAW, 0, 11, 28, 58, 11, u"しおり登録"},
    {u"Button", 2017, kButton | BS_OWNERDRAW, 0, 11, 41, 58, 11, u"しおり一覧"},
    {u"Button", 2009, kButton | BS_OWNERDRAW, 0, 263, 33, 33, 18, u"戻る"},
    {u"Button", 2012, kButton | BS_OWNERDRAW, 0, 432, 5, 28, 15, u"<<"},
    {u"Button", 2010, kButton | BS_OWNERDRAW, 0, 428, 21, 37, 15, u"決定"},
    {u"Button", 2011, kButton | BS_OWNERDRAW, 0, 432, 37, 28, 15, u">>"},
    {u"Button", 2015, kButton | BS_OWNERDRAW, 0, 478, 33, 64, 13, u"画面"},
    {u"Button", 2013, kButton | BS_OWNERDRAW, 0, 479, 9, 36, 21, u"拡大"},
    {u"Button", 2014, kButton | BS_OWNERDRAW, 0, 516, 9, 28, 21, u"縮小"},
    {u"Button", 2022, kButton | BS_OWNERDRAW, 0, 573, 3, 8, 9, u"×"},
    {u"Button", 1043, kButton | BS_OWNERDRAW, 0, 79, 3, 55, 51, u"VM"},
};

// 335 and 354: a memo's text.
#define MEMO_CONTROLS                                                                                                  \
    {u"Static", kStatic, kText, 0, 10, 12, 30, 10, u"Memo"}, {u"RichEdit20A", 2001, kEdit, 0, 42, 10, 150, 14, u""},   \
        {u"Button", 1, kDefault, 0, 88, 34, 50, 14, u"OK"},                                                            \
    {                                                                                                                  \
        u"Button", 2, kButton, 0, 142, 34, 50, 14, u"Cancel"                                                           \
    }
// Item 2001 holds the memo's text. On Windows the RichEdit20A class exists only once its library
// has been loaded, and a template that names an unregistered class cannot be created; kFindInput
// depends on this too.
const SDialogItemResource kMakeBookmark[] = {MEMO_CONTROLS};
// Identical to kMakeBookmark in ids and layout; the two dialogs differ only by their number and by
// the title in their kDialogs rows.
const SDialogItemResource kEditBookmark[] = {MEMO_CONTROLS};
#undef MEMO_CONTROLS

// 352: a store download in progress.
const SDialogItemResource kContentsDownload[] = {
    {u"Static", 1055, kText, 0, 10, 10, 200, 10, u""},
    {u"Static", 1056, kText, 0, 10, 22, 200, 10, u""},
    {u"msctls_progress32", 1054, kChild | WS_BORDER, 0, 10, 36, 200, 10, u""},
    {u"Edit", 1057, kChild | WS_BORDER | ES_READONLY | ES_RIGHT, 0, 10, 52, 30, 12, u""},
    {u"Static", kStatic, kCentredText, 0, 42, 54, 8, 10, u"/"},
    {u"Edit", 1058, kChild | WS_BORDER | ES_READONLY, 0, 52, 52, 30, 12, u""},
    // Three lines: the longest error texts wrap twice.
    {u"Static", 1065, kText, 0, 10, 70, 200, 28, u""},
    {u"Static", 1073, kText, 0, 10, 100, 120, 10, u""},
    {u"Button", 1, kDefault, 0, 106, 114, 50, 14, u"OK"},
    {u"Button", 2, kButton, 0, 160, 114, 50, 14, u"Cancel"},
};

// 353: a book of the same title exists where it is sent. The prompt runs to nine lines, so the
// dialog is taller than 90 units: at that height its last lines, which say what each answer does,
// lay hidden behind the check box.
const SDialogItemResource kOverrideConfirm[] = {
    {u"Static", 1063, kText, 0, 7, 7, 173, 80, u""},
    {u"Button", 1062, kCheck, 0, 7, 91, 173, 10, u"Apply this answer to all selected books(&A)"},
    {u"Button", 6, kDefault, 0, 22, 107, 50, 14, u"Yes (&Y)"},
    {u"Button", 7, kButton, 0, 76, 107, 50, 14, u"いいえ(&N)"},
    {u"Button", 2, kButton, 0, 130, 107, 50, 14, u"Cancel"},
};

// 366: search inside the book.
const SDialogItemResource kFindInput[] = {
    // Two lines: the sentence does not fit in one at the dialog's width.
    {u"Static", kStatic, kText, 0, 7, 7, 220, 18,
     u"Enter the character string to search for and click a search button below."},
    {u"Static", kStatic, kText, 0, 7, 32, 44, 10, u"String (&N):"},
    {u"RichEdit20A", 1068, kEdit, 0, 52, 30, 175, 14, u""},
    {u"Button", 4, kDefault, 0, 67, 52, 50, 14, u"Forward (&F)"},
    {u"Button", 3, kButton, 0, 122, 52, 50, 14, u"Search (&P)"},
    {u"Button", 2, kButton, 0, 177, 52, 50, 14, u"Cancel"},
};

// 373: how a scrap is kept.
const SDialogItemResource kScrapMode[] = {
    {u"Button", kStatic, kGroupBox, 0, 7, 7, 150, 44, u"Scrap method"},
    {u"Button", 1069, kFirstRadio, 0, 15, 19, 130, 12, u"Keep all pictures"},
    {u"Button", 1071, kRadio, 0, 15, 33, 130, 12, u"Keep range"},
    {u"Button", kStatic, kGroupBox, 0, 7, 56, 150, 44, u"Picture Selection"},
    {u"Button", 1072, kFirstRadio, 0, 15, 68, 130, 12, u"Retain right pages"},
    {u"Button", 1070, kRadio, 0, 15, 82, 130, 12, u"Retain left pages"},
    {u"Button", 1, kDefault, 0, 53, 108, 50, 14, u"OK"},
    {u"Button", 2, kButton, 0, 107, 108, 50, 14, u"Cancel"},
};

// 377 and 378: a book file from outside the shelves, and one that overwrites a shelf book.
const SDialogItemResource kAddBook[] = {
    {u"Static", 1081, kText, 0, 7, 7, 176, 48, u""},
    {u"Button", 1078, kCheck, 0, 7, 57, 176, 10, u"選択したファイルのすべてに適用する(&A)"},
    {u"Button", 6, kDefault, 0, 25, 71, 50, 14, u"はい(&Y)"},
    {u"Button", 7, kButton, 0, 79, 71, 50, 14, u"いいえ(&N)"},
    {u"Button", 2, kButton, 0, 133, 71, 50, 14, u"キャンセル"},
};
// Uses the ids of kAddBook, but the default button is 7 instead of 6, so a bare Enter answers No
// and overwriting takes a deliberate Yes. The longer prompt makes the text 25 units wider and
// pushes the check box and buttons down by 29, which matches the growth of the dialog from 190 x
// 91 to 215 x 120.
const SDialogItemResource kAddBookOverwrite[] = {
    {u"Static", 1081, kText, 0, 7, 7, 201, 76, u""},
    {u"Button", 1078, kCheck, 0, 7, 86, 201, 10, u"選択したファイルのすべてに適用する(&A)"},
    {u"Button", 6, kButton, 0, 50, 100, 50, 14, u"はい(&Y)"},
    {u"Button", 7, kDefault, 0, 104, 100, 50, 14, u"いいえ(&N)"},
    {u"Button", 2, kButton, 0, 158, 100, 50, 14, u"キャンセル"},
};

// 389, 395, 396: the device's state.
const SDialogItemResource kLockedFolio[] = {
    {u"Static", 1084, kIcon, 0, 10, 10, 21, 20, u""},
    {u"Static", kStatic, kText, 0, 38, 8, 208, 26,
     u"The r-Edir Aruruz is locked. You cannot connect with the unit in the locked state. Please unlock the device "
     u"and click on \"reconnect\" below."},
    {u"Button", 1, kDefault, 0, 142, 38, 50, 14, u"Reconnect (&R)"},
    {u"Button", 2, kButton, 0, 196, 38, 50, 14, u"Cancel"},
};
// A notice with a single button. Esc and the close box still send command 2, as in any dialog,
// although no control here has that id.
const SDialogItemResource kFPHavingFolio[] = {
    {u"Static", 1084, kIcon, 0, 10, 10, 21, 20, u""},
    {u"Static", kStatic, kText, 0, 38, 8, 163, 26,
     u"Please do not remove your Quillo's Flashpod while the Reader is connected to your computer."},
    {u"Button", 1, kDefault, 0, 151, 38, 50, 14, u"OK"},
};
// Buttons 1 and 2 mean the same as in kLockedFolio. The text is 2 units higher, so the buttons
// start at y 40 instead of 38 and the dialog is 61 units high instead of 59.
const SDialogItemResource kBatteryDrivenFolio[] = {
    {u"Static", 1084, kIcon, 0, 10, 10, 21, 20, u""},
    {u"Static", kStatic, kText, 0, 38, 8, 197, 28,
     u"The Quillo is not connected to a power source. The USB connection cannot be used on battery power. Please "
     u"attach the AC adaptor and press \"Reconnect\"."},
    {u"Button", 1, kDefault, 0, 131, 40, 50, 14, u"Reconnect (&R)"},
    {u"Button", 2, kButton, 0, 185, 40, 50, 14, u"Cancel"},
};

// 391-394: deletions to confirm.
#define REMOVE_CONFIRM(width, lines)                                                                                   \
    {u"Static", 1084, kIcon, 0, 7, 7, 21, 20, u""}, {u"Static", kStatic, kText, 0, 34, 7, (width)-41, 26, lines},      \
        {u"Button", 1, kButton, 0, (width)-111, 38, 50, 14, u"Yes (&Y)"},                                              \
    {                                                                                                                  \
        u"Button", 2, kDefault, 0, (width)-57, 38, 50, 14, u"No (&N)"                                                  \
    }
// The first argument must equal the width in the dialog's kDialogs row, as the macro measures from
// the right edge: 143 gives a text 102 wide, Yes at x 32 and No at 86, ending 7 units before the
// edge. No is the default and has id 2, so Enter and Esc both decline.
const SDialogItemResource kRemoveBook[] = {REMOVE_CONFIRM(143, u"The selected book will be \r\ndeleted. Proceed?")};
// The line breaks are fixed in the string, and three lines of 8 units just fit the macro's text
// height of 26; a fourth would be cut off. A width of 174 puts the buttons at 63 and 117.
const SDialogItemResource kRemoveTag[] = {REMOVE_CONFIRM(
    174, u"The selected category will be deleted.\r\nAll books in the group will become\r\nunclassified. Proceed?")};
// A width of 154 leaves 113 units for the text, and the longer line has to fit in that or it wraps
// once more.
const SDialogItemResource kRemoveBooksInTag[] = {
    REMOVE_CONFIRM(154, u"All books in this category will\r\nbe deleted. Proceed?")};
// The comma in the sentence is inside a string literal, so the preprocessor does not take it as a
// separator between macro arguments.
const SDialogItemResource kRemoveTagWithBooks[] = {
    REMOVE_CONFIRM(203, u"This category, along with all books it contains\r\nwill be deleted. Proceed?")};
#undef REMOVE_CONFIRM

// After the id come the style, extended style, x, y, width, height, title, font, font size and the
// items with their count. Row 333 is a child window: WS_EX_CONTROLPARENT lets Tab move from its
// parent into its buttons, and WS_CLIPCHILDREN keeps its own painting off them. Row 366 takes the
// modal frame out of the common style. Ids must stay unique, because the lookup stops at the first
// match.
const SDialogResource kDialogs[] = {
    {100, kModal, 0, 0, 0, 210, 84, u"About Quillo for Windows", kFont, 9, ITEMS(kAbout)},
    {162, kModal, 0, 0, 0, 179, 102, u"Category Deletion", kFont, 9, ITEMS(kRemoveTagSelection)},
    {163, kModal, 0, 0, 0, 77, 72, u"Message", kFont, 9, ITEMS(kMessage)},
    {176, kModal, 0, 0, 0, 194, 100, u"Flashpod Settings", kFont, 9, ITEMS(kCardSlotSettings)},
    {198, kModal, 0, 0, 0, 194, 122, u"Flashpod Settings", kFont, 9, ITEMS(kCardSlotFirstRun)},
    {333, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | DS_CONTROL | DS_SETFONT, WS_EX_CONTROLPARENT, 0, 0, 585, 55, u"",
     kFont, 9, ITEMS(kViewControl)},
    {335, kModal, 0, 0, 0, 200, 56, u"Register Guidebook Memo", kFont, 9, ITEMS(kMakeBookmark)},
    {352, kModal, 0, 0, 0, 220, 135, u"Quillo for Windows", kFont, 9, ITEMS(kContentsDownload)},
    {353, kModal, 0, 0, 0, 187, 128, kAppTitle, kFont, 9, ITEMS(kOverrideConfirm)},
    {354, kModal, 0, 0, 0, 200, 56, u"Guidebook Memo Compilation", kFont, 9, ITEMS(kEditBookmark)},
    {366, kModal & ~DS_MODALFRAME, 0, 0, 0, 234, 73, u"Search inside book", kFont, 9, ITEMS(kFindInput)},
    {373, kModal, 0, 0, 0, 164, 129, u"Scrapbook Retention", kFont, 9, ITEMS(kScrapMode)},
    {377, kModal, 0, 0, 0, 190, 91, kAppTitle, kFont, 9, ITEMS(kAddBook)},
    {378, kModal, 0, 0, 0, 215, 120, kAppTitle, kFont, 9, ITEMS(kAddBookOverwrite)},
    {389, kModal, 0, 0, 0, 254, 59, kAppTitle, kFont, 9, ITEMS(kLockedFolio)},
    {391, kModal, 0, 0, 0, 143, 59, kAppTitle, kFont, 9, ITEMS(kRemoveBook)},
    {392, kModal, 0, 0, 0, 174, 59, kAppTitle, kFont, 9, ITEMS(kRemoveTag)},
    {393, kModal, 0, 0, 0, 154, 59, kAppTitle, kFont, 9, ITEMS(kRemoveBooksInTag)},
    {394, kModal, 0, 0, 0, 203, 59, kAppTitle, kFont, 9, ITEMS(kRemoveTagWithBooks)},
    {395, kModal, 0, 0, 0, 209, 59, kAppTitle, kFont, 9, ITEMS(kFPHavingFolio)},
    {396, kModal, 0, 0, 0, 243, 61, kAppTitle, kFont, 9, ITEMS(kBatteryDrivenFolio)},
};

#undef ITEMS

} // namespace

// Gives code outside this file its way to the tables above, which are local to it. The result
// points into constant static data: it stays valid for the whole run and must not be freed.
const SDialogResource* FindDialogResource(UINT id)
{
    for (const SDialogResource& dialog : kDialogs)
        if (dialog.id == id)
            return &dialog;
    // An id without a row ends here, for example 390, which lies between two existing ones;
    // callers have to be ready for null.
    return nullptr;
}
