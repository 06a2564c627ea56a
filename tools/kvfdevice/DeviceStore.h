// One store of the simulated device, its memory or its card, as a folder laid out as the PC
// keeps the same kind of store: the memory as the PC disk's data tree, the card as a card in the
// PC's card slot (so a card folder can also be the PC's card). Free space comes from a capacity
// less the bytes of the files in the folder.
#pragma once

#include "tools/kvfdevice/DeviceIndex.h"

#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDeviceStore {
public:
    // card: the card's layout, else the memory's.
    CDeviceStore(std::string root, bool card, uint64_t capacity);

    // Makes the folder tree and empty index files where there are none.
    bool Prepare();
    const std::string& Root() const { return m_root; }
    bool IsCard() const { return m_card; }

    void SetCapacity(uint64_t capacity);
    // Capacity less the bytes of every file in the folder, 0 at least, at most 0xFFFFFFFF.
    DWORD Free() const;

    std::string BooklistFolder() const; // holds MgrTbl.dat and MgrTag.dat
    std::string BookFolder() const;
    std::string DictionaryFolder() const;
    // The memo files of books of the given kind of name ("x.kvf" or "x.kvx").
    std::string AnnotationFolder(const std::string& bookName) const;
    // Where a file of a book or dictionary transaction lies: by the kind of its name, in the
    // book, dictionary or memo folder, or inside the set folder when one is given. Empty when
    // the names are not plain or the kind has no place.
    std::string PlaceOf(const std::string& name, const std::string& setFolder, const std::string& bookName) const;
    // The memo file name of a book: its name with "ant" in place of its last three characters.
    static std::string MemoNameOf(const std::string& bookName);

    // Built-in dictionaries live in the memory's dictionary folder and refuse deletion.
    void AddBuiltIn(const std::string& name);
    bool IsBuiltIn(const std::string& name) const;

    CDeviceIndex& Index() { return *m_index; }
    void SetIndex(std::unique_ptr<CDeviceIndex> index) { m_index = std::move(index); }

private:
    std::string m_root;
    bool m_card;
    mutable std::mutex m_lock;
    uint64_t m_capacity;
    std::vector<std::string> m_builtIn;
    std::unique_ptr<CDeviceIndex> m_index;
};

// Kind of a file name by its last three characters, without regard to case.
enum class DeviceFileKind { Book, ProtectedBook, Dictionary, SetIndex, Memo, Other };
DeviceFileKind GetDeviceFileKind(const std::string& name);
