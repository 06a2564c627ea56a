// The main of every test program. Each test process gets a runtime folder of its own, so the
// program's private temporary folder (and the readers' folder inside it) is never shared between
// tests that ctest runs side by side, and nothing is left in the user's real folders: the user's
// configuration and data folders lie inside it as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

class RuntimeFolder : public testing::Environment {
public:
    explicit RuntimeFolder(std::string path) : m_path(std::move(path)) {}
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::string m_path;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::string pattern = (std::filesystem::temp_directory_path() / "lectoria-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) {
        setenv("XDG_RUNTIME_DIR", made, 1);
        setenv("XDG_CONFIG_HOME", (std::string(made) + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (std::string(made) + "/data").c_str(), 1);
        testing::AddGlobalTestEnvironment(new RuntimeFolder(made));
    }
    return RUN_ALL_TESTS();
}
