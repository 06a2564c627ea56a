// Drive letters for mounted removable volumes.
#include "platform/Drive.h"

#include "platform/Errors.h"
#include "platform/Handle.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// Index 3, so letters A to C are never handed out and 23 remain.
constexpr int kFirstLetter = 'D' - 'A';

struct Volume {
    std::string root; // native folder of the volume
    std::string label;
    // Tells a mount found by RemovableMounts from a folder registered through AddFolderVolume;
    // GetDriveMediaType answers differently for the two.
    bool fromMountTable = false;
};

// Guards g_letters and g_folderVolumes. Refresh does not lock, so its callers must hold this;
// VolumeAt locks for itself and must not be called with it held, as the mutex is not recursive.
std::mutex g_lock;
std::array<std::optional<Volume>, 26> g_letters;
// A registered folder stays listed while it is missing from disk, so it gets a letter again,
// perhaps another one, once it is back.
std::vector<Volume> g_folderVolumes;

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Trailing slashes go first, so "/media/usb/" gives "usb"; the root "/" gives an empty text.
std::string LastPart(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Octal escapes of the mount table ("\\040" for a space).
std::string Unescape(const std::string& field)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // All three digits must be present; a shorter or non-octal sequence is copied unchanged.
        // For "\040" the sum is 0 * 64 + 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

// Whether the block device (or the disk of a partition) says its medium is removable.
bool IsRemovableDevice(const std::string& device)
{
    if (device.rfind("/dev/", 0) != 0)
        return false;
    char real[PATH_MAX];
    const std::string sys = "/sys/class/block/" + LastPart(device);
    // Resolving the links gives the device's real folder, whose parents can then be searched.
    if (::realpath(sys.c_str(), real) == nullptr)
        return false;
    // Climbs until a folder has a readable flag: a partition has none of its own, so the one of
    // its parent disk decides.
    for (std::string dir = real; dir.size() > 1; dir = dir.substr(0, dir.rfind('/'))) {
        std::ifstream flag(dir + "/removable");
        int removable = 0;
        if (flag >> removable)
            return removable == 1;
    }
    return false;
}

// The removable mounts of the mount table, sorted by mount point.
std::vector<Volume> RemovableMounts()
{
    std::vector<Volume> out;
    std::ifstream table("/proc/self/mounts");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint))
            continue;
        mountPoint = Unescape(mountPoint);
        const bool mediaFolder = mountPoint.rfind("/media/", 0) == 0 || mountPoint.rfind("/run/media/", 0) == 0;
        if (mediaFolder || IsRemovableDevice(device))
            out.push_back(Volume{mountPoint, LastPart(mountPoint), true});
    }
    // A fixed order makes the letters of volumes that appear together independent of the order in
    // the table.
    std::sort(out.begin(), out.end(), [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return out;
}

// Brings the letters up to date: gone volumes free their letters, new ones take the lowest free.
void Refresh()
{
    // The caller holds g_lock. Mounts are listed ahead of registered folders, so a mount wins when
    // both have the same root and neither has a letter yet.
    std::vector<Volume> present = RemovableMounts();
    for (const Volume& v : g_folderVolumes)
        if (IsFolder(v.root))
            present.push_back(v);
    // Letters are freed before any are given out, so a new volume can take one released in this
    // same pass; a volume that stays keeps its letter.
    for (auto& slot : g_letters) {
        if (!slot)
            continue;
        const bool stays = std::any_of(present.begin(), present.end(), [&](const Volume& v) {
            return v.root == slot->root && v.fromMountTable == slot->fromMountTable;
        });
        if (!stays)
            slot.reset();
    }
    for (const Volume& v : present) {
        // Only the root is compared, so one folder never holds two letters. With no letter free, a
        // volume goes without until a later call finds one.
        const bool lettered = std::any_of(g_letters.begin(), g_letters.end(),
                                          [&](const std::optional<Volume>& s) { return s && s->root == v.root; });
        if (lettered)
            continue;
        for (int i = kFirstLetter; i < 26; ++i) {
            if (!g_letters[i]) {
                g_letters[i] = v;
                break;
            }
        }
    }
}

// The letter index of a drive path ("E:", "E:/...", "E:\..."), or -1.
int DriveIndex(const char* path)
{
    // The tests run left to right and stop at the terminator, so a short text is not read past its
    // end. "e:/x" gives 4, while "E:x" gives -1.
    if (path == nullptr || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':')
        return -1;
    if (path[2] != 0 && path[2] != '/' && path[2] != '\\')
        return -1;
    return std::toupper(static_cast<unsigned char>(path[0])) - 'A';
}

// Returns a copy, which stays usable after the lock is released even if the letter is freed
// meanwhile. An index of -1 gives an empty result.
std::optional<Volume> VolumeAt(int index)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Refresh();
    return index >= 0 && index < 26 ? g_letters[index] : std::nullopt;
}

} // namespace

DWORD GetLogicalDrives()
{
    std::lock_guard<std::mutex> guard(g_lock);
    Refresh();
    DWORD mask = 0;
    // Bit 0 stands for A: volumes on D and E give 8 + 16 = 24.
    for (int i = 0; i < 26; ++i)
        if (g_letters[i])
            mask |= 1u << i;
    return mask;
}

UINT GetDriveTypeA(const char* rootPath)
{
    const int index = DriveIndex(rootPath);
    if (index >= 0)
        return VolumeAt(index) ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR;
    // Without a drive letter, only an absolute native path to an existing folder counts as a fixed
    // drive.
    return rootPath != nullptr && rootPath[0] == '/' && IsFolder(rootPath) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

DWORD GetDriveMediaType(char letter)
{
    const char path[3] = {letter, ':', 0};
    std::optional<Volume> volume = VolumeAt(DriveIndex(path));
    // Registered folders, free letters and characters that are not letters all give 0.
    return volume && volume->fromMountTable ? 11 : 0;
}

ULONG_PTR SHGetFileInfoA(const char* path, DWORD, SHFILEINFOA* info, UINT size, UINT flags)
{
    if (info == nullptr || size < sizeof(SHFILEINFOA) || !(flags & SHGFI_DISPLAYNAME))
        return 0;
    const int index = DriveIndex(path);
    std::optional<Volume> volume = VolumeAt(index);
    if (!volume)
        return 0;
    *info = SHFILEINFOA{};
    // A label too long for the buffer is cut, and the text stays terminated.
    std::snprintf(info->szDisplayName, sizeof info->szDisplayName, "%s (%c:)", volume->label.c_str(), 'A' + index);
    return 1;
}

char AddFolderVolume(const std::string& folder, const std::string& label)
{
    if (!IsFolder(folder))
        return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    const std::string root = AbsolutePath(folder);
    // Registering the same root again adds nothing and keeps the first label.
    if (std::none_of(g_folderVolumes.begin(), g_folderVolumes.end(), [&](const Volume& v) { return v.root == root; }))
        g_folderVolumes.push_back(Volume{root, label.empty() ? LastPart(root) : label, false});
    // Letters are assigned only here, so this must precede the search below, which finds none when
    // all are taken.
    Refresh();
    for (int i = 0; i < 26; ++i)
        if (g_letters[i] && g_letters[i]->root == root)
            return static_cast<char>('A' + i);
    return 0;
}

void RemoveFolderVolume(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const std::string root = AbsolutePath(folder);
    std::erase_if(g_folderVolumes, [&](const Volume& v) { return v.root == root; });
    // Frees the letter at once, unless a removable mount has the same root and so receives one
    // itself.
    Refresh();
}

BOOL MapDrivePath(const char* path, std::string* mapped, bool* isDrivePath)
{
    const int index = DriveIndex(path);
    *isDrivePath = index >= 0;
    // A path without a drive letter is a success that leaves mapped untouched; callers tell it
    // apart by isDrivePath.
    if (index < 0)
        return TRUE;
    std::optional<Volume> volume = VolumeAt(index);
    if (!volume) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string rest = NativePath(path + 2);
    // Leading slashes are dropped so that the rest joins below the volume's root: "/a/b" becomes
    // "a/b". With nothing left, as for "E:", the root itself is joined with an empty part.
    const size_t start = rest.find_first_not_of('/');
    *mapped = start == std::string::npos ? JoinPath(volume->root, "") : JoinPath(volume->root, rest.substr(start));
    return TRUE;
}
