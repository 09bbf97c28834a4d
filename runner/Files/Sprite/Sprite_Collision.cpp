// Sprite_Collision: pixel-exact collision tests of a sprite's masks against another sprite, a point, a
// rectangle, an ellipse or a line, for sprites drawn at a room position with scale and rotation.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Sprite/Sprite_Class.h"
#include "Files/Base/MathConstants.h"
#include "Files/Base/ProfileSection.h"

namespace {

constexpr float NO_ROTATION = 0.0001f;

// The inverse rotation of a sprite drawn at angle degrees, computed once per test.
struct SRotation {
    float s, c;
};

SRotation InverseRotation(float angle)
{
    float radians = -angle * PI_SINGLE / 180.0f;
    return SRotation{std::sin(radians), std::cos(radians)};
}

// A mapped frame coordinate as a cell index, truncated toward zero; false when it is outside 0..limit-1
// (a NaN is outside).
bool TruncatedCell(float value, int limit, int* cell)
{
    if (!(value > -1.0f && value < float(limit))) return false;
    *cell = int(value);
    return *cell >= 0 && *cell < limit;
}

// The same, rounded down in double precision.
bool FlooredCell(float value, int limit, int* cell)
{
    double floored = std::floor(double(value));
    if (!(floored >= 0.0 && floored < double(limit))) return false;
    *cell = int(floored);
    return true;
}

bool IntegerCell(int64_t value, int limit, int* cell)
{
    if (value < 0 || value >= limit) return false;
    *cell = int(value);
    return true;
}

// One sprite as placed for a test: its frame rectangle, the mask in use and the mapping's constants.
struct SPlaced {
    const CSprite* sprite;
    const SSpriteMask* mask;  // null when the sprite has no masks
    int x, y;
    float xscale, yscale;      // the shape tests divide by these
    float xinverse, yinverse;  // PreciseCollision multiplies by these
    SRotation rotation;
    bool rotated;

    SPlaced(const CSprite* s, int frame, int px, int py, float xs, float ys, float angle, bool rotate)
        : sprite(s), mask(nullptr), x(px), y(py), xscale(xs), yscale(ys), xinverse(1.0f / xs),
          yinverse(1.0f / ys), rotation(InverseRotation(angle)), rotated(rotate)
    {
        if (s->HasMasks() && s->GetMaskCount() > 0) mask = s->GetMask(s->MaskIndex(frame));
    }

    // The byte under a cell; a cell past the mask's own size is empty.
    bool Solid(int column, int row) const
    {
        uint64_t at = uint64_t(row) * uint64_t(sprite->GetWidth()) + uint64_t(column);
        return at < mask->size && mask->data[at] != 0;
    }

    void Rotate(float dx, float dy, float* u, float* v) const
    {
        if (!rotated) {
            *u = dx;
            *v = dy;
            return;
        }
        *u = rotation.c * dx + rotation.s * dy;
        *v = rotation.c * dy - rotation.s * dx;
    }

    // The frame cell under a room pixel as PreciseCollision maps it (scales multiplied by their
    // inverses, truncation toward zero).
    bool CellPrecise(int px, int py, bool plain, int* column, int* row) const
    {
        if (plain) {
            return IntegerCell(int64_t(px) - x + sprite->GetXOrigin(), sprite->GetWidth(), column) &&
                   IntegerCell(int64_t(py) - y + sprite->GetYOrigin(), sprite->GetHeight(), row);
        }
        float u, v;
        Rotate(float(int64_t(px) - x), float(int64_t(py) - y), &u, &v);
        return TruncatedCell(u * xinverse + float(sprite->GetXOrigin()), sprite->GetWidth(), column) &&
               TruncatedCell(v * yinverse + float(sprite->GetYOrigin()), sprite->GetHeight(), row);
    }

    // The frame cell under a room point as the shape tests map it (division by the scales, floor).
    bool CellShape(float px, float py, int* column, int* row) const
    {
        float u, v;
        Rotate(px - float(x), py - float(y), &u, &v);
        return FlooredCell(u / xscale + float(sprite->GetXOrigin()), sprite->GetWidth(), column) &&
               FlooredCell(v / yscale + float(sprite->GetYOrigin()), sprite->GetHeight(), row);
    }

    // True when a shape-test pixel lands on a solid byte; plain uses the integer mapping.
    bool SolidAt(float px, float py, bool plain) const
    {
        int column, row;
        bool inside = plain ? CellPrecise(int(px), int(py), true, &column, &row) : CellShape(px, py, &column, &row);
        return inside && Solid(column, row);
    }
};

// The candidate rectangle shared by two inclusive boxes; false when they do not meet.
bool Intersect(const int a[4], const int b[4], int out[4])
{
    out[0] = std::max(a[0], b[0]);
    out[1] = std::max(a[1], b[1]);
    out[2] = std::min(a[2], b[2]);
    out[3] = std::min(a[3], b[3]);
    return out[0] <= out[2] && out[1] <= out[3];
}

// The shape tests' first two rules: a sprite without masks answers true (its box decided), one without
// frames false. Null when the test has its answer.
bool ShapeAnswer(const CSprite* sprite, bool* answer)
{
    if (!sprite->HasMasks() || sprite->GetMaskCount() <= 0) {
        *answer = true;
        return true;
    }
    if (sprite->GetNumFrames() <= 0) {
        *answer = false;
        return true;
    }
    return false;
}

bool PlainMapping(float xscale, float yscale, float angle)
{
    return xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < NO_ROTATION;
}

}  // namespace

int CSprite::MaskIndex(int frame) const
{
    if (m_maskCount <= 0) return frame;
    int index = frame % m_maskCount;
    return index < 0 ? index + m_maskCount : index;
}

bool PreciseCollision(const CSprite* s1, int frame1, const int bbox1[4], int x1, int y1, float xscale1, float yscale1,
                      float angle1, const CSprite* s2, int frame2, const int bbox2[4], int x2, int y2, float xscale2,
                      float yscale2, float angle2)
{
    ProfileScope scope(PROFILE_SECTION_PRECISE_COLLISION);
    if (s1 == nullptr || s2 == nullptr || s1->GetNumFrames() <= 0 || s2->GetNumFrames() <= 0) return false;
    bool turned = angle1 != 0.0f || angle2 != 0.0f;
    SPlaced a(s1, frame1, x1, y1, xscale1, yscale1, angle1, turned);
    SPlaced b(s2, frame2, x2, y2, xscale2, yscale2, angle2, turned);
    if ((s1->HasMasks() && a.mask == nullptr) || (s2->HasMasks() && b.mask == nullptr)) return false;
    bool plain = !turned && a.xinverse == 1.0f && a.yinverse == 1.0f && b.xinverse == 1.0f && b.yinverse == 1.0f;
    int area[4];
    if (!Intersect(bbox1, bbox2, area)) return false;
    for (int px = area[0]; px <= area[2]; px++) {
        for (int py = area[1]; py <= area[3]; py++) {
            int column, row;
            if (!a.CellPrecise(px, py, plain, &column, &row)) continue;
            if (a.mask != nullptr && !a.Solid(column, row)) continue;
            if (!b.CellPrecise(px, py, plain, &column, &row)) continue;
            if (b.mask == nullptr || b.Solid(column, row)) return true;
        }
        if (px == area[2]) break;  // no overflow past INT_MAX
    }
    return false;
}

bool CSprite::PointCollision(int frame, const int[4], int x, int y, float xscale, float yscale, float angle, int px,
                             int py) const
{
    bool answer;
    if (ShapeAnswer(this, &answer)) return answer;
    SPlaced placed(this, frame, x, y, xscale, yscale, angle, std::fabs(angle) >= NO_ROTATION);
    return placed.mask != nullptr && placed.SolidAt(float(px), float(py), false);
}

bool CSprite::RectangleCollision(int frame, const int bbox[4], int x, int y, float xscale, float yscale, float angle,
                                 const int rect[4]) const
{
    bool answer;
    if (ShapeAnswer(this, &answer)) return answer;
    SPlaced placed(this, frame, x, y, xscale, yscale, angle, std::fabs(angle) >= NO_ROTATION);
    int area[4];
    if (placed.mask == nullptr || !Intersect(bbox, rect, area)) return false;
    bool plain = PlainMapping(xscale, yscale, angle);
    for (int px = area[0]; px <= area[2]; px++) {
        for (int py = area[1]; py <= area[3]; py++) {
            if (placed.SolidAt(float(px), float(py), plain)) return true;
        }
        if (px == area[2]) break;
    }
    return false;
}

bool CSprite::EllipseCollision(int frame, const int bbox[4], int x, int y, float xscale, float yscale, float angle,
                               const int rect[4]) const
{
    bool answer;
    if (ShapeAnswer(this, &answer)) return answer;
    SPlaced placed(this, frame, x, y, xscale, yscale, angle, std::fabs(angle) >= NO_ROTATION);
    int area[4];
    if (placed.mask == nullptr || !Intersect(bbox, rect, area)) return false;
    const float cx = float((int64_t(rect[0]) + rect[2]) / 2), cy = float((int64_t(rect[1]) + rect[3]) / 2);
    const float rx = float((int64_t(rect[2]) - rect[0]) / 2), ry = float((int64_t(rect[3]) - rect[1]) / 2);
    // A candidate is off the ellipse only when the sum is above 1. Along a zero radius 0 / 0 has no value and
    // neither has the sum, which is then not above 1: the whole centre line is on the ellipse, whatever the
    // other term; beside it d / 0 is infinite and the candidate is off.
    auto outside = [rx, ry](float dx, float dy) {
        if ((rx == 0.0f && dx == 0.0f) || (ry == 0.0f && dy == 0.0f)) return false;
        return (dx / rx) * (dx / rx) + (dy / ry) * (dy / ry) > 1.0f;
    };
    bool plain = PlainMapping(xscale, yscale, angle);
    for (int px = area[0]; px <= area[2]; px++) {
        for (int py = area[1]; py <= area[3]; py++) {
            if (outside(float(px) - cx, float(py) - cy)) continue;
            if (placed.SolidAt(float(px), float(py), plain)) return true;
        }
        if (px == area[2]) break;
    }
    return false;
}

bool CSprite::LineCollision(int frame, const int bbox[4], int x, int y, float xscale, float yscale, float angle,
                            int x1, int y1, int x2, int y2) const
{
    if (x1 == x2 || y1 == y2) {
        const int rect[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        return RectangleCollision(frame, bbox, x, y, xscale, yscale, angle, rect);
    }
    bool answer;
    if (ShapeAnswer(this, &answer)) return answer;
    SPlaced placed(this, frame, x, y, xscale, yscale, angle, std::fabs(angle) >= NO_ROTATION);
    if (placed.mask == nullptr) return false;
    int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    if (std::llabs(dx) < std::llabs(dy)) {
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        float slope = float(int64_t(x2) - x1) / float(int64_t(y2) - y1);
        int last = std::min(bbox[3], y2);
        for (int py = std::max(y1, bbox[1]); py <= last; py++) {
            if (placed.SolidAt(float(x1) + float(int64_t(py) - y1) * slope, float(py), false)) return true;
            if (py == last) break;
        }
    } else {
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        float slope = float(int64_t(y2) - y1) / float(int64_t(x2) - x1);
        int last = std::min(bbox[2], x2);
        for (int px = std::max(x1, bbox[0]); px <= last; px++) {
            if (placed.SolidAt(float(px), float(y1) + float(int64_t(px) - x1) * slope, false)) return true;
            if (px == last) break;
        }
    }
    return false;
}
