// The simulated device's index of one store: what its book table lists. The device updates it
// after every book, dictionary or set member it takes in and every one it deletes.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

struct SDeviceIndexEntry {
    std::string setFolder; // empty outside a dictionary set
    std::string name;
    std::string path; // where the file lies in the store's folder; empty when not known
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
