// Path_Main: the path registry (seam: empty until the paths are built).
#pragma once

#include <cstdint>

// Empties the path table (before a load, and at shut-down).
void Path_FreeAll();
// The PATH chunk.
bool Path_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t* fileBase);

// ---- Seam until the paths are built: a path is its straight polyline of control points (the smooth
// kind is stored but computed straight), and the table holds only the paths that Path_Add makes.
class CPath {
public:
    struct SPoint {
        float x, y, speed, length;
    };

    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    void Clear();
    int AddPoint(float x, float y, float speed);
    void SetKind(int kind) { m_kind = kind == 1 ? 1 : 0; }
    void SetClosed(bool closed);
    void Reverse();
    int GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int GetNumberOfPoints() const { return m_count; }
    // The control point; outside the points a shared point (0, 0, 1).
    const SPoint* GetPoint(int index) const;
    float GetLength() const { return m_length; }
    // The point and the speed factor at fraction t of the length; (0, 0, 100) for an empty path.
    void Position(float t, float* x, float* y, float* speed) const;
    float XPosition(float t) const;
    float YPosition(float t) const;

private:
    void Compute();
    SPoint* m_points = nullptr;  // control points
    SPoint* m_computed = nullptr;
    int32_t m_count = 0, m_capacity = 0, m_computedCount = 0;
    int32_t m_kind = 0;
    bool m_closed = true;
    float m_length = 0.0f;
};

bool Path_Exists(int index);
CPath* Path_Get(int index);
// Appends a new empty path; its index.
int Path_Add();
// ---- end of seam
