#include "ui/AboutBox.h"

namespace {

constexpr UINT kNameText = 1066;
constexpr UINT kVersionText = 1067;

} // namespace

CAboutQuilloBox::CAboutQuilloBox(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}

BOOL CAboutQuilloBox::OnInitDialog()
{
    if (!CDialog::OnInitDialog())
        return FALSE;
    // Without a font the texts keep the dialog's.
    LOGFONT name{};
    if (CFont* dialogFont = GetFont(); dialogFont != nullptr)
        dialogFont->GetLogFont(&name);
    LOGFONT version = name;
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
