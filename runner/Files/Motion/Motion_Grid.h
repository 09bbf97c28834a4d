// Motion_Grid: motion planning: the linear and potential planners that step an instance towards a goal
// or record the route into a path, and grid path finding (a breadth-first search over free cells).
#pragma once

#include <cstdint>

class CInstance;
class CPath;

// ---------------------------------------------------------------------------------------------------
// Linear and potential planning. The object argument is -3 (any instance, or only solid ones without
// check all) or a target of Command_PlaceMeeting.
// ---------------------------------------------------------------------------------------------------

bool MP_IsFree(CInstance* inst, float x, float y, int object, bool checkAll);
float MP_PointDirection(float x1, float y1, float x2, float y2);
float MP_AngleDifference(float a, float b);
// Each returns true when the goal lay within one step.
bool MP_LinearStep(CInstance* inst, float x, float y, float stepSize, int object, bool checkAll);
bool MP_PotentialStep(CInstance* inst, float x, float y, float stepSize, int object, bool checkAll);
bool MP_TryDirection(float direction, CInstance* inst, float stepSize, int object, bool checkAll);
// Each real is kept at 1 or more.
void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
// Each records the route into the path and leaves the instance where it was; true when the goal was reached.
bool MP_LinearPath(CInstance* inst, CPath* path, float x, float y, float stepSize, int object, bool checkAll);
bool MP_PotentialPath(CInstance* inst, CPath* path, float x, float y, float stepSize, float factor, int object,
                      bool checkAll);

// ---------------------------------------------------------------------------------------------------
// Grids. Cell (h, v) is free (0) or forbidden (-1); cells are stored column after column.
// ---------------------------------------------------------------------------------------------------

class CGrid {
public:
    CGrid(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    void ClearAll();
    void ClearCell(int h, int v);
    void AddCell(int h, int v);
    // -1 outside the grid.
    int GetCell(int h, int v) const;
    void ClearRectangle(int x1, int y1, int x2, int y2);
    void AddRectangle(int x1, int y1, int x2, int y2);
    void AddInstance(CInstance* inst, bool precise);
    bool ComputePath(CPath* path, int xstart, int ystart, int xgoal, int ygoal, bool allowDiagonal);
    void Draw() const;
    int GetHCells() const { return m_hcells; }
    int GetVCells() const { return m_vcells; }

private:
    void SetRectangle(int x1, int y1, int x2, int y2, int32_t value);
    bool CellOf(int x, int y, int* h, int* v) const;
    static void ResetQueue();
    static void PushCell(int32_t index);
    static int32_t PopCell();
    static void GrowQueue();

    int32_t m_left, m_top, m_cellWidth, m_cellHeight, m_hcells, m_vcells;
    int32_t* m_cells;
    int32_t m_cellCount;
};

// The largest number of cells one grid may hold: the cells and the search queue, which doubles up to the
// cell count, each stay within one block of the memory manager, whose size is 32 bits.
constexpr int64_t MPGRID_MAX_CELLS = (int64_t(1) << 29) - 1;

// A grid with every cell free; its id. A cell size of 0, a negative number of cells or more cells than
// MPGRID_MAX_CELLS is refused without a report and gives -1.
int MPGrid_Create(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight);
void MPGrid_Destroy(int id);
void MPGrid_ClearAll(int id);
void MPGrid_ClearCell(int id, int h, int v);
void MPGrid_AddCell(int id, int h, int v);
int MPGrid_GetCell(int id, int h, int v);
void MPGrid_ClearRectangle(int id, int x1, int y1, int x2, int y2);
void MPGrid_AddRectangle(int id, int x1, int y1, int x2, int y2);
void MPGrid_AddInstance(int id, CInstance* inst, bool precise);
bool MPGrid_Path(int id, CPath* path, int xstart, int ystart, int xgoal, int ygoal, bool allowDiagonal);
void MPGrid_Draw(int id);
void MPGrid_ToDsGrid(int id, int dsGrid);
// Deletes every grid (shut-down).
void MPGrid_FreeAll();
