// bench_load: times the load of a data file through the runner's own path (the whole-file read and both
// passes over its chunks) against a plain read() of the same file into fresh memory, and prints both
// rates. Each is run three times in turn; the best of each is printed.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Files/IO/Linux/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

namespace {

double Seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A plain read() of the whole file into a new block; the seconds it took, -1 on failure.
double PlainRead(const char* path, size_t* bytes)
{
    double start = Seconds();
    int fd = open(path, O_RDONLY);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0) return -1;
    char* block = static_cast<char*>(std::malloc(size_t(info.st_size) + 1));
    size_t got = 0;
    while (got < size_t(info.st_size)) {
        ssize_t n = read(fd, block + got, size_t(info.st_size) - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    double took = Seconds() - start;
    std::free(block);
    *bytes = got;
    return took;
}

// The runner's load: the file read whole, then the header pass and the full pass over the chunks.
double RunnerLoad(const char* path)
{
    double start = Seconds();
    int size = 0;
    auto* data = static_cast<uint8_t*>(LoadSave_ReadFile(path, &size));
    if (data == nullptr) return -1;
    Runner_SetGameData(data, uint32_t(size));
    bool ok = ProcessHeaderChunks(data, uint32_t(size)) && LoadGameData();
    double took = Seconds() - start;
    if (!ok) std::fprintf(stderr, "bench_load: the runner could not load %s\n", path);
    return ok ? took : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_load FILE\n");
        return 2;
    }
    MemoryManager::Init();
    size_t bytes = 0;
    double bestRead = 1e9, bestLoad = 1e9;
    for (int round = 0; round < 3; round++) {
        double r = PlainRead(argv[1], &bytes);
        double l = RunnerLoad(argv[1]);
        if (r < 0 || l < 0) return 1;
        if (r < bestRead) bestRead = r;
        if (l < bestLoad) bestLoad = l;
    }
    double mb = double(bytes) / 1e6;
    std::printf("load: %.0f MB, plain read() %.0f MB/s, runner %.0f MB/s, runner/read time %.2f\n", mb,
                mb / bestRead, mb / bestLoad, bestLoad / bestRead);
    return 0;
}
