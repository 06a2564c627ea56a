// The simulated device's index kept as a list.
#include "tools/kvfdevice/DeviceIndex.h"

#include <algorithm>

void CListedDeviceIndex::Added(const SDeviceIndexEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Folder and name together are the key, so members of the same name in two sets are two
    // entries.
    auto same = [&](const SDeviceIndexEntry& e) { return e.setFolder == entry.setFolder && e.name == entry.name; };
    auto found = std::find_if(m_entries.begin(), m_entries.end(), same);
    // A replaced entry keeps its position in the list; a new one goes to the end.
    if (found != m_entries.end())
        *found = entry;
    else
        m_entries.push_back(entry);
}

void CListedDeviceIndex::Removed(const std::string& setFolder, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Removing an entry that is not listed changes nothing.
    std::erase_if(m_entries, [&](const SDeviceIndexEntry& e) { return e.setFolder == setFolder && e.name == name; });
}

std::vector<SDeviceIndexEntry> CListedDeviceIndex::Entries() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The copy is made under the lock, so the caller can walk it while the session changes the
    // index.
    return m_entries;
}
