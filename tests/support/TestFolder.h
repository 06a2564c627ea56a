// A fresh empty folder under the system's temporary folder for one test's files.
#pragma once

#include <string>

class TestFolder {
public:
    TestFolder();
    ~TestFolder(); // removes the folder with everything in it
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Folder + "/" + name.
    std::string File(const std::string& name) const;

private:
    std::string m_path;
};
