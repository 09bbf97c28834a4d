// bench_load: times the load of a data file through the runner's own path (the file mapped, or read where
// it cannot be mapped, both passes over its chunks, then one byte of every page read, as a game that uses
// its data reads it) against a plain read() of the same file into fresh memory, and prints both rates. Each
// is run three times in turn; the best of each is printed.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Files/Runner/Runner_Form.h"
#include "Linux/Runner.h"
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

// Keeps the page-touching loop from being optimised away.
volatile unsigned s_Sink;

// The runner's load: the file made the data file in memory, then the header pass and the full pass over
// the chunks; *touched gets the time with one byte of every page read after that as well, which is what
// a game that uses every resource in the file pays in the end (a mapped file's pages arrive when first
// touched).
double RunnerLoad(const char* path, double* touched)
{
    // The header's processing registers every builtin group, as at the runner's start-up.
    Runner_SetBuiltinRegistrar(InitQVLFunctions);
    double start = Seconds();
    if (!Runner_ReadGameFile(path)) return -1;
    bool ok = ProcessHeaderChunks(g_LoadedGame.data, g_LoadedGame.size) && LoadGameData();
    double took = Seconds() - start;
    if (!ok) std::fprintf(stderr, "bench_load: the runner could not load %s\n", path);
    unsigned sum = 0;
    for (uint32_t at = 0; at < g_LoadedGame.size; at += 4096) sum += g_LoadedGame.data[at];
    s_Sink = sum;
    *touched = Seconds() - start;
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
    double bestRead = 1e9, bestTouched = 1e9, loadPart = 0;
    for (int round = 0; round < 3; round++) {
        double r = PlainRead(argv[1], &bytes);
        double t = 0;
        double l = RunnerLoad(argv[1], &t);
        if (r < 0 || l < 0) return 1;
        if (r < bestRead) bestRead = r;
        if (t < bestTouched) {
            bestTouched = t;
            loadPart = l;
        }
    }
    // A mapped file's pages arrive only when first read, so the load alone says little about what a game
    // that uses its data pays: the rate given is the load with every page touched, and the two parts are
    // given apart.
    double mb = double(bytes) / 1e6;
    std::printf("load: %.0f MB, plain read() %.0f MB/s, runner (load and every page touched) %.0f MB/s, "
                "runner/read time %.2f; of which the load %.1f ms and the touch %.1f ms\n",
                mb, mb / bestRead, mb / bestTouched, bestTouched / bestRead, loadPart * 1000.0,
                (bestTouched - loadPart) * 1000.0);
    return 0;
}
