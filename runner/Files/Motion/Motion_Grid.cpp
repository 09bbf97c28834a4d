// Motion_Grid: motion planning: the linear and potential planners that step an instance towards a goal
// or record the route into a path, and grid path finding (a breadth-first search over free cells).
#include "Files/Motion/Motion_Grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Base/MathConstants.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// A planned route holds at most as many points as a path's computed points can be (a straight open path
// computes one for each); a search that would add more fails there.
constexpr int MP_MOST_ROUTE_POINTS = PATH_MOST_COMPUTED;

// One set of values shared by all instances; MP_PotentialStep and MP_TryDirection read it on each
// step.
struct SPotentialSettings {
    // Degrees. It limits how far a tried direction may lie from the instance's current one, and it
    // is also the turn made on the spot when every direction fails.
    float maxRotation = 30.0f;
    float rotationStep = 10.0f;
    // Counted in steps, not pixels: with a step size of 4 the default looks 12 pixels ahead.
    float ahead = 3.0f;
    bool onSpot = true;
};
SPotentialSettings s_Potential;

float Distance(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

// A step that leaves the instance at a NaN position (a NaN step size or goal) gets a path search nowhere:
// every later step would land at NaN again, never the same position twice and never over the length limit.
bool AtNaN(const CInstance* inst)
{
    return std::isnan(inst->i_x) || std::isnan(inst->i_y);
}

// The points of a route being built: gathered here and handed to the path once at the end, since the path
// computes itself anew on every point added (ten thousand points took seconds). The length is summed as
// the path sums a straight open path's.
struct SRoute {
    std::vector<SPathPoint> points;
    float length = 0.0f;

    // The first point adds no length, and neither does a point equal to the one before it.
    // MP_PotentialPath relies on this to notice an instance that turns without moving.
    void Add(float x, float y)
    {
        if (!points.empty()) {
            float dx = x - points.back().x, dy = y - points.back().y;
            length = float(double(length) + std::sqrt(double(dx * dx + dy * dy)));
        }
        points.push_back(SPathPoint{x, y, 100.0f});
    }
    int Count() const { return int(points.size()); }
    // The path made straight and open, holding the route.
    void Store(CPath* path) const { path->LoadFromRecord(0, false, path->GetPrecision(), points.data(), Count()); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Linear and potential planning
// ---------------------------------------------------------------------------------------------------

bool MP_IsFree(CInstance* inst, float x, float y, int object, bool checkAll)
{
    // checkAll matters only for -3, where it picks which of the two place tests is used. For any
    // other object, free means that the instance would not meet that object there.
    if (object == -3) return checkAll ? Command_PlaceEmpty(inst, x, y) : Command_PlaceFree(inst, x, y);
    return !Command_PlaceMeeting(inst, object, x, y);
}

// Direction in degrees, counter-clockwise from the right, with y growing downwards. From (0,0) to
// (1,-1) atan2 gives -45 and the result is 45; to (1,1) it gives 45 and the result is 315. Two
// equal points give 0.
float MP_PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        if (dy < 0.0f) return 90.0f;
        return 0.0f;
    }
    float a = 180.0f * std::atan2(dy, dx) / PI_SINGLE;
    return a <= 0.0f ? -a : 360.0f - a;
}

// The smaller angle between two directions, 0 to 180, for angles given in any number of turns. 350
// and 10 differ by 340 at first, which is folded to 20.
float MP_AngleDifference(float a, float b)
{
    a = static_cast<float>(std::fmod(static_cast<double>(a), 360.0));
    b = static_cast<float>(std::fmod(static_cast<double>(b), 360.0));
    // fmod keeps the sign of its first argument, so a negative angle lies above -360 here and one
    // added turn is enough: -10 becomes 350.
    if (a < 0.0f) a += 360.0f;
    if (b < 0.0f) b += 360.0f;
    float d = std::fabs(b - a);
    return d > 180.0f ? 360.0f - d : d;
}

// One straight step. The result tells only whether the goal lies within one step, not whether the
// instance moved: if the place is not free, position and direction stay as they were. From (0,0)
// to (30,40) with a step of 10 the distance is 50 and the place tried is (6,8).
bool MP_LinearStep(CInstance* inst, float x, float y, float stepSize, int object, bool checkAll)
{
    const float px = inst->i_x, py = inst->i_y;
    if (px == x && py == y) return true;
    const float dist = Distance(px, py, x, y);
    // A NaN step size or goal does not reach it.
    const bool reached = stepSize >= dist;
    float tx = x, ty = y;
    if (!reached) {
        tx = px + stepSize * (x - px) / dist;
        ty = py + stepSize * (y - py) / dist;
    }
    if (MP_IsFree(inst, tx, ty, object, checkAll)) {
        inst->SetDirection(MP_PointDirection(px, py, tx, ty));
        inst->SetPosition(tx, ty);
    }
    return reached;
}

// Moves the instance one step in the given direction only if the turn is small enough and two
// places are free: the one further ahead and the one the step ends on. Nothing between them is
// tested. On false the instance is unchanged, so the caller can go on to the next direction.
bool MP_TryDirection(float direction, CInstance* inst, float stepSize, int object, bool checkAll)
{
    // The caller passes directions such as d - a that may be negative or above 360; the angle
    // difference folds them.
    if (MP_AngleDifference(direction, inst->i_direction) > s_Potential.maxRotation) return false;
    const float d = direction * PI_SINGLE / 180.0f;
    const float c = std::cos(d), s = std::sin(d);
    const float px = inst->i_x, py = inst->i_y;
    const float ahead = stepSize * s_Potential.ahead;
    // The sine is subtracted because y grows downwards: direction 90 leads to a smaller y.
    if (!MP_IsFree(inst, px + ahead * c, py - ahead * s, object, checkAll)) return false;
    const float sx = px + stepSize * c, sy = py - stepSize * s;
    if (!MP_IsFree(inst, sx, sy, object, checkAll)) return false;
    inst->SetDirection(direction);
    inst->SetPosition(sx, sy);
    return true;
}

// One step that steers around obstacles: it tries the direction to the goal first, then directions
// further and further to either side of it, and takes the first that MP_TryDirection accepts.
// Facing 0 with the goal at 40 and the default settings, 40 is turned away (more than 30 from 0)
// and 30 is tried next.
bool MP_PotentialStep(CInstance* inst, float x, float y, float stepSize, int object, bool checkAll)
{
    const float px = inst->i_x, py = inst->i_y;
    if (px == x && py == y) return true;
    // The last step ignores the turning limit and the look ahead; only the goal itself must be
    // free for the instance to move. True is returned either way.
    if (stepSize >= Distance(px, py, x, y)) {
        if (MP_IsFree(inst, x, y, object, checkAll)) {
            inst->SetDirection(MP_PointDirection(px, py, x, y));
            inst->SetPosition(x, y);
        }
        return true;
    }
    const float d = MP_PointDirection(px, py, x, y);
    // With the default step the offsets run from 0 to 170, so the direction exactly away from the
    // goal is not tried. Offset 0 tries the same direction twice, which changes nothing as the
    // first try failed.
    for (float a = 0.0f; a < 180.0f; a += s_Potential.rotationStep) {
        if (MP_TryDirection(d - a, inst, stepSize, object, checkAll)) return false;
        if (MP_TryDirection(d + a, inst, stepSize, object, checkAll)) return false;
    }
    // Turning brings other directions within the limit for the next step. An instance facing 0 and
    // blocked each time faces 30, then 60, and so on by default.
    if (s_Potential.onSpot) inst->SetDirection(inst->i_direction + s_Potential.maxRotation);
    return false;
}

// The new values hold for every later potential step and path, whichever instance makes it.
void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot)
{
    // A value below 1 becomes 1; any other, NaN included, is kept as given (a NaN rotation step makes the
    // direction loop try the way straight on and end; a NaN maximum rotation turns no direction away).
    s_Potential.maxRotation = maxRotation < 1.0f ? 1.0f : maxRotation;
    // The lower bound also lets the direction loop of MP_PotentialStep end: with a step of 0 its
    // offset would never reach 180.
    s_Potential.rotationStep = rotationStep < 1.0f ? 1.0f : rotationStep;
    s_Potential.ahead = ahead < 1.0f ? 1.0f : ahead;
    s_Potential.onSpot = onSpot;
}

// Plans by really moving the instance step by step, then puts it back. The route is stored even
// when the goal was not reached, and then ends where the instance got stuck. The refusals on the
// first line leave the path untouched.
bool MP_LinearPath(CInstance* inst, CPath* path, float x, float y, float stepSize, int object, bool checkAll)
{
    if (path == nullptr || inst == nullptr || stepSize <= 0.0f) return false;
    const float x0 = inst->i_x, y0 = inst->i_y, dir0 = inst->i_direction;
    SRoute route;
    route.Add(inst->i_x, inst->i_y);
    bool found = false;
    while (route.Count() < MP_MOST_ROUTE_POINTS) {
        const float bx = inst->i_x, by = inst->i_y;
        if (MP_LinearStep(inst, x, y, stepSize, object, checkAll)) {
            found = true;
            break;
        }
        // The same step from the same place would fail again, so an instance that did not move
        // ends the search.
        if ((inst->i_x == bx && inst->i_y == by) || AtNaN(inst)) break;
        route.Add(inst->i_x, inst->i_y);
    }
    // The loop leaves with found set only while the count is below the limit, so the goal still
    // fits. An instance that starts on the goal gets a route of two equal points.
    if (found) route.Add(x, y);
    route.Store(path);
    // Position and direction were both changed by the steps, so both are put back, on success and
    // failure alike.
    inst->SetPosition(x0, y0);
    inst->SetDirection(dir0);
    return found;
}

// As MP_LinearPath, but with potential steps, which may wander; so the route is also bounded by
// its length. As there, an unfinished route is stored and the instance is put back.
bool MP_PotentialPath(CInstance* inst, CPath* path, float x, float y, float stepSize, float factor, int object,
                      bool checkAll)
{
    if (path == nullptr || inst == nullptr || factor < 1.0f || stepSize <= 0.0f) return false;
    // Taken before the instance moves. With a factor of 2 and a goal 100 pixels away, the search
    // gives up once the route is longer than 200.
    const float limit = factor * Distance(inst->i_x, inst->i_y, x, y);
    const float x0 = inst->i_x, y0 = inst->i_y, dir0 = inst->i_direction;
    SRoute route;
    route.Add(inst->i_x, inst->i_y);
    // Counts steps in a row that added no length. An instance may need several turns on the spot
    // before a direction opens, so one such step does not end the search; the 101st in a row does.
    int stalls = 0;
    float previous = 0.0f, current = 0.0f;
    bool found = false;
    while (route.Count() < MP_MOST_ROUTE_POINTS) {
        if (MP_PotentialStep(inst, x, y, stepSize, object, checkAll)) {
            found = true;
            break;
        }
        if (AtNaN(inst)) break;
        // The point is added even if the instance only turned, so repeated points are part of the
        // route and count towards its limit.
        route.Add(inst->i_x, inst->i_y);
        previous = current;
        current = route.length;
        // Tested after the point was added: a route that is given up includes the step that went
        // over. The closing stretch to the goal is not measured.
        if (current > limit) break;
        if (current == previous) {
            if (++stalls >= 101) break;
        } else {
            stalls = 0;
        }
    }
    if (found) route.Add(x, y);
    route.Store(path);
    inst->SetPosition(x0, y0);
    inst->SetDirection(dir0);
    return found;
}

// ---------------------------------------------------------------------------------------------------
// The search queue, shared by every grid: a ring of cell indices whose storage only grows
// ---------------------------------------------------------------------------------------------------

namespace {

// The capacity is 0 or a power of two, since masking with capacity - 1 is what wraps the
// positions: with 4096 slots, position 4095 plus one gives 0. Being shared, it serves one search
// at a time.
struct SCellQueue {
    int32_t* storage = nullptr;
    int32_t capacity = 0;
    int32_t write = 0, read = 0, count = 0;
};
SCellQueue s_Queue;

}  // namespace

// A search that finds its goal leaves cells behind in the queue, so each search must start with
// this. The storage is kept.
void CGrid::ResetQueue()
{
    s_Queue.write = s_Queue.read = s_Queue.count = 0;
}

// Copies the queued cells, oldest first, to the start of the new block, since their places in the
// ring depend on the old capacity. With 4096 slots and read at 4000, slots 4000 to 4095 come
// first, followed by slot 0 onwards.
void CGrid::GrowQueue()
{
    // Doubling from 4096 keeps the capacity a power of two, which the masks need.
    const int32_t capacity = s_Queue.capacity == 0 ? 4096 : s_Queue.capacity * 2;
    auto* storage = static_cast<int32_t*>(
        MemoryManager::Alloc(static_cast<uint32_t>(capacity) * sizeof(int32_t), __FILE__, __LINE__, true));
    // On the first growth the count is 0, so the missing old block is not read.
    for (int32_t i = 0; i < s_Queue.count; ++i)
        storage[i] = s_Queue.storage[(s_Queue.read + i) & (s_Queue.capacity - 1)];
    MemoryManager::Free(s_Queue.storage);
    s_Queue.storage = storage;
    s_Queue.capacity = capacity;
    s_Queue.read = 0;
    s_Queue.write = s_Queue.count;
}

void CGrid::PushCell(int32_t index)
{
    // Full when advancing the write position would reach the read position: one slot stays empty.
    if (s_Queue.capacity == 0 || ((s_Queue.write + 1) & (s_Queue.capacity - 1)) == s_Queue.read) GrowQueue();
    s_Queue.storage[s_Queue.write] = index;
    s_Queue.write = (s_Queue.write + 1) & (s_Queue.capacity - 1);
    ++s_Queue.count;
}

// No cell index is negative, so -1 can stand for an empty queue and end the search loop.
int32_t CGrid::PopCell()
{
    if (s_Queue.count == 0) return -1;
    int32_t index = s_Queue.storage[s_Queue.read];
    s_Queue.read = (s_Queue.read + 1) & (s_Queue.capacity - 1);
    --s_Queue.count;
    return index;
}

// ---------------------------------------------------------------------------------------------------
// CGrid
// ---------------------------------------------------------------------------------------------------

CGrid::CGrid(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight)
    : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_hcells(hcells), m_vcells(vcells)
{
    // Cells are stored column by column: cell (h, v) is at h * vcells + v, so in a grid of 3 by 4
    // cell (2,1) is at 9. A cell holds 0 when free and -1 when blocked; values above 0 exist only
    // while ComputePath runs.
    m_cellCount = hcells * vcells;
    m_cells = m_cellCount == 0 ? nullptr
                               : static_cast<int32_t*>(MemoryManager::Alloc(
                                     static_cast<uint32_t>(m_cellCount) * sizeof(int32_t), __FILE__, __LINE__, true));
    ClearAll();
}

CGrid::~CGrid()
{
    MemoryManager::Free(m_cells);
}

void CGrid::ClearAll()
{
    for (int32_t i = 0; i < m_cellCount; ++i) m_cells[i] = 0;
}

void CGrid::ClearCell(int h, int v)
{
    // Both indices are checked on their own: a v that is too large would otherwise land in the
    // next column.
    if (h >= 0 && h < m_hcells && v >= 0 && v < m_vcells) m_cells[h * m_vcells + v] = 0;
}

void CGrid::AddCell(int h, int v)
{
    if (h >= 0 && h < m_hcells && v >= 0 && v < m_vcells) m_cells[h * m_vcells + v] = -1;
}

// Outside the grid the answer is -1, the same as for a blocked cell.
int CGrid::GetCell(int h, int v) const
{
    if (h < 0 || h >= m_hcells || v < 0 || v >= m_vcells) return -1;
    return m_cells[h * m_vcells + v];
}

// Marks the cells the rectangle touches, both ends included, with the corners in any order. With
// left 0 and a cell width of 32, x from 40 to 100 covers columns 1 to 3.
void CGrid::SetRectangle(int x1, int y1, int x2, int y2, int32_t value)
{
    // Room coordinates are taken at 64 bits so that far-away rectangles cannot overflow; the divisions
    // truncate toward zero, so a rectangle ending less than a cell before the grid still marks its edge.
    int64_t firstH = (static_cast<int64_t>(std::min(x1, x2)) - m_left) / m_cellWidth;
    int64_t lastH = std::min<int64_t>((static_cast<int64_t>(std::max(x1, x2)) - m_left) / m_cellWidth, m_hcells - 1);
    int64_t firstV = (static_cast<int64_t>(std::min(y1, y2)) - m_top) / m_cellHeight;
    int64_t lastV = std::min<int64_t>((static_cast<int64_t>(std::max(y1, y2)) - m_top) / m_cellHeight, m_vcells - 1);
    // The start is clipped here and the end above, so a rectangle wholly to one side of the grid
    // leaves an empty range.
    for (int64_t h = std::max<int64_t>(firstH, 0); h <= lastH; ++h)
        for (int64_t v = std::max<int64_t>(firstV, 0); v <= lastV; ++v) m_cells[h * m_vcells + v] = value;
}

void CGrid::ClearRectangle(int x1, int y1, int x2, int y2)
{
    SetRectangle(x1, y1, x2, y2, 0);
}

void CGrid::AddRectangle(int x1, int y1, int x2, int y2)
{
    SetRectangle(x1, y1, x2, y2, -1);
}

// Blocks the cells under the instance's bounding box, clipped to the grid. With precise set, a
// cell is blocked only if the instance's own collision test hits that cell's rectangle.
void CGrid::AddInstance(CInstance* inst, bool precise)
{
    if (inst == nullptr) return;
    const int32_t* box = inst->GetBBox();
    int64_t firstH = std::max<int64_t>((static_cast<int64_t>(box[0]) - m_left) / m_cellWidth, 0);
    int64_t lastH = std::min<int64_t>((static_cast<int64_t>(box[2]) - m_left) / m_cellWidth, m_hcells - 1);
    int64_t firstV = std::max<int64_t>((static_cast<int64_t>(box[1]) - m_top) / m_cellHeight, 0);
    int64_t lastV = std::min<int64_t>((static_cast<int64_t>(box[3]) - m_top) / m_cellHeight, m_vcells - 1);
    for (int64_t h = firstH; h <= lastH; ++h) {
        for (int64_t v = firstV; v <= lastV; ++v) {
            int32_t& cell = m_cells[h * m_vcells + v];
            if (!precise) {
                cell = -1;
            } else if (cell >= 0) {
                const double x1 = static_cast<double>(m_left) + static_cast<double>(h * m_cellWidth);
                const double y1 = static_cast<double>(m_top) + static_cast<double>(v * m_cellHeight);
                // The rectangle ends one pixel before the next cell: at left 0 and width 32,
                // column 0 is tested from 0 to 31.
                if (inst->CollisionRectangle(static_cast<float>(x1), static_cast<float>(y1),
                                             static_cast<float>(x1 + m_cellWidth - 1),
                                             static_cast<float>(y1 + m_cellHeight - 1), true))
                    cell = -1;
            }
        }
    }
}

// Finds the cell a point lies in; false for a point outside the grid or in a blocked cell.
bool CGrid::CellOf(int x, int y, int* h, int* v) const
{
    const int64_t dx = static_cast<int64_t>(x) - m_left, dy = static_cast<int64_t>(y) - m_top;
    // Checked before dividing, because division truncates toward zero and would put a point 5
    // pixels left of the grid into column 0. With no cells or a negative cell size no point
    // passes, so the cells are not read.
    if (dx < 0 || dx >= static_cast<int64_t>(m_hcells) * m_cellWidth) return false;
    if (dy < 0 || dy >= static_cast<int64_t>(m_vcells) * m_cellHeight) return false;
    *h = static_cast<int>(dx / m_cellWidth);
    *v = static_cast<int>(dy / m_cellHeight);
    return m_cells[*h * m_vcells + *v] != -1;
}

// Numbers the cells outwards from the start in breadth-first order, then walks from the goal back
// along falling numbers to build the path. False when either end is outside or blocked, or when
// the goal cannot be reached; the path is then left as it was.
bool CGrid::ComputePath(CPath* path, int xstart, int ystart, int xgoal, int ygoal, bool allowDiagonal)
{
    if (path == nullptr) return false;
    ResetQueue();
    int sh, sv, gh, gv;
    if (!CellOf(xstart, ystart, &sh, &sv) || !CellOf(xgoal, ygoal, &gh, &gv)) return false;

    const int V = m_vcells;
    // A cell that already has a number is not free either, so no cell is queued twice.
    auto free = [&](int h, int v) { return h >= 0 && h < m_hcells && v >= 0 && v < V && m_cells[h * V + v] == 0; };
    // Numbering starts at 1 because 0 means free; with 0 the search could enter the start again.
    m_cells[sh * V + sv] = 1;
    PushCell(sh * V + sv);
    bool found = false;
    for (int32_t index = PopCell(); index >= 0; index = PopCell()) {
        const int h = index / V, v = index % V;
        if (h == gh && v == gv) {
            found = true;
            break;
        }
        const int32_t n = m_cells[index] + 1;
        // All eight neighbours are read before any is numbered. The diagonal tests below ask again
        // about the side cells, which reach has by then made no longer free.
        const bool left = free(h - 1, v), right = free(h + 1, v), up = free(h, v - 1), down = free(h, v + 1);
        const bool downLeft = free(h - 1, v + 1), upLeft = free(h - 1, v - 1);
        const bool downRight = free(h + 1, v + 1), upRight = free(h + 1, v - 1);
        auto reach = [&](int ch, int cv) {
            // Numbered when queued, not when taken out; otherwise another cell could queue it
            // again in between.
            m_cells[ch * V + cv] = n;
            PushCell(ch * V + cv);
        };
        if (left) reach(h - 1, v);
        if (right) reach(h + 1, v);
        if (up) reach(h, v - 1);
        if (down) reach(h, v + 1);
        if (allowDiagonal) {
            // A diagonal neighbour is reached only if the two cells beside that step are free as
            // well.
            if (downLeft && down && left) reach(h - 1, v + 1);
            if (upLeft && up && left) reach(h - 1, v - 1);
            if (downRight && down && right) reach(h + 1, v + 1);
            if (upRight && up && right) reach(h + 1, v - 1);
        }
    }

    if (found) {
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        // The path begins and ends at the exact points asked for; only the cells between them give
        // their centres.
        path->AddPoint(static_cast<float>(xgoal), static_cast<float>(ygoal), 100.0f);
        static const int ORTHOGONAL[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        static const int DIAGONAL[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        int h = gh, v = gv;
        while (!(h == sh && v == sv)) {
            // If the goal has number 5, the walk looks for 4, 3, 2 and then the start's 1, giving
            // three cell centres between the two end points. Straight neighbours are tried before
            // diagonal ones.
            const int32_t want = m_cells[h * V + v] - 1;
            auto holds = [&](int ch, int cv) { return ch >= 0 && ch < m_hcells && cv >= 0 && cv < V && m_cells[ch * V + cv] == want; };
            bool moved = false;
            for (int k = 0; k < 8 && !moved; ++k) {
                if (k >= 4 && !allowDiagonal) break;
                const int* step = k < 4 ? ORTHOGONAL[k] : DIAGONAL[k - 4];
                if (holds(h + step[0], v + step[1])) {
                    h += step[0];
                    v += step[1];
                    moved = true;
                }
            }
            if (!moved) break;  // cannot happen: every reached cell has a neighbour one step nearer the start
            // The start cell's centre is left out, as the exact start point is added after the
            // loop.
            if (!(h == sh && v == sv)) {
                path->AddPoint(static_cast<float>(m_left + h * m_cellWidth + m_cellWidth / 2),
                               static_cast<float>(m_top + v * m_cellHeight + m_cellHeight / 2), 100.0f);
            }
        }
        // With start and goal in the same cell the loop does not run, and the path is just these
        // two points.
        path->AddPoint(static_cast<float>(xstart), static_cast<float>(ystart), 100.0f);
        // The points were gathered from goal to start.
        path->Reverse();
    }
    // Runs for a failed search too: numbers left behind would count as not free in the next
    // search. Blocked cells keep their -1.
    for (int32_t i = 0; i < m_cellCount; ++i)
        if (m_cells[i] > 0) m_cells[i] = 0;
    return found;
}

void CGrid::Draw() const
{
    for (int h = 0; h < m_hcells; ++h) {
        for (int v = 0; v < m_vcells; ++v) {
            const int colour = m_cells[h * m_vcells + v] == -1 ? 0x0000FF : 0x008000;
            const float x1 = static_cast<float>(m_left + h * m_cellWidth);
            const float y1 = static_cast<float>(m_top + v * m_cellHeight);
            Draw_RectangleColour(x1, y1, x1 + static_cast<float>(m_cellWidth), y1 + static_cast<float>(m_cellHeight),
                                 colour, colour, colour, colour, false);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The grid table
// ---------------------------------------------------------------------------------------------------

namespace {

// A grid's id is its index here. A destroyed grid leaves a null slot, so the other ids stay valid.
CGrid** s_Grids = nullptr;
int32_t s_GridCount = 0;

CGrid* GridOf(int id)
{
    return id >= 0 && id < s_GridCount ? s_Grids[id] : nullptr;
}

}  // namespace

int MPGrid_Create(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight)
{
    // Every operation divides by the cell size and indexes the cells: a cell size of 0 or a negative number
    // of cells is refused without a report. A grid with no cells, or with cells of a negative size, is made
    // and has nothing inside it.
    if (cellWidth == 0 || cellHeight == 0) return -1;
    // Multiplied at 64 bits, since the product could wrap: 65536 by 65536 cells would come out as
    // 0 in 32 bits.
    if (hcells < 0 || vcells < 0 || static_cast<int64_t>(hcells) * vcells > MPGRID_MAX_CELLS) return -1;
    // The lowest empty slot is used first, so the id of a destroyed grid is given out again.
    int32_t slot = 0;
    while (slot < s_GridCount && s_Grids[slot] != nullptr) ++slot;
    if (slot == s_GridCount) {
        MemoryManager::ReAllocTyped(&s_Grids, static_cast<uint32_t>(s_GridCount + 1) * sizeof(CGrid*), __FILE__,
                                    __LINE__);
        ++s_GridCount;
    }
    s_Grids[slot] = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
    return slot;
}

void MPGrid_Destroy(int id)
{
    if (CGrid* grid = GridOf(id)) {
        delete grid;
        s_Grids[id] = nullptr;
    }
}

void MPGrid_ClearAll(int id)
{
    if (CGrid* grid = GridOf(id)) grid->ClearAll();
}

void MPGrid_ClearCell(int id, int h, int v)
{
    if (CGrid* grid = GridOf(id)) grid->ClearCell(h, v);
}

void MPGrid_AddCell(int id, int h, int v)
{
    if (CGrid* grid = GridOf(id)) grid->AddCell(h, v);
}

int MPGrid_GetCell(int id, int h, int v)
{
    CGrid* grid = GridOf(id);
    // A missing grid reads as blocked, like a cell outside an existing one.
    return grid != nullptr ? grid->GetCell(h, v) : -1;
}

void MPGrid_ClearRectangle(int id, int x1, int y1, int x2, int y2)
{
    if (CGrid* grid = GridOf(id)) grid->ClearRectangle(x1, y1, x2, y2);
}

void MPGrid_AddRectangle(int id, int x1, int y1, int x2, int y2)
{
    if (CGrid* grid = GridOf(id)) grid->AddRectangle(x1, y1, x2, y2);
}

void MPGrid_AddInstance(int id, CInstance* inst, bool precise)
{
    if (CGrid* grid = GridOf(id)) grid->AddInstance(inst, precise);
}

bool MPGrid_Path(int id, CPath* path, int xstart, int ystart, int xgoal, int ygoal, bool allowDiagonal)
{
    CGrid* grid = GridOf(id);
    return grid != nullptr && grid->ComputePath(path, xstart, ystart, xgoal, ygoal, allowDiagonal);
}

void MPGrid_Draw(int id)
{
    if (CGrid* grid = GridOf(id)) grid->Draw();
}

// Copies the grid cell by cell into a data structure grid of exactly the same size, as the numbers
// 0 (free) and -1 (blocked). Both grids are checked before anything is written, so on an error the
// target is unchanged.
void MPGrid_ToDsGrid(int id, int dsGrid)
{
    int dsCount = 0;
    CDS_Grid** pool = DsGetGridPool(&dsCount);
    CGrid* grid = GridOf(id);
    if (grid == nullptr || pool == nullptr || dsGrid < 0 || dsGrid >= dsCount || pool[dsGrid] == nullptr) {
        ShowErrorReport("Invalid source or destination grid", false);
        return;
    }
    CDS_Grid* target = pool[dsGrid];
    if (target->Width() != grid->GetHCells() || target->Height() != grid->GetVCells()) {
        ShowErrorReport("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    for (int v = 0; v < grid->GetVCells(); ++v) {
        for (int h = 0; h < grid->GetHCells(); ++h) {
            Value cell = Value_MakeReal(grid->GetCell(h, v));
            target->SetCell(h, v, &cell);
        }
    }
}

void MPGrid_FreeAll()
{
    // Slots of destroyed grids are null, which delete accepts. Afterwards ids start at 0 again.
    for (int32_t i = 0; i < s_GridCount; ++i) delete s_Grids[i];
    MemoryManager::Free(s_Grids);
    s_Grids = nullptr;
    s_GridCount = 0;
}
