/*
 * Fills the About dialog as it opens: the icon bitmap goes to a subclassed static resized to fit
 * it, and two fonts derived from the dialog's own go to the controls that replace the name and
 * version texts.
 */
#include "ui/AboutBox.h"

namespace {

constexpr UINT kIcon = 1064;
constexpr UINT kNameText = 1066;
constexpr UINT kVersionText = 1067;

} // namespace

CAboutQuilloBox::CAboutQuilloBox(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}

BOOL CAboutQuilloBox::OnInitDialog()
{
    if (!CDialog::OnInitDialog())
        return FALSE;
    // The icon's static takes the picture's size; without the picture it stays empty.
    if (m_iconBitmap.LoadBitmap(IDB_PROGRAM_ICON) && m_icon.SubclassDlgItem(kIcon, this)) {
        BITMAP info{};
        m_iconBitmap.GetBitmap(&info);
        m_icon.SetPicture(m_iconBitmap.GetImage());
        m_icon.SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Without a font the texts keep the dialog's.
    LOGFONT name{};
    if (CFont* dialogFont = GetFont(); dialogFont != nullptr)
        dialogFont->GetLogFont(&name);
    // Copied before the name's changes, so the version text keeps the dialog font's height and
    // weight.
    LOGFONT version = name;
    // Half as large again: -12 becomes -18. A zero height, as when the dialog gives no font, takes
    // -18 directly, since scaling would leave it zero.
    name.lfHeight = name.lfHeight != 0 ? name.lfHeight * 3 / 2 : -18;
    name.lfWeight = FW_BOLD;
    m_nameFont.CreateFontIndirect(&name);
    m_versionFont.CreateFontIndirect(&version);
    if (m_name.ReplaceDlgItem(kNameText, this) && m_nameFont.GetSafeHandle() != nullptr)
        m_name.SetFont(&m_nameFont, FALSE);
    if (m_version.ReplaceDlgItem(kVersionText, this) && m_versionFont.GetSafeHandle() != nullptr)
        m_version.SetFont(&m_versionFont, FALSE);
    return TRUE;
}
