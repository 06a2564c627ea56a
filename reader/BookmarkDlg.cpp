// The memo dialogs and the reader's text boxes.
#include "reader/BookmarkDlg.h"

#include "platform/window/MessageBox.h"

#include <algorithm>

namespace {

// Runs the memo dialogs and sets up their text field. RunMemoDialog opens the dialog, OnInitDialog
// fills the field from m_text, and OnOK reads it back. As m_text outlives each run, a rejected
// text is offered again.
constexpr UINT IDS_MEMO_TOO_LONG = 6311;
// Twips are twentieths of a point: 220 / 20 = 11 points.
constexpr LONG kFieldTwips = 220;
constexpr const char16_t* kFieldFace = u"IWA明-中細N-eb";

} // namespace

void PrepareReaderTextField(CRichEditCtrl20& field, long limit, const std::u16string& text)
{
    field.SetWindowText(u"");
    // A rich edit control changes its text mode only while empty, hence the clearing first.
    field.SetTextMode(TM_PLAINTEXT);
    field.SetLangOptions(field.GetLangOptions() & ~IMF_DUALFONT);
    CHARFORMAT2W format;
    format.dwMask = CFM_SIZE | CFM_FACE;
    format.yHeight = kFieldTwips;
    const std::u16string face = kFieldFace;
    std::copy_n(face.begin(), std::min<size_t>(face.size(), std::size(format.szFaceName) - 1), format.szFaceName);
    field.SetDefaultCharFormat(format);
    field.LimitText(limit);
    field.SetTextW(text.c_str());
}

BOOL CBookmarkDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_field.m_hWnd == nullptr)
        m_field.SubclassDlgItem(IDC_MEMO_EDIT, this);
    PrepareReaderTextField(m_field, 26, m_text);
    return TRUE;
}

void CBookmarkDlg::OnOK()
{
    // Read before the base ends the dialog and the control goes away.
    if (m_field.m_hWnd != nullptr)
        m_field.GetTextW(&m_text);
    CDialog::OnOK();
}

BOOL RunMemoDialog(CBookmarkDlg& dialog, size_t max)
{
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return FALSE;
        if (dialog.m_text.size() <= max)
            return TRUE;
        AfxMessageBox(IDS_MEMO_TOO_LONG, MB_OK);
    }
}
