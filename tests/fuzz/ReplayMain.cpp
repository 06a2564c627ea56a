// The plain driver of a fuzz target, built with any compiler: it replays files and folders of
// inputs through the target once each, as libFuzzer runs a corpus. A file whose name ends in
// ".hex" holds its input as hexadecimal text (blanks, and lines from a "#" on, are ignored);
// files ending in ".md" in a folder are notes and are skipped. Exits 1 when an input cannot be
// read; a fault in the target ends the program as under libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::optional<std::vector<uint8_t>> FromHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    int high = -1;
    bool comment = false;
    for (char ch : text) {
        if (comment) {
            comment = ch != '\n';
            continue;
        }
        if (ch == '#') {
            comment = true;
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')
            continue;
        int digit = (ch >= '0' && ch <= '9')   ? ch - '0'
                    : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                    : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                               : -1;
        if (digit < 0)
            return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> ReadInput(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    if (EndsWith(path.string(), ".hex"))
        return FromHex(text);
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg = argv[i];
        if (argv[i][0] == '-')
            continue;
        std::error_code error;
        if (std::filesystem::is_directory(arg, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg, error)) {
                if (entry.is_regular_file() && !EndsWith(entry.path().string(), ".md"))
                    files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (std::filesystem::is_regular_file(arg, error)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "no input at %s\n", argv[i]);
            ok = false;
        }
    }
    for (const auto& path : inputs) {
        std::optional<std::vector<uint8_t>> bytes = ReadInput(path);
        if (!bytes) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            ok = false;
            continue;
        }
        std::printf("replaying %s (%zu bytes)\n", path.c_str(), bytes->size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes->data(), bytes->size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return ok ? 0 : 1;
}
