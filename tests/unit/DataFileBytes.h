// DataFileBytes: a data file written to bytes, and the little-endian word and chunk lookups that tests
// use to damage it in place.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/DataFile.h"

inline std::vector<uint8_t> Bytes(const DataFile::Game& game)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(DataFile::Write(game, bytes, error)) << error;
    return bytes;
}

inline uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

inline void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

// The file offset of a chunk's body, 0 when the file has no such chunk.
inline size_t ChunkBody(const std::vector<uint8_t>& bytes, const char* tag)
{
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + Get32(bytes, at + 4)) {
        if (std::memcmp(&bytes[at], tag, 4) == 0) return at + 8;
    }
    return 0;
}
