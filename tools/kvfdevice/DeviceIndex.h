// The simulated device's index of one store: what its book table lists. The device updates it
// after every file it takes in and every file it deletes. The index kept here lists the entries
// in memory, found in the store's folders at start; it leaves the store's MgrTbl.dat as it is.
#pragma once

#include "platform/Types.h"

#include <mutex>
#include <string>
#include <vector>

struct SDeviceIndexEntry {
    std::string setFolder; // empty outside a dictionary set
    std::string name;
    DWORD size = 0;
    DWORD date = 0;
    WORD categoryId = 0;
};

class CDeviceIndex {
public:
    virtual ~CDeviceIndex() = default;
    // An entry of the same set folder and name is replaced.
    virtual void Added(const SDeviceIndexEntry& entry) = 0;
    virtual void Removed(const std::string& setFolder, const std::string& name) = 0;
    virtual std::vector<SDeviceIndexEntry> Entries() const = 0;
};

class CListedDeviceIndex : public CDeviceIndex {
public:
    void Added(const SDeviceIndexEntry& entry) override;
    void Removed(const std::string& setFolder, const std::string& name) override;
    std::vector<SDeviceIndexEntry> Entries() const override;

private:
    mutable std::mutex m_lock;
    std::vector<SDeviceIndexEntry> m_entries;
};
