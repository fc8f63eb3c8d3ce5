// fuzz_replay TARGET PATH...: runs the fuzz target TARGET over the files
// named on the command line, and over every file in the folders named there
// (a corpus replayed without libFuzzer), so compilers without libFuzzer
// build and test the targets too, and a seed or crash reproducer added to a
// corpus folder is replayed without configuring again.
#include "fuzz_replay.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, FuzzEntry> &targets()
{
    static std::map<std::string, FuzzEntry> byName;
    return byName;
}

// The file named, or the files of the folder named, in name order.
std::vector<std::filesystem::path> inputs(const char *argument)
{
    const std::filesystem::path path(argument);
    if (!std::filesystem::is_directory(path))
        return {path};
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

bool fuzz_replay_register(const char *name, FuzzEntry entry)
{
    targets()[name] = entry;
    return true;
}

int main(int argc, char **argv)
{
    const auto target = argc > 1 ? targets().find(argv[1]) : targets().end();
    if (target == targets().end()) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...; the targets:");
        for (const auto &[name, entry] : targets())
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    int replayed = 0;
    for (int i = 2; i < argc; ++i) {
        for (const std::filesystem::path &file : inputs(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            target->second(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("%d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
