/*
 * Creates a folder with a random name for a test, gives out paths inside it and deletes the whole
 * tree when the object is destroyed.
 */
#include "tests/support/TestFolder.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TestFolder::TestFolder()
{
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            fs::temp_directory_path() / ("kvftest-" + std::to_string(random()) + "-" + std::to_string(counter++));
        std::error_code error;
        // False also when the folder already exists, so a taken name leads to another try, not to
        // a shared folder.
        if (fs::create_directory(candidate, error)) {
            m_path = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a test folder");
}

TestFolder::~TestFolder()
{
    std::error_code error;
    // The overload with an error code does not throw filesystem errors out of the destructor.
    fs::remove_all(m_path, error);
}

std::string TestFolder::File(const std::string& name) const { return m_path + "/" + name; }
