// PathSize: how many points a path read from an input would compute at most, for the fuzz targets that
// load paths. A smooth path divides each piece while its legs are longer than 4 units, up to its precision,
// and a precision from the data is not clamped: coordinates far apart (or huge or infinite ones) fill the
// computed array up to what one block holds, gigabytes, more than one fuzz run may take. The targets skip
// inputs whose paths would compute more than PATH_FUZZ_MOST_POINTS.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Files/Path/Path_Class.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

constexpr double PATH_FUZZ_MOST_POINTS = double(1 << 16);

namespace path_size {

inline SPathPoint Mid(const SPathPoint& a, const SPathPoint& b)
{
    return SPathPoint{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// Points one piece adds at most: 2^depth - 1, and no deeper than its legs allow (they halve at every
// level); a piece with coordinates past where a float keeps units apart counts as unbounded.
inline double PiecePointsAtMost(int32_t precision, const SPathPoint& s, const SPathPoint& k, const SPathPoint& e)
{
    if (precision == 0) return 0;
    for (const SPathPoint* p : {&s, &k, &e}) {
        if (!(std::fabs(p->x) <= 1e6f && std::fabs(p->y) <= 1e6f)) return HUGE_VAL;
    }
    double leg = std::fmax(std::hypot(double(s.x) - k.x, double(s.y) - k.y), std::hypot(double(k.x) - e.x, double(k.y) - e.y));
    double levels = leg <= 4 ? 1 : std::ceil(std::log2(leg / 4)) + 3;
    if (precision > 0 && precision < levels) levels = precision;
    return std::exp2(levels) - 1;
}

}  // namespace path_size

// Points computed at most for a path of these settings and count control points.
inline double PathPointsAtMost(int32_t kind, bool closed, int32_t precision, const SPathPoint* points, int count)
{
    if (count <= 0) return 0;
    if (kind != 1) return double(count) + 1;
    double total = 2;
    int last = closed ? count - 1 : count - 3;
    for (int i = 0; i <= last && total <= PATH_FUZZ_MOST_POINTS; i++) {
        const SPathPoint& p0 = points[i % count];
        const SPathPoint& p1 = points[(i + 1) % count];
        const SPathPoint& p2 = points[(i + 2) % count];
        total += path_size::PiecePointsAtMost(precision, path_size::Mid(p0, p1), p1, path_size::Mid(p1, p2));
    }
    return total;
}

// True when a PATH chunk of the data-file image asks for a path of more points than a fuzz run computes.
inline bool FileAsksForAHugePath(const uint8_t* file, size_t size)
{
    auto u32 = [&](size_t at) {
        uint32_t value;
        std::memcpy(&value, file + at, 4);
        return value;
    };
    for (size_t at = 8; at + 8 <= size;) {
        uint32_t length = u32(at + 4);
        if (length > size - at - 8) break;
        if (std::memcmp(file + at, "PATH", 4) == 0 && length >= 4) {
            uint32_t count = u32(at + 8);
            for (uint32_t i = 0; i < count && 4 + 4 * size_t(i) + 4 <= length; i++) {
                uint32_t record = u32(at + 12 + 4 * size_t(i));
                if (record == 0 || size_t(record) + 20 > size) continue;
                uint32_t n = u32(record + 16);
                if (n > (size - record - 20) / 12) continue;  // refused by the loader as damage
                auto* points = new SPathPoint[n + 1];
                std::memcpy(points, file + record + 20, size_t(n) * 12);
                double most = PathPointsAtMost(int32_t(u32(record + 4)), u32(record + 8) != 0,
                                               int32_t(u32(record + 12)), points, int(n));
                delete[] points;
                if (!(most <= PATH_FUZZ_MOST_POINTS)) return true;
            }
        }
        at += 8 + size_t(length);
    }
    return false;
}

// True when a path record of the stream (read from its position on) asks for more points than a fuzz run
// computes; the stream is left past the record.
inline bool StreamAsksForAHugePath(MemoryStream* stream)
{
    if (stream->ReadInteger() != 530) return false;
    const int32_t kind = stream->ReadInteger();
    const bool closed = stream->ReadBoolean();
    const int32_t precision = stream->ReadInteger();
    const int32_t count = stream->ReadInteger();
    if (count < 0) return false;
    if (count > int32_t(PATH_FUZZ_MOST_POINTS)) return true;
    auto* points = new SPathPoint[size_t(count) + 1];
    for (int32_t i = 0; i < count; i++) {
        points[i].x = float(stream->ReadReal());
        points[i].y = float(stream->ReadReal());
        points[i].speed = float(stream->ReadReal());
    }
    double most = PathPointsAtMost(kind, closed, precision, points, count);
    delete[] points;
    return !(most <= PATH_FUZZ_MOST_POINTS);
}

// The same for a path table of the stream: its slot count and every path in it.
inline bool StreamAsksForAHugePathTable(MemoryStream* stream)
{
    const int32_t version = stream->ReadInteger();
    if (version != 420 && version != 800) return false;
    const int32_t count = stream->ReadInteger();
    if (count > int32_t(PATH_FUZZ_MOST_POINTS)) return true;
    for (int32_t i = 0; i < count; i++) {
        MemoryStream* block = version == 800 ? ZDecompressStream(stream) : nullptr;
        if (version == 800 && block == nullptr) return false;
        MemoryStream* row = block != nullptr ? block : stream;
        bool huge = false;
        if (row->ReadBoolean()) {
            MemoryManager::Free(row->ReadNewString());
            huge = StreamAsksForAHugePath(row);
        }
        MemoryStream_Delete(block);
        if (huge) return true;
        if (version == 420 && stream->GetPosition() >= stream->GetSize()) return false;
    }
    return false;
}
