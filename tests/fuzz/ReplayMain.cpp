// ReplayMain: runs one fuzz target's entry once on every file of the folders (or files) it is given, so
// that the seed corpus and every input that ever crashed are replayed by the test suite's own
// sanitizer build. A folder that does not exist counts as empty. Every target is linked into this one
// program (one link instead of one per target); the first argument names the target to run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzReplayTargets.h"

namespace {

bool RunFile(const SFuzzReplayTarget& target, const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so that a read past its end is caught.
    auto* copy = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), copy);
    target.testOneInput(copy, bytes.size());
    delete[] copy;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const SFuzzReplayTarget* target = nullptr;
    for (const SFuzzReplayTarget& candidate : g_FuzzReplayTargets)
        if (argc > 1 && std::strcmp(candidate.name, argv[1]) == 0) target = &candidate;
    if (target == nullptr) {
        std::fprintf(stderr, "usage: %s TARGET [FOLDER|FILE]...: no fuzz target named \"%s\"\n", argv[0],
                     argc > 1 ? argv[1] : "");
        return 2;
    }
    // The target's own argument list, as libFuzzer would give it: the program's name, then the inputs.
    argv[1] = argv[0];
    argc--;
    argv++;
    if (target->initialize != nullptr) target->initialize(&argc, &argv);
    int runs = 0;
    bool ok = true;
    for (int i = 1; i < argc; i++) {
        std::filesystem::path path(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                ok = RunFile(*target, file) && ok;
                runs++;
            }
        } else if (std::filesystem::exists(path, error)) {
            ok = RunFile(*target, path) && ok;
            runs++;
        }
    }
    std::printf("replayed %d inputs\n", runs);
    return ok ? 0 : 1;
}
