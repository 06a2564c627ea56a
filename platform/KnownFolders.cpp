// The user's folders after the XDG base directory rules, and the program's own folder.
#include "platform/KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Finds the user's folders from the environment and the program's folder from /proc/self/exe.
// XdgFolder takes an absolute variable or adds a suffix to HomeFolder, which tries HOME and then
// the password database; an empty string passes up as unknown.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return std::string();
}

std::string XdgFolder(const char* variable, const char* underHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + underHome;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

BOOL CreatePrivateFolders(const std::string& path)
{
    if (path.empty() || IsFolder(path))
        return !path.empty();
    size_t slash = path.find_last_of('/');
    // Parents come first: with only "/a" present, "/a/b/c" makes "/a/b" and then itself. The
    // recursion ends at a folder that exists or at a leading slash.
    if (slash != std::string::npos && slash > 0 && !CreatePrivateFolders(path.substr(0, slash)))
        return FALSE;
    // mkdir also fails when another process has just made the folder; the second check counts that
    // as success.
    return ::mkdir(path.c_str(), 0700) == 0 || IsFolder(path);
}

std::string GetUserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

BOOL GetUserDataFolder(std::string* folder, BOOL create)
{
    std::string path = XdgFolder("XDG_DATA_HOME", "/.local/share");
    if (path.empty() || (create && !CreatePrivateFolders(path)))
        return FALSE;
    *folder = path;
    return TRUE;
}

BOOL GetProgramFolder(std::string* folder)
{
    char buffer[4096];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return FALSE;
    // readlink adds no terminating zero, so the string is built from the length.
    std::string path(buffer, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return FALSE;
    *folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    return TRUE;
}
