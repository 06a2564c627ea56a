/*
 * Builds dictionaries and sets as real files for tests, and turns a loaded list into plain lines
 * that a test can compare. The writers fill a spec, build its bytes, pass them to WriteDicFile and
 * return the path. A set is written folder first, then index, then member files; WriteMemberFile
 * makes no folder, so called alone it needs the set's folder to exist.
 */
#include "DicTestFolder.h"

#include "shelf/MBFFile.h"

#include <filesystem>

// m_dic is made from m_root, so m_root has to be declared before it in the class.
DicTestFolder::DicTestFolder() : m_dic(m_root.File("DIC") + "/") { std::filesystem::create_directory(m_dic); }

std::string DicTestFolder::WriteDictionary(const std::string& name, const std::string& title) const
{
    FpdFileSpec file;
    file.entry = DictionaryEntry(name, title);
    const std::string path = Path(FpdFileName(name));
    WriteDicFile(path, file.Build());
    return path;
}

SidFileSpec DicTestFolder::IndexOf(const std::string& name, const std::vector<TestMember>& members, bool withDisplay)
{
    SidFileSpec index;
    // The count covers the display entry too: three members with a display entry give 4.
    index.setEntry = SetEntry(name, static_cast<WORD>(members.size() + (withDisplay ? 1 : 0)));
    if (withDisplay)
        index.entries.push_back(DisplayEntry(name));
    for (const TestMember& member : members)
        index.entries.push_back(MemberEntry(member.type, name, member.name));
    return index;
}

std::string DicTestFolder::WriteMemberFile(const std::string& setName, const TestMember& member) const
{
    FpdFileSpec file;
    file.entry = MemberEntry(member.type, setName, member.name);
    const std::string path = Path(SetFolderName(setName) + "/" + FpdFileName(member.name));
    WriteDicFile(path, file.Build());
    return path;
}

std::string DicTestFolder::WriteSet(const std::string& name, const std::vector<TestMember>& members,
                                    bool withDisplay) const
{
    const std::string folder = Path(SetFolderName(name));
    std::filesystem::create_directory(folder);
    WriteDicFile(folder + "/" + SidFileName(name), IndexOf(name, members, withDisplay).Build());
    // The index lists all members, but one without withFile gets no file, which gives a set whose
    // list names a missing file.
    for (const TestMember& member : members)
        if (member.withFile)
            WriteMemberFile(name, member);
    return folder;
}

bool EntryExists(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as existing. An error
    // such as denied access gives false.
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

std::vector<std::string> DescribeList(const CMBFFile& list)
{
    std::vector<std::string> lines;
    // GetNext moves the position on, so the loop has no step of its own.
    for (POSITION position = list.GetHeadPosition(); position;) {
        const CDicInfoRecord* entry = list.GetNext(position);
        const std::string name = entry->GetString1().str();
        switch (entry->GetType()) {
        case kDicTypeDictionary:
            lines.push_back("dictionary " + name);
            break;
        case kDicTypeSet:
            lines.push_back("set " + name);
            break;
        case kDicTypeDisplay:
            lines.push_back(entry->IsPresent() ? "display shown" : "display hidden");
            break;
        default:
            // The type number stays in the text to tell the member sorts apart, as in "member4
            // absent"; an absent member's name is left out.
            lines.push_back("member" + std::to_string(entry->GetType()) + " " +
                            (entry->IsPresent() ? name : std::string("absent")));
        }
    }
    return lines;
}
