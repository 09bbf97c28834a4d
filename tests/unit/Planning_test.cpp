// Tests of motion planning: the linear and potential steps and paths, and grid path finding on small
// grids with known shortest routes.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Function/Function_Game.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "RunnerWorld.h"

namespace {

std::vector<std::pair<float, float>> Points(const CPath* path)
{
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < path->GetCount(); ++i) points.emplace_back(path->GetPoint(i)->x, path->GetPoint(i)->y);
    return points;
}

using PointList = std::vector<std::pair<float, float>>;

}  // namespace

class Grids : public testing::Test {
protected:
    void SetUp() override { m_path = Path_Get(Path_Add()); }
    void TearDown() override
    {
        MPGrid_FreeAll();
        Path_FreeAll();
    }
    CPath* m_path = nullptr;
};

TEST_F(Grids, ShortestRoutesThroughCellCentres)
{
    // 5 x 3 cells of 10 x 10 at (100, 200); a wall in column 2 with a gap in the bottom row.
    int grid = MPGrid_Create(100, 200, 5, 3, 10, 10);
    MPGrid_AddCell(grid, 2, 0);
    MPGrid_AddCell(grid, 2, 1);
    struct Case {
        const char* name;
        bool diagonal;
        PointList route;
    } cases[] = {
        // Eight steps through the gap; among equal routes the walk back prefers left, right, up, down.
        {"orthogonal", false,
         {{101, 201}, {105, 215}, {105, 225}, {115, 225}, {125, 225}, {135, 225}, {135, 215}, {135, 205}, {148, 202}}},
        // Six steps: no diagonal passes the wall's corners at (2, 1).
        {"diagonal", true, {{101, 201}, {115, 215}, {115, 225}, {125, 225}, {135, 225}, {145, 215}, {148, 202}}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(MPGrid_Path(grid, m_path, 101, 201, 148, 202, c.diagonal)) << c.name;
        EXPECT_EQ(Points(m_path), c.route) << c.name;
        EXPECT_EQ(m_path->GetKind(), 0);
        EXPECT_FALSE(m_path->GetClosed());
    }
    // The search leaves no marks behind.
    for (int h = 0; h < 5; ++h)
        for (int v = 0; v < 3; ++v) EXPECT_EQ(MPGrid_GetCell(grid, h, v), (h == 2 && v < 2) ? -1 : 0);
}

TEST_F(Grids, RefusedAndUnreachableGoalsLeaveThePath)
{
    int grid = MPGrid_Create(0, 0, 4, 4, 8, 8);
    MPGrid_AddRectangle(grid, 16, 0, 16, 31);  // column 2 closed
    m_path->AddPoint(7.0f, 7.0f, 100.0f);
    struct Case {
        const char* name;
        int xs, ys, xg, yg;
    } cases[] = {
        {"no route", 1, 1, 30, 30},
        {"goal on the right edge", 1, 1, 32, 1},
        {"start on the bottom edge", 1, 32, 1, 1},
        {"start left of the grid", -1, 1, 1, 1},
        {"goal on a forbidden cell", 1, 1, 17, 1},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(MPGrid_Path(grid, m_path, c.xs, c.ys, c.xg, c.yg, true)) << c.name;
        EXPECT_EQ(Points(m_path), (PointList{{7, 7}})) << c.name;
    }
    EXPECT_FALSE(MPGrid_Path(grid, nullptr, 1, 1, 2, 2, true));
    EXPECT_FALSE(MPGrid_Path(grid + 1, m_path, 1, 1, 2, 2, true));
    // One cell: the start, then the goal.
    EXPECT_TRUE(MPGrid_Path(grid, m_path, 1, 1, 6, 5, false));
    EXPECT_EQ(Points(m_path), (PointList{{1, 1}, {6, 5}}));
}

TEST_F(Grids, DiagonalsNeverCutACorner)
{
    int grid = MPGrid_Create(0, 0, 3, 3, 10, 10);
    MPGrid_AddCell(grid, 0, 1);  // left of the centre's down-left neighbour
    EXPECT_TRUE(MPGrid_Path(grid, m_path, 15, 5, 5, 25, true));
    // From (1, 0) to (0, 2): down to (1, 1), then the diagonal is blocked by (0, 1): down, then left.
    EXPECT_EQ(Points(m_path), (PointList{{15, 5}, {15, 15}, {15, 25}, {5, 25}}));
}

TEST_F(Grids, CellsRectanglesAndTheTable)
{
    int a = MPGrid_Create(0, 0, 4, 4, 10, 10);
    int b = MPGrid_Create(0, 0, 4, 4, 10, 10);
    int c = MPGrid_Create(0, 0, 4, 4, 10, 10);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 2);
    MPGrid_Destroy(b);
    EXPECT_EQ(MPGrid_Create(0, 0, 1, 1, 1, 1), 1);  // the emptied slot is reused
    EXPECT_EQ(MPGrid_GetCell(a, 4, 0), -1);          // outside
    EXPECT_EQ(MPGrid_GetCell(77, 0, 0), -1);         // no grid
    MPGrid_AddRectangle(a, -5, -5, 12, 3);           // ends in column 1 and row 0
    EXPECT_EQ(MPGrid_GetCell(a, 0, 0), -1);
    EXPECT_EQ(MPGrid_GetCell(a, 1, 0), -1);
    EXPECT_EQ(MPGrid_GetCell(a, 2, 0), 0);
    EXPECT_EQ(MPGrid_GetCell(a, 0, 1), 0);
    MPGrid_AddRectangle(a, -25, 20, -15, 30);        // wholly left: nothing
    EXPECT_EQ(MPGrid_GetCell(a, 0, 2), 0);
    MPGrid_ClearRectangle(a, 0, 0, 100, 100);
    EXPECT_EQ(MPGrid_GetCell(a, 1, 0), 0);
    MPGrid_AddCell(a, 3, 3);
    MPGrid_ClearAll(a);
    EXPECT_EQ(MPGrid_GetCell(a, 3, 3), 0);
}

// Sizes the operations cannot work with are refused without a report; a grid of more cells than any fixed
// bound below the memory manager's is made.
TEST_F(Grids, BadSizesAreRefused)
{
    struct Case {
        int hcells, vcells, w, h;
    } cases[] = {{4, -1, 10, 10}, {4, 4, 0, 10}, {4, 4, 10, 0}, {100000, 100000, 1, 1}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(MPGrid_Create(0, 0, c.hcells, c.vcells, c.w, c.h), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    int large = MPGrid_Create(0, 0, 6000, 6000, 1, 1);
    ASSERT_GE(large, 0);
    MPGrid_AddCell(large, 5999, 5999);
    EXPECT_EQ(MPGrid_GetCell(large, 5999, 5999), -1);
    MPGrid_Destroy(large);
    MPGrid_AddCell(-1, 0, 0);  // an invalid id does nothing
    EXPECT_FALSE(MPGrid_Path(-1, m_path, 0, 0, 1, 1, false));
}

// A grid with no cells in one direction, or with cells of a negative size, is made without a message and
// holds nothing: marks, searches and drawing find no cell inside it.
TEST_F(Grids, EmptyAndNegativeCellGridsAreMade)
{
    struct Case {
        int hcells, vcells, w, h;
    } cases[] = {{0, 4, 10, 10}, {4, 0, 10, 10}, {4, 4, 10, -3}, {4, 4, -32, 32}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        int grid = MPGrid_Create(0, 0, c.hcells, c.vcells, c.w, c.h);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_GE(grid, 0);
        MPGrid_AddRectangle(grid, -1000, -1000, 1000, 1000);
        MPGrid_ClearRectangle(grid, 1000, 1000, -1000, -1000);
        MPGrid_AddCell(grid, 0, 0);
        EXPECT_FALSE(MPGrid_Path(grid, m_path, 1, 1, 2, 2, true));
        MPGrid_Destroy(grid);
    }
}

TEST_F(Grids, CopiesIntoADsGridOfTheSameSize)
{
    int grid = MPGrid_Create(0, 0, 3, 2, 10, 10);
    MPGrid_AddCell(grid, 2, 1);
    int same = g_DsGrids.AllocIndex();
    g_DsGrids.slots[same] = new CDS_Grid(3, 2);
    Value old = Value_MakeReal(7.0);
    g_DsGrids.slots[same]->SetCell(0, 0, &old);
    MPGrid_ToDsGrid(grid, same);
    for (int v = 0; v < 2; ++v)
        for (int h = 0; h < 3; ++h) EXPECT_EQ(g_DsGrids.slots[same]->GetCell(h, v)->real, (h == 2 && v == 1) ? -1.0 : 0.0);

    int other = g_DsGrids.AllocIndex();
    g_DsGrids.slots[other] = new CDS_Grid(2, 3);
    struct Case {
        int grid, ds;
        const char* message;
    } cases[] = {{grid, other, "Error, grid sizes do not match (mp_grid_to_ds_grid) "},
                 {grid, 99, "Invalid source or destination grid"},
                 {grid, -1, "Invalid source or destination grid"},
                 {5, same, "Invalid source or destination grid"}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        MPGrid_ToDsGrid(c.grid, c.ds);
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.message), std::string::npos) << c.ds;
    }
    EXPECT_EQ(g_DsGrids.slots[other]->GetCell(0, 0)->real, 0.0);  // refused: untouched
    Ds_FreeAll();
}

// ---------------------------------------------------------------------------------------------------
// Linear and potential planning among instances
// ---------------------------------------------------------------------------------------------------

class Planning : public RunnerWorld {
protected:
    void SetUp() override
    {
        RunnerWorld::SetUp();
        int sprite = Sprite_CreateNew();
        Sprite_Get(sprite)->SetFrames(10, 10, 0, 0, 1);
        Sprite_Get(sprite)->SetBBoxMode(2);
        const int32_t box[4] = {0, 0, 9, 9};
        Sprite_Get(sprite)->SetBBox(box);
        m_object = AddObject();
        Object_FindByIndex(m_object)->SetSpriteIndex(sprite);
        m_self = AddInstance(m_object);
        m_path = Path_Get(Path_Add());
        MP_PotentialSettings(30.0f, 10.0f, 3.0f, true);
    }
    void TearDown() override
    {
        RunnerWorld::TearDown();
        Sprite_FreeAll();
        Path_FreeAll();
    }
    CInstance* Wall(float x, float y)
    {
        CInstance* wall = AddInstance(m_object);
        wall->SetPosition(x, y);
        wall->i_solid = true;
        return wall;
    }
    int m_object = -1;
    CInstance* m_self = nullptr;
    CPath* m_path = nullptr;
};

TEST_F(Planning, DirectionsAndSettings)
{
    EXPECT_EQ(MP_PointDirection(0, 0, 0, 10), 270.0f);
    EXPECT_EQ(MP_PointDirection(0, 0, 0, -10), 90.0f);
    EXPECT_EQ(MP_PointDirection(0, 0, 10, 0), 0.0f);
    EXPECT_EQ(MP_PointDirection(0, 0, -10, 0), 180.0f);
    EXPECT_EQ(MP_AngleDifference(350, 10), 20.0f);
    EXPECT_EQ(MP_AngleDifference(-90, 90), 180.0f);
}

TEST_F(Planning, LinearSteps)
{
    m_self->SetDirection(45.0f);
    EXPECT_TRUE(MP_LinearStep(m_self, 0.0f, 0.0f, 4.0f, -3, false));  // already there
    EXPECT_FLOAT_EQ(m_self->i_direction, 45.0f);
    EXPECT_FALSE(MP_LinearStep(m_self, 30.0f, 40.0f, 5.0f, -3, false));
    EXPECT_FLOAT_EQ(m_self->i_x, 3.0f);
    EXPECT_FLOAT_EQ(m_self->i_y, 4.0f);
    Wall(40.0f, 40.0f);
    m_self->SetPosition(28.0f, 40.0f);
    EXPECT_TRUE(MP_LinearStep(m_self, 32.0f, 40.0f, 5.0f, -3, false));  // within a step but blocked
    EXPECT_FLOAT_EQ(m_self->i_x, 28.0f);
}

// Each test of the planners takes the branch it names for equal values and NaN: a step as long as the way
// reaches the goal; a NaN step size, goal or factor is not below its bound, so the search runs, and a step
// that lands at a NaN position ends a path search as failed, before that position joins the path.
TEST_F(Planning, EqualAndNaNValuesTakeTheWrittenBranch)
{
    const float nan = NAN;
    struct StepCase {
        const char* name;
        float x, y, step;
        bool reached;
        float endX;  // NaN where the instance stands at a NaN position after the step
    } steps[] = {
        {"step equal to the distance", 3.0f, 4.0f, 5.0f, true, 3.0f},
        {"step just short", 30.0f, 40.0f, 5.0f, false, 3.0f},
        {"NaN step", 3.0f, 4.0f, nan, false, nan},
        {"NaN goal", nan, 4.0f, 5.0f, false, nan},
    };
    for (bool potential : {false, true}) {
        for (const StepCase& c : steps) {
            m_self->SetPosition(0.0f, 0.0f);
            m_self->SetDirection(0.0f);
            // Straight towards the goal is within the potential planner's turn.
            MP_PotentialSettings(90.0f, 10.0f, 1.0f, true);
            bool reached = potential ? MP_PotentialStep(m_self, c.x, c.y, c.step, -3, false)
                                     : MP_LinearStep(m_self, c.x, c.y, c.step, -3, false);
            EXPECT_EQ(reached, c.reached) << c.name << (potential ? " (potential)" : " (linear)");
            if (std::isnan(c.endX)) {
                EXPECT_TRUE(std::isnan(m_self->i_x)) << c.name << " " << m_self->i_x;
            } else {
                EXPECT_FLOAT_EQ(m_self->i_x, c.endX) << c.name << (potential ? " (potential)" : " (linear)");
            }
        }
    }

    struct PathCase {
        const char* name;
        bool potential;
        float x, step, factor;
        bool found;
        PointList route;
    } paths[] = {
        {"linear, step equal to the distance", false, 10.0f, 10.0f, 0.0f, true, {{0, 0}, {10, 0}}},
        {"linear, NaN step", false, 10.0f, nan, 0.0f, false, {{0, 0}}},
        {"linear, NaN goal", false, nan, 4.0f, 0.0f, false, {{0, 0}}},
        {"potential, factor 1", true, 8.0f, 4.0f, 1.0f, true, {{0, 0}, {4, 0}, {8, 0}}},
        {"potential, NaN factor", true, 8.0f, 4.0f, nan, true, {{0, 0}, {4, 0}, {8, 0}}},
        {"potential, NaN step", true, 8.0f, nan, 2.0f, false, {{0, 0}}},
    };
    MP_PotentialSettings(30.0f, 10.0f, 3.0f, true);
    for (const PathCase& c : paths) {
        m_self->SetPosition(0.0f, 0.0f);
        m_self->SetDirection(0.0f);
        m_path->Clear();
        m_path->AddPoint(50.0f, 50.0f, 100.0f);  // what the path held before is replaced
        bool found = c.potential ? MP_PotentialPath(m_self, m_path, c.x, 0.0f, c.step, c.factor, -3, false)
                                 : MP_LinearPath(m_self, m_path, c.x, 0.0f, c.step, -3, false);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(Points(m_path), c.route) << c.name;
        EXPECT_FLOAT_EQ(m_self->i_x, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(m_self->i_direction, 0.0f) << c.name;
    }
}

TEST_F(Planning, LinearPathStopsAtAWall)
{
    Wall(40.0f, 0.0f);
    m_self->SetDirection(90.0f);
    EXPECT_FALSE(MP_LinearPath(m_self, m_path, 80.0f, 0.0f, 10.0f, -3, false));
    EXPECT_EQ(Points(m_path), (PointList{{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    EXPECT_FLOAT_EQ(m_self->i_x, 0.0f);  // the instance is back where it was
    EXPECT_FLOAT_EQ(m_self->i_direction, 90.0f);
    EXPECT_TRUE(MP_LinearPath(m_self, m_path, 25.0f, 0.0f, 10.0f, -3, false));
    EXPECT_EQ(Points(m_path), (PointList{{0, 0}, {10, 0}, {20, 0}, {25, 0}}));
    EXPECT_FALSE(MP_LinearPath(m_self, nullptr, 25.0f, 0.0f, 10.0f, -3, false));
    EXPECT_FALSE(MP_LinearPath(m_self, m_path, 25.0f, 0.0f, 0.0f, -3, false));
}

// A long open way at a small step is planned whole: both searches reach a goal 12000 pixels off.
TEST_F(Planning, LongOpenRoutesAreFound)
{
    EXPECT_TRUE(MP_LinearPath(m_self, m_path, 12000.0f, 0.0f, 1.0f, -3, false));
    EXPECT_EQ(m_path->GetCount(), 12001);
    EXPECT_TRUE(MP_PotentialPath(m_self, m_path, 12000.0f, 0.0f, 1.0f, 2.0f, -3, false));
    EXPECT_EQ(m_path->GetCount(), 12001);
}

// A route is not held to a round number of points: a way of 1.1 million steps is planned whole, the goal
// the last of its points.
TEST_F(Planning, RoutesPastAMillionPointsAreFound)
{
    EXPECT_TRUE(MP_LinearPath(m_self, m_path, 1100000.0f, 0.0f, 1.0f, -3, false));
    EXPECT_EQ(m_path->GetCount(), 1100001);
    EXPECT_FLOAT_EQ(m_path->GetPoint(1100000)->x, 1100000.0f);
    EXPECT_FLOAT_EQ(m_path->GetLength(), 1100000.0f);
}

TEST_F(Planning, PotentialStepsGoAroundAndTurnOnTheSpot)
{
    MP_PotentialSettings(0.0f, 0.0f, 0.0f, true);  // held at 1, 1, 1
    MP_PotentialSettings(90.0f, 10.0f, 1.0f, true);
    Wall(12.0f, -5.0f);
    EXPECT_FALSE(MP_PotentialStep(m_self, 100.0f, 0.0f, 4.0f, -3, false));
    // Straight on is blocked three pixels ahead; the first free direction lies to one side.
    EXPECT_NE(m_self->i_direction, 0.0f);
    EXPECT_TRUE(m_self->i_x != 0.0f || m_self->i_y != 0.0f);

    // Boxed in: only the turn on the spot.
    m_self->SetPosition(200.0f, 200.0f);
    m_self->SetDirection(0.0f);
    for (float x : {188.0f, 212.0f})
        for (float y : {188.0f, 200.0f, 212.0f}) Wall(x, y);
    Wall(200.0f, 188.0f);
    Wall(200.0f, 212.0f);
    EXPECT_FALSE(MP_PotentialStep(m_self, 400.0f, 200.0f, 4.0f, -3, false));
    EXPECT_FLOAT_EQ(m_self->i_x, 200.0f);
    EXPECT_FLOAT_EQ(m_self->i_direction, 90.0f);
    // The potential path stalls: 101 steps without growth end it.
    EXPECT_FALSE(MP_PotentialPath(m_self, m_path, 400.0f, 200.0f, 4.0f, 10.0f, -3, false));
    EXPECT_EQ(m_path->GetCount(), 1 + 101);
    EXPECT_FLOAT_EQ(m_self->i_direction, 90.0f);
    EXPECT_FALSE(MP_PotentialPath(m_self, m_path, 400.0f, 200.0f, 4.0f, 0.5f, -3, false));
}

// A NaN rotation step is kept: after the way straight on, a + NaN is not below 180 and no other direction
// is tried, so a blocked instance only turns on the spot. A NaN maximum rotation is held at 1.
TEST_F(Planning, NaNRotationStepTriesOnlyTheWayStraightOn)
{
    Builtin_FreeAll();
    InitGameFunctions();
    Wall(12.0f, -5.0f);  // straight on is blocked; the way at a slant is free
    struct Case {
        double maxRotation;
        float turned;
    } cases[] = {{90.0, 90.0f}, {NAN, NAN}};
    for (const Case& c : cases) {
        m_self->SetPosition(0.0f, 0.0f);
        m_self->SetDirection(0.0f);
        CallBuiltinAs("mp_potential_settings", m_self, m_self, {c.maxRotation, NAN, 1.0, 1.0});
        EXPECT_EQ(CallBuiltinAs("mp_potential_step", m_self, m_self, {100.0, 0.0, 4.0, 0.0}), 0.0);
        EXPECT_FLOAT_EQ(m_self->i_x, 0.0f) << c.maxRotation;
        EXPECT_FLOAT_EQ(m_self->i_y, 0.0f) << c.maxRotation;
        // A NaN maximum rotation is kept as given: the turn on the spot adds it.
        if (std::isnan(c.turned)) {
            EXPECT_TRUE(std::isnan(m_self->i_direction)) << m_self->i_direction;
        } else {
            EXPECT_FLOAT_EQ(m_self->i_direction, c.turned) << c.maxRotation;
        }
    }
    Builtin_FreeAll();
}

TEST_F(Planning, PotentialPathReachesAnOpenGoal)
{
    EXPECT_TRUE(MP_PotentialPath(m_self, m_path, 20.0f, 0.0f, 4.0f, 2.0f, -3, false));
    EXPECT_EQ(Points(m_path), (PointList{{0, 0}, {4, 0}, {8, 0}, {12, 0}, {16, 0}, {20, 0}}));
    EXPECT_FLOAT_EQ(m_self->i_x, 0.0f);
}
