// The About box (template 100): the program's icon (bitmap 128), and its name and version drawn
// antialiased, each in a font of its own that the box owns.
#pragma once

#include "platform/window/Dialog.h"
#include "platform/window/Font.h"
#include "platform/window/GdiObject.h"
#include "ui/PictureStatic.h"
#include "ui/StaticPlus.h"

inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDB_PROGRAM_ICON = 128;

class CAboutQuilloBox : public CDialog {
public:
    explicit CAboutQuilloBox(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    CBitmap m_iconBitmap;
    CPictureStatic m_icon;
    NMFCContorolsEnhancedByGdiPlus::CStaticPlus m_name;
    NMFCContorolsEnhancedByGdiPlus::CStaticPlus m_version;
    CFont m_nameFont;
    CFont m_versionFont;
};
