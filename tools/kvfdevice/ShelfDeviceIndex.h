// The simulated device's index kept in the store's own book table (MgrTbl.dat), written with
// the shelf's index file code as the device keeps it: one record per book, dictionary and set
// member, its path as the device names it, its size, date and category. A book's record carries
// the book's ID, title and author, a set member's what its set's index file says of it (the set's
// ID too, by which the PC names the set folder when it fetches the member); anything else is
// named by its file name without its extension.
#pragma once

#include "tools/kvfdevice/DeviceIndex.h"

#include <mutex>

class CShelfDeviceIndex : public CDeviceIndex {
public:
    // tablePath: the store's MgrTbl.dat; card: the device card's paths and flag, else the memory's.
    CShelfDeviceIndex(std::string tablePath, bool card) : m_tablePath(std::move(tablePath)), m_card(card) {}

    void Added(const SDeviceIndexEntry& entry) override;
    void Removed(const std::string& setFolder, const std::string& name) override;
    std::vector<SDeviceIndexEntry> Entries() const override;

private:
    mutable std::mutex m_lock;
    std::string m_tablePath;
    bool m_card;
};
