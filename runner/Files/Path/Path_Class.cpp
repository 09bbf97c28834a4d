// Path_Class: one path resource: control points (x, y, speed), the polyline computed through them
// (straight or smooth, open or closed) and its lengths, and positions at fractions of the length.
#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/MathConstants.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int COMPUTED_GROWTH = 10;
// The control array grows by this fixed step when InsertPoint finds it full; bulk loads size it
// exactly instead.
constexpr int INSERT_GROWTH = 5;
// The precision a script can set; one read from a data file is kept as it is.
constexpr int MAX_PRECISION = 8;
// Division ends where the legs get short, which on room coordinates is far below this many points of one
// path; coordinates no room has could divide without end, and stop here.
constexpr int MAX_CURVE_POINTS = 1 << 20;

// GetPoint answers this one shared record for a bad index, so its result can be read without a
// null check. Its speed is 1, while Position reports 100 for an empty path.
const SPathPoint s_NoPoint = {0.0f, 0.0f, 1.0f};

// Speed is averaged along with the coordinates, so neighbouring curve pieces also agree on speed
// where they meet.
SPathPoint Midpoint(const SPathPoint& a, const SPathPoint& b)
{
    return SPathPoint{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// Left squared to spare a root: callers compare it with 16, the square of 4 units.
float SquaredLeg(const SPathPoint& a, const SPathPoint& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

}  // namespace

CPath::~CPath()
{
    Clear();
}

// Pointers, counts and capacities are reset together, so the path can be filled again afterwards.
// Kind, closed flag and precision keep their values.
void CPath::Clear()
{
    MemoryManager::Free(m_points);
    MemoryManager::Free(m_computed);
    m_points = nullptr;
    m_computed = nullptr;
    m_capacity = m_computedCapacity = m_count = m_computedCount = 0;
    m_length = 0.0f;
}

// Only ever enlarges, and leaves m_count alone: the caller fills the new slots and then raises the
// count. Any pointer into m_points may be stale after this call.
void CPath::GrowControl(int capacity)
{
    if (capacity <= m_capacity) return;
    MemoryManager::ReAllocTyped(&m_points, uint32_t(capacity) * uint32_t(sizeof(SPathPoint)), __FILE__, __LINE__);
    m_capacity = capacity;
}

// Copies the settings and control points only; the polyline is computed again here instead of
// being copied. This path keeps its own blocks, so the two paths share no memory.
void CPath::Assign(const CPath* other)
{
    if (other == nullptr || other == this) return;
    m_kind = other->m_kind;
    m_closed = other->m_closed;
    m_precision = other->m_precision;
    GrowControl(other->m_count);
    if (other->m_count > 0) std::memcpy(m_points, other->m_points, size_t(other->m_count) * sizeof(SPathPoint));
    m_count = other->m_count;
    Compute();
}

void CPath::Append(const CPath* other)
{
    if (other == nullptr || other->m_count == 0) return;
    int added = other->m_count;  // other may be this path
    GrowControl(m_count + added);
    // other->m_points is read after GrowControl because, when a path is appended to itself,
    // growing may have moved that block. A path of 3 points grows to 6 and copies slots 0..2 to
    // 3..5.
    std::memmove(m_points + m_count, other->m_points, size_t(added) * sizeof(SPathPoint));
    m_count += added;
    Compute();
}

// Takes kind and precision as given, without the narrowing done by SetKind and SetPrecision. The
// points are copied, so the caller keeps ownership of its array.
void CPath::LoadFromRecord(int32_t kind, bool closed, int32_t precision, const SPathPoint* points, int count)
{
    m_kind = kind;
    m_closed = closed;
    m_precision = precision;
    GrowControl(count);
    if (count > 0) std::memcpy(m_points, points, size_t(count) * sizeof(SPathPoint));
    m_count = count;
    Compute();
}

bool CPath::LoadFromStream(MemoryStream* stream)
{
    constexpr int32_t STREAM_VERSION = 530;
    // The fields must be read in exactly this order, since each read moves the stream on. The path
    // itself is untouched until every value has been read, so a refused stream leaves it as it
    // was.
    if (stream == nullptr || stream->ReadInteger() != STREAM_VERSION) return false;
    const int32_t kind = stream->ReadInteger();
    const bool closed = stream->ReadBoolean();
    const int32_t precision = stream->ReadInteger();
    const int32_t count = stream->ReadInteger();
    // A count beyond the points the stream holds is damage: refused before anything is allocated.
    constexpr int64_t POINT_BYTES = 24;
    // Dividing the bytes left, rather than multiplying the count, avoids overflow with a huge
    // count. With 100 bytes left, 100 / 24 gives 4, so a count of 5 is refused.
    if (count < 0 || count > (int64_t(stream->GetSize()) - stream->GetPosition()) / POINT_BYTES) return false;
    // A temporary array is needed because the stream's reals are narrowed to float one by one;
    // LoadFromRecord copies it, so it is freed right after.
    SPathPoint* points = count > 0 ? static_cast<SPathPoint*>(MemoryManager::Alloc(
                                         uint32_t(count) * uint32_t(sizeof(SPathPoint)), __FILE__, __LINE__, false))
                                   : nullptr;
    for (int32_t i = 0; i < count; i++) {
        points[i].x = float(stream->ReadReal());
        points[i].y = float(stream->ReadReal());
        points[i].speed = float(stream->ReadReal());
    }
    LoadFromRecord(kind, closed, precision, points, count);
    MemoryManager::Free(points);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Points and settings
// ---------------------------------------------------------------------------------------------------

const SPathPoint* CPath::GetPoint(int index) const
{
    // The pointer leads into the control array and holds only until that array is grown or
    // cleared; inserting or deleting also changes which point it shows.
    return index >= 0 && index < m_count ? &m_points[index] : &s_NoPoint;
}

int CPath::AddPoint(float x, float y, float speed)
{
    InsertPoint(m_count, x, y, speed);
    return m_count - 1;
}

void CPath::InsertPoint(int index, float x, float y, float speed)
{
    // An index equal to m_count is valid here and appends, unlike in ChangePoint and DeletePoint,
    // where it is refused.
    if (index < 0 || index > m_count) return;
    if (m_count == m_capacity) GrowControl(m_count + INSERT_GROWTH);
    // The ranges overlap, hence memmove. Inserting at 1 among 4 points moves 3 records up;
    // appending moves none.
    std::memmove(m_points + index + 1, m_points + index, size_t(m_count - index) * sizeof(SPathPoint));
    m_points[index] = SPathPoint{x, y, speed};
    m_count++;
    Compute();
}

void CPath::ChangePoint(int index, float x, float y, float speed)
{
    if (index < 0 || index >= m_count) return;
    m_points[index] = SPathPoint{x, y, speed};
    Compute();
}

void CPath::DeletePoint(int index)
{
    if (index < 0 || index >= m_count) return;
    std::memmove(m_points + index, m_points + index + 1, size_t(m_count - index - 1) * sizeof(SPathPoint));
    m_count--;
    Compute();
}

void CPath::SetKind(int kind)
{
    // Any value but 1 means straight, matching the test in Compute.
    m_kind = kind == 1 ? 1 : 0;
    Compute();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Compute();
}

void CPath::SetPrecision(int precision)
{
    m_precision = std::clamp(precision, 0, MAX_PRECISION);
    Compute();
}

// ---------------------------------------------------------------------------------------------------
// The computed polyline
// ---------------------------------------------------------------------------------------------------

void CPath::AddComputed(float x, float y, float speed)
{
    // From empty the capacity runs 10, 20, 30, 45. The step is cut to what remains below
    // PATH_MOST_COMPUTED, so the capacity lands exactly on it and the equality test below catches
    // the full array.
    if (m_computedCount == m_computedCapacity) {
        // A point past what one block holds has no place (its byte count would wrap).
        if (m_computedCapacity == PATH_MOST_COMPUTED) return;
        // Grows by half again (at least COMPUTED_GROWTH), so a long planned route is computed in linear time.
        m_computedCapacity += std::min(std::max(COMPUTED_GROWTH, m_computedCapacity / 2),
                                       PATH_MOST_COMPUTED - m_computedCapacity);
        MemoryManager::ReAllocTyped(&m_computed, uint32_t(m_computedCapacity) * uint32_t(sizeof(SPathComputed)),
                                    __FILE__, __LINE__);
    }
    // The length is a placeholder until ComputeLength runs over the finished polyline.
    m_computed[m_computedCount++] = SPathComputed{x, y, speed, 0.0f};
}

// Rebuilds the whole polyline in the block it already has. Every change to points or settings must
// end here, or Position and Draw go on using the old route. Lengths come last because they need
// all the points in place.
void CPath::Compute()
{
    m_computedCount = 0;
    if (m_kind == 1) {
        ComputeSmooth();
    } else {
        ComputeStraight();
    }
    ComputeLength();
}

void CPath::ComputeStraight()
{
    for (int i = 0; i < m_count; i++) AddComputed(m_points[i].x, m_points[i].y, m_points[i].speed);
    // Repeating the first point makes the closing leg an ordinary one, with its own share of the
    // length.
    if (m_closed && m_count > 0) AddComputed(m_points[0].x, m_points[0].y, m_points[0].speed);
}

void CPath::ComputeSmooth()
{
    const int n = m_count;
    if (n <= 0) return;
    if (!m_closed) AddComputed(m_points[0].x, m_points[0].y, m_points[0].speed);
    // An open path of 4 points gives last = 1: two pieces, around points 1 and 2. With 2 points or
    // fewer the loop does not run and only the ends are added. A closed path has one piece per
    // point, and the modulo wraps past the end.
    int last = m_closed ? n - 1 : n - 3;
    for (int i = 0; i <= last; i++) {
        const SPathPoint& p0 = m_points[i % n];
        const SPathPoint& p1 = m_points[(i + 1) % n];
        const SPathPoint& p2 = m_points[(i + 2) % n];
        // Each piece runs from midpoint to midpoint with p1 pulling it, so neighbours meet at a
        // shared midpoint in the same direction. The curve bends towards the inner control points
        // and does not in general pass through them.
        AddCurvePiece(m_precision, Midpoint(p0, p1), p1, Midpoint(p1, p2));
    }
    if (m_closed) {
        // Closes on the first computed point, not on control point 0, which the closed curve need
        // not touch. With precision 0 no piece added anything, so there is nothing to repeat.
        if (m_computedCount > 0) AddComputed(m_computed[0].x, m_computed[0].y, m_computed[0].speed);
    } else {
        AddComputed(m_points[n - 1].x, m_points[n - 1].y, m_points[n - 1].speed);
    }
}

// One quadratic piece from s to e with control point k, divided while its legs are longer than 4 units:
// the first half, the middle point, the second half. Only a depth of 0 adds nothing; a negative one (from
// a data file) never reaches 0 and divides until the legs are short. The halves wait on a stack of their
// own rather than the call stack, since coordinates no room has (huge or infinite ones, whose legs
// rounding keeps long) divide without end: every piece on the stack is a point still to come, and the
// points, added and to come, stop at MAX_CURVE_POINTS.
void CPath::AddCurvePiece(int depth, const SPathPoint& s, const SPathPoint& k, const SPathPoint& e)
{
    struct SPiece {
        int depth;
        SPathPoint s, k, e;
        bool firstHalfDone;
    };
    if (depth == 0 || m_computedCount >= MAX_CURVE_POINTS) return;
    int capacity = 16, count = 0;
    auto* pieces = static_cast<SPiece*>(MemoryManager::Alloc(uint32_t(capacity) * sizeof(SPiece), __FILE__,
                                                              __LINE__, false));
    auto push = [&](int d, const SPathPoint& ps, const SPathPoint& pk, const SPathPoint& pe) {
        // Each waiting piece yields exactly one point, so added plus waiting is the final total if
        // nothing more is pushed.
        if (d == 0 || m_computedCount + count >= MAX_CURVE_POINTS) return;
        if (count == capacity) {
            capacity *= 2;
            MemoryManager::ReAllocTyped(&pieces, uint32_t(capacity) * uint32_t(sizeof(SPiece)), __FILE__, __LINE__);
        }
        pieces[count++] = SPiece{d, ps, pk, pe, false};
    };
    push(depth, s, k, e);
    while (count > 0) {
        // A copy, not a reference: push may move the array while the piece is still in use.
        const SPiece piece = pieces[count - 1];
        const int next = piece.depth > 0 ? piece.depth - 1 : piece.depth;
        // The curve's point halfway along. For s (0,0), k (10,0), e (10,10) it is (7.5, 2.5), and
        // the first half becomes (0,0), (5,0), (7.5, 2.5).
        const SPathPoint m{(piece.s.x + 2 * piece.k.x + piece.e.x) / 4, (piece.s.y + 2 * piece.k.y + piece.e.y) / 4,
                           (piece.s.speed + 2 * piece.k.speed + piece.e.speed) / 4};
        if (!piece.firstHalfDone) {
            // Set before the push, by index, because the push may move the array. The piece stays
            // on the stack, so its middle point is added only once the first half is done, which
            // keeps the points in order along the curve.
            pieces[count - 1].firstHalfDone = true;
            if (SquaredLeg(piece.s, piece.k) > 16.0f) push(next, piece.s, Midpoint(piece.s, piece.k), m);
            continue;
        }
        // Removed before its point is added, so the limit in push does not count the piece twice.
        --count;
        AddComputed(m.x, m.y, m.speed);
        if (SquaredLeg(piece.k, piece.e) > 16.0f) push(next, m, Midpoint(piece.k, piece.e), piece.e);
    }
    MemoryManager::Free(pieces);
}

void CPath::ComputeLength()
{
    m_length = 0.0f;
    if (m_computedCount == 0) return;
    m_computed[0].length = 0.0f;
    for (int i = 1; i < m_computedCount; i++) {
        float dx = m_computed[i].x - m_computed[i - 1].x;
        float dy = m_computed[i].y - m_computed[i - 1].y;
        // Each point stores the distance from the start: (0,0), (3,4), (3,10) get 0, 5 and 11. The
        // last one equals m_length, which Position relies on.
        m_length = float(double(m_length) + std::sqrt(double(dx * dx + dy * dy)));
        m_computed[i].length = m_length;
    }
}

// ---------------------------------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------------------------------

void CPath::Position(float t, float* x, float* y, float* speed) const
{
    *x = 0.0f;
    *y = 0.0f;
    *speed = 100.0f;
    if (m_computedCount == 0) return;
    const SPathComputed* p = m_computed;
    const SPathComputed* result = &p[0];
    // A single point, or points that all coincide, have no distance to divide, so the first point
    // is the answer for any t.
    if (m_computedCount > 1 && m_length != 0.0f) {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        // The end is taken directly, so it is exact and not subject to rounding in the
        // interpolation.
        if (t == 1.0f) result = &p[m_computedCount - 1];
        if (t > 0.0f && t < 1.0f) {
            float d = m_length * t;
            // Finds the leg that holds d, stopping at the last leg so that i + 1 stays in range.
            // With lengths 0, 5, 11 and t = 0.5, d is 5.5, i becomes 1 and f is 0.5 / 6, about
            // 0.083.
            int i = 0;
            while (i < m_computedCount - 2 && d >= p[i + 1].length) i++;
            const SPathComputed& a = p[i];
            const SPathComputed& b = p[i + 1];
            // Coinciding points make a leg of no length, which would divide by zero.
            if (a.length != b.length) {
                float f = (d - a.length) / (b.length - a.length);
                *x = a.x + f * (b.x - a.x);
                *y = a.y + f * (b.y - a.y);
                *speed = a.speed + f * (b.speed - a.speed);
                return;
            }
            result = &a;
        }
    }
    *x = result->x;
    *y = result->y;
    *speed = result->speed;
}

// This and the next two each repeat the full search along the polyline; where several values are
// needed, one call of Position is cheaper.
float CPath::XPosition(float t) const
{
    float x, y, speed;
    Position(t, &x, &y, &speed);
    return x;
}

float CPath::YPosition(float t) const
{
    float x, y, speed;
    Position(t, &x, &y, &speed);
    return y;
}

float CPath::SpeedPosition(float t) const
{
    float x, y, speed;
    Position(t, &x, &y, &speed);
    return speed;
}

// ---------------------------------------------------------------------------------------------------
// Transforms
// ---------------------------------------------------------------------------------------------------

void CPath::Center(float* cx, float* cy) const
{
    if (m_count == 0) {
        *cx = *cy = 0.0f;
        return;
    }
    // The middle of the box around the control points, not their average and not taken from the
    // curve. The start values suit coordinates within 100000000 of zero.
    float minX = 100000000.0f, minY = 100000000.0f, maxX = -100000000.0f, maxY = -100000000.0f;
    for (int i = 0; i < m_count; i++) {
        minX = std::min(minX, m_points[i].x);
        maxX = std::max(maxX, m_points[i].x);
        minY = std::min(minY, m_points[i].y);
        maxY = std::max(maxY, m_points[i].y);
    }
    *cx = (minX + maxX) / 2;
    *cy = (minY + maxY) / 2;
}

void CPath::Shift(float dx, float dy)
{
    for (int i = 0; i < m_count; i++) {
        m_points[i].x += dx;
        m_points[i].y += dy;
    }
    Compute();
}

void CPath::Reverse()
{
    // Speeds move with their points. With fewer than two points the order cannot change.
    if (m_count < 2) return;
    std::reverse(m_points, m_points + m_count);
    Compute();
}

void CPath::Mirror()
{
    TransformAboutCenter([](float* x, float*) { *x = -*x; });
}

void CPath::Flip()
{
    TransformAboutCenter([](float*, float* y) { *y = -*y; });
}

void CPath::Rotate(float degrees)
{
    float a = degrees * PI_SINGLE / 180.0f;
    float c = std::cos(a), s = std::sin(a);
    TransformAboutCenter([c, s](float* x, float* y) {
        // Both results are worked out before either is stored, since ny still needs the old x. At
        // 90 degrees (1, 0) becomes (0, -1), which is counter-clockwise where y points down.
        float nx = *x * c + *y * s;
        float ny = *y * c - *x * s;
        *x = nx;
        *y = ny;
    });
}

void CPath::Scale(float sx, float sy)
{
    TransformAboutCenter([sx, sy](float* x, float* y) {
        *x *= sx;
        *y *= sy;
    });
}

void CPath::Draw(float x, float y, bool absolute) const
{
    float x0, y0, speed;
    Position(0.0f, &x0, &y0, &speed);
    // When not absolute, the offset is reduced by the path's start, so the drawing begins at (x,
    // y). Otherwise x and y are added to the path's own coordinates.
    if (!absolute) {
        x -= x0;
        y -= y0;
    }
    // About one step every 4 units: a length of 100 gives n = 25 and 26 vertices. A path shorter
    // than 2 units rounds to 0 and is not drawn, which also keeps n from dividing by zero below.
    long n = std::lrint(m_length / 4.0f);
    if (n <= 0) return;
    Draw_PrimitiveBegin(3, -1);
    // k runs up to and including n, so the last vertex is at t = 1, the exact end.
    for (long k = 0; k <= n; k++) {
        float px, py;
        Position(float(k) / float(n), &px, &py, &speed);
        Draw_Vertex(x + px, y + py);
    }
    Draw_PrimitiveEnd();
}
