// The reader's window settings.
#include "reader/ReaderSettings.h"

#include "app/AppEnvironment.h"

namespace {

// Converts the four settings to flag bits and back. The same mask goes with the read and the
// write, so a new setting must be added here and in both functions.
constexpr DWORD kSettingFlags =
    READER_FLAG_WAITING_SIGN | READER_FLAG_PANEL_INVISIBLE | READER_FLAG_ANTIALIASING | READER_FLAG_SIMILAR_RESIZE;

} // namespace

BOOL ReadReaderSettings(SReaderSettings* settings)
{
    *settings = SReaderSettings{};
    DWORD flags = 0;
    // The defaults are already in place, so a failed read can return at once without looking at
    // flags.
    if (!CAppEnvironment::Instance()->ReadReaderFlags(&flags, kSettingFlags))
        return FALSE;
    settings->waitSign = (flags & READER_FLAG_WAITING_SIGN) != 0;
    settings->compactPanel = (flags & READER_FLAG_PANEL_INVISIBLE) != 0;
    settings->antialiasing = (flags & READER_FLAG_ANTIALIASING) != 0;
    settings->similarResize = (flags & READER_FLAG_SIMILAR_RESIZE) != 0;
    return TRUE;
}

BOOL WriteReaderSettings(const SReaderSettings& settings)
{
    // Any non-zero BOOL counts as on, so the value is tested and not used as a bit itself.
    auto bit = [](BOOL on, DWORD flag) { return on ? flag : DWORD(0); };
    const DWORD flags =
        bit(settings.waitSign, READER_FLAG_WAITING_SIGN) | bit(settings.compactPanel, READER_FLAG_PANEL_INVISIBLE) |
        bit(settings.antialiasing, READER_FLAG_ANTIALIASING) | bit(settings.similarResize, READER_FLAG_SIMILAR_RESIZE);
    return CAppEnvironment::Instance()->WriteReaderFlags(flags, kSettingFlags);
}
