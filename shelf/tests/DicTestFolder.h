// A DIC folder in a test folder, and writers of the dictionary files and set folders that the
// dictionary tests put into it (all made by the dictionary-file builder).
#pragma once

#include "tests/support/DictionaryBuilder.h"
#include "tests/support/TestFolder.h"

#include <string>
#include <utility>
#include <vector>

struct TestMember {
    WORD type; // 1 or 4
    std::string name; // the seven characters of its ID
    bool withFile = true; // its file lies in the set folder
};

class DicTestFolder {
public:
    DicTestFolder();

    // The DIC folder, ending in "/".
    const std::string& Dic() const { return m_dic; }
    std::string Path(const std::string& relative) const { return m_dic + relative; }
    const TestFolder& Root() const { return m_root; }

    // "C<name>.FPD" in the DIC folder; its path.
    std::string WriteDictionary(const std::string& name, const std::string& title = "辞書") const;
    // The set folder "S<name>" with its index (display entry first when withDisplay, then the
    // members in order) and the member files that have withFile; the folder's path.
    std::string WriteSet(const std::string& name, const std::vector<TestMember>& members,
                         bool withDisplay = true) const;
    // A member file of the set folder, as WriteSet writes it.
    std::string WriteMemberFile(const std::string& setName, const TestMember& member) const;
    // The description of the index file that WriteSet writes.
    static SidFileSpec IndexOf(const std::string& name, const std::vector<TestMember>& members, bool withDisplay);

private:
    TestFolder m_root;
    std::string m_dic;
};

bool EntryExists(const std::string& path);

class CMBFFile;

// The list's entries one per line: "dictionary CDIC0001.FPD", "set SSET0001\SSET0001.SID",
// "display shown" / "display hidden", "member1 <string 1>" / "member4 absent".
std::vector<std::string> DescribeList(const CMBFFile& list);
