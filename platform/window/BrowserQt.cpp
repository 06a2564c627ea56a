// Web addresses go to the desktop's opener through Qt (xdg-open or the desktop portal), never
// through a shell.
#include "platform/window/Browser.h"

#include "platform/Errors.h"
#include "platform/WideChar.h"
#include "platform/window/WindowQt.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// While this is empty, addresses go to the desktop.
std::function<bool(const std::string&)> g_opener;

// The address in its encoded form when it may be opened; empty otherwise.
std::string CheckedAddress(LPCWSTR url)
{
    if (url == nullptr)
        return {};
    QString text = QString::fromUtf16(url, static_cast<qsizetype>(wcslen16(url)));
    // Blanks and control characters are refused before parsing, so the parser gets no chance to
    // trim or encode them into something acceptable.
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSpace())
            return {};
    }
    QUrl parsed(text, QUrl::StrictMode);
    // An address without a scheme, such as a bare file name, counts as relative and is refused.
    if (!parsed.isValid() || parsed.isRelative())
        return {};
    QString scheme = parsed.scheme().toLower();
    // The host is required too: http followed by three slashes and a path has the right scheme but
    // names no server.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || parsed.host().isEmpty())
        return {};
    return parsed.toString(QUrl::FullyEncoded).toStdString();
}

} // namespace

void SetWebAddressOpener(std::function<bool(const std::string& url)> opener) { g_opener = std::move(opener); }

BOOL OpenWebAddress(LPCWSTR url)
{
    std::string address = CheckedAddress(url);
    // Empty stands for refused; an accepted address has at least a scheme and a host.
    if (address.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    bool opened;
    if (g_opener) {
        opened = g_opener(address);
    } else {
        // The desktop's opener needs the toolkit's application; an opener set by the caller works
        // without it.
        winqt::EnsureApplication();
        opened = QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
    }
    if (!opened) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

HINSTANCE ShellExecute(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR, LPCWSTR, int)
{
    auto code = [](int value) { return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(value)); };
    // No operation at all counts as open; any other verb is refused before the address is looked
    // at.
    if (operation != nullptr && wcscmp16(operation, u"open") != 0)
        return code(SE_ERR_ACCESSDENIED);
    // The last error tells the two failures apart, so nothing may come between the call and
    // reading it.
    if (!OpenWebAddress(file))
        return code(GetLastError() == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF);
    // Callers test for a value above 32; 33 is the smallest that passes.
    return code(33);
}
