// The About box (template 100): the program's name and version drawn antialiased, each in a
// font of its own that the box owns.
#pragma once

#include "platform/window/Dialog.h"
#include "platform/window/Font.h"
#include "ui/StaticPlus.h"

inline constexpr UINT IDD_ABOUTBOX = 100;

class CAboutQuilloBox : public CDialog {
public:
    explicit CAboutQuilloBox(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    NMFCContorolsEnhancedByGdiPlus::CStaticPlus m_name;
    NMFCContorolsEnhancedByGdiPlus::CStaticPlus m_version;
    CFont m_nameFont;
    CFont m_versionFont;
};
