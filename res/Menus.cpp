// The program's menus and accelerator tables: the bookshelf frame's menu and keys (128) and the
// reader's context menus (334).
#include "platform/UiResource.h"

#include <iterator>

namespace {

// Fills the last two fields of a row, the pointer to the items and their count. Plain commands and
// separators write nullptr and 0 there instead.
#define ITEMS(array) array, std::size(array)

// Menu 128, whose sub-menus the bookshelf pops up under its menu-title buttons.
const SMenuItemResource kFileItems[] = {
    {MF_STRING, 3040, u"Connect to Quillo (&E)", nullptr, 0},
    {MF_STRING, 57665, u"Close (&X)", nullptr, 0},
};
const SMenuItemResource kOptionItems[] = {
    {MF_STRING, 3005, u"Flashpod Settings (&S)", nullptr, 0},
};
// Sub-menus nest by pointing to another array, which has to be defined first; hence the innermost
// items come before the menus that hold them. Command 3005 lies at Tools, Options, Flashpod
// Settings.
const SMenuItemResource kToolItems[] = {
    {MF_POPUP, 0, u"Options (&O)", ITEMS(kOptionItems)},
};
const SMenuItemResource kRegistrationItems[] = {
    {MF_STRING, 3001, u"Sablewood Square Entrance (&B)", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, 3023, u"Customer Registration (&C)", nullptr, 0},
};
const SMenuItemResource kHelpItems[] = {
    {MF_STRING, 57666, u"Table of Contents (&C)", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, 57664, u"About (&A)", nullptr, 0},
};
// Opening a sub-menu sends no command, so these rows have id 0 and can be told apart only by
// position: 0 is File and 3 is Help. Reordering them changes what a position refers to.
const SMenuItemResource kMainFrameMenu[] = {
    {MF_POPUP, 0, u"File(&F)", ITEMS(kFileItems)},
    {MF_POPUP, 0, u"Tools (&T)", ITEMS(kToolItems)},
    {MF_POPUP, 0, u"Registration (&R)", ITEMS(kRegistrationItems)},
    {MF_POPUP, 0, u"Help (&H)", ITEMS(kHelpItems)},
};

// Menu 334: the reader's page context menu, the memo list's row menu and the contents' row menu.
const SMenuItemResource kZoomModeItems[] = {
    {MF_STRING, 4004, u"部分拡大表示", nullptr, 0},
    {MF_STRING, 4005, u"通常表示", nullptr, 0},
};
// The two choices have separate command ids, so each one states the wanted setting instead of
// toggling it. The pairs below work alike.
const SMenuItemResource kWaitSignItems[] = {
    {MF_STRING, 4007, u"表示", nullptr, 0},
    {MF_STRING, 4009, u"非表示", nullptr, 0},
};
// 2022 is also the id of the × button in dialog 333, so both send the same command.
const SMenuItemResource kPanelItems[] = {
    {MF_STRING, 4012, u"ノーマル", nullptr, 0},
    {MF_STRING, 2022, u"コンパクト", nullptr, 0},
};
const SMenuItemResource kAntialiasItems[] = {
    {MF_STRING, 4013, u"ON", nullptr, 0},
    {MF_STRING, 4014, u"OFF", nullptr, 0},
};
const SMenuItemResource kSimilarResizeItems[] = {
    {MF_STRING, 4015, u"相似拡大表示する", nullptr, 0},
    {MF_STRING, 4016, u"相似拡大表示しない", nullptr, 0},
};
const SMenuItemResource kScreenItems[] = {
    {MF_STRING, 4010, u"ウィンドウ", nullptr, 0},
    {MF_STRING, 4011, u"フルスクリーン", nullptr, 0},
};
// The ids from 2009 to 2021 are those of the control panel's buttons in dialog 333, so a menu
// entry and its button share one command and have to be renumbered together.
const SMenuItemResource kPageContextItems[] = {
    {MF_STRING, 2016, u"目次リスト", nullptr, 0},
    {MF_STRING, 2017, u"しおりメモ一覧", nullptr, 0},
    {MF_STRING, 2018, u"しおりメモ登録", nullptr, 0},
    {MF_STRING, 2013, u"拡大", nullptr, 0},
    {MF_STRING, 2014, u"縮小", nullptr, 0},
    {MF_STRING, 2019, u"書籍内文字検索", nullptr, 0},
    {MF_STRING, 2009, u"戻る", nullptr, 0},
    {MF_STRING, 4026, u"スクラップブックに保存", nullptr, 0},
    {MF_STRING, 2021, u"本を閉じる", nullptr, 0},
    {MF_POPUP, 0, u"表示画面モード", ITEMS(kZoomModeItems)},
    {MF_POPUP, 0, u"キー入力待ち表示", ITEMS(kWaitSignItems)},
    {MF_POPUP, 0, u"コントロールパネル", ITEMS(kPanelItems)},
    {MF_POPUP, 0, u"文字のアンチエイリアシング", ITEMS(kAntialiasItems)},
    {MF_POPUP, 0, u"表示エリア拡大表示", ITEMS(kSimilarResizeItems)},
    {MF_POPUP, 0, u"画面表示", ITEMS(kScreenItems)},
};
const SMenuItemResource kMemoRowItems[] = {
    {MF_STRING, 4001, u"しおりメモから本を開く", nullptr, 0},
    {MF_STRING, 4002, u"しおりメモを削除する", nullptr, 0},
    {MF_STRING, 4003, u"しおりメモを編集する", nullptr, 0},
};
const SMenuItemResource kContentsRowItems[] = {
    {MF_STRING, 4017, u"目次から本を開く", nullptr, 0},
};
// As in menu 128, the position identifies a sub-menu: 0 for the page, 1 for a memo row, 2 for a
// contents row.
const SMenuItemResource kReaderContextMenu[] = {
    {MF_POPUP, 0, u"Page", ITEMS(kPageContextItems)},
    {MF_POPUP, 0, u"Memo", ITEMS(kMemoRowItems)},
    {MF_POPUP, 0, u"Contents", ITEMS(kContentsRowItems)},
};

const SMenuResource kMenus[] = {
    {128, ITEMS(kMainFrameMenu)},
    {334, ITEMS(kReaderContextMenu)},
};

// Accelerator table 128 of the bookshelf frame.
constexpr WORD kKeyTab = 0x09;
constexpr WORD kKeyF1 = 0x70;
// FVIRTKEY makes the key a virtual-key code, which for letters is the capital. Modifiers must
// match exactly, so Tab sends 4031 and Shift+Tab 4019. F1 sends 57666, like the first Help entry.
const ACCEL kMainFrameKeys[] = {
    {FVIRTKEY | FALT, 'F', 107},        {FVIRTKEY | FALT, 'T', 108},       {FVIRTKEY | FALT, 'S', 109},
    {FVIRTKEY | FALT, 'H', 110},        {FVIRTKEY, kKeyF1, 57666},         {FVIRTKEY, kKeyTab, 4031},
    {FVIRTKEY | FSHIFT, kKeyTab, 4019}, {FVIRTKEY | FCONTROL, 'Z', 57643},
};

// Number 128 is used for a menu as well; the two are looked up in separate tables and do not
// clash.
const SAcceleratorResource kAccelerators[] = {
    {128, ITEMS(kMainFrameKeys)},
};

#undef ITEMS

} // namespace

// Returns a pointer into static data that the caller must not free, or null for an unknown id.
const SMenuResource* FindMenuResource(UINT id)
{
    for (const SMenuResource& menu : kMenus)
        if (menu.id == id)
            return &menu;
    return nullptr;
}

// Works like FindMenuResource, on the accelerator tables.
const SAcceleratorResource* FindAcceleratorResource(UINT id)
{
    for (const SAcceleratorResource& table : kAccelerators)
        if (table.id == id)
            return &table;
    return nullptr;
}
