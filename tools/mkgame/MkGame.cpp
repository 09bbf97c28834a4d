// mkgame: writes the game's data file (for now the header, the options and empty resource lists).
#include <cstdio>
#include <string>

#include "datafile/DataFile.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkgame <output data file>\n");
        return 2;
    }
    DataFile::Game game;
    std::string error;
    if (!DataFile::WriteFile(game, argv[1], error)) {
        std::fprintf(stderr, "mkgame: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
