// Path_Class: one path resource: control points (x, y, speed), the polyline computed through them
// (straight or smooth, open or closed) and its lengths, and positions at fractions of the length.
#pragma once

#include <cstdint>

#include "Platform/MemoryManager.h"

class MemoryStream;

struct SPathPoint {
    float x, y, speed;
};

// A computed point and the length travelled from the first computed point.
struct SPathComputed {
    float x, y, speed, length;
};

// The most computed points one path holds: they lie in one growing block of the memory manager.
constexpr int PATH_MOST_COMPUTED = int(MEMORY_MOST_BLOCK / sizeof(SPathComputed));

class CPath {
public:
    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Frees both arrays; kind, closed and precision stay.
    void Clear();
    void Assign(const CPath* other);
    void Append(const CPath* other);

    // Outside 0 .. count - 1 a shared point (0, 0, 1).
    const SPathPoint* GetPoint(int index) const;
    int AddPoint(float x, float y, float speed);
    void InsertPoint(int index, float x, float y, float speed);
    void ChangePoint(int index, float x, float y, float speed);
    void DeletePoint(int index);
    void SetKind(int kind);
    void SetClosed(bool closed);
    void SetPrecision(int precision);

    float GetLength() const { return m_length; }
    int GetCount() const { return m_count; }
    int GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int GetPrecision() const { return m_precision; }
    int GetComputedCount() const { return m_computedCount; }
    const SPathComputed* GetComputed() const { return m_computed; }

    // The point and speed at fraction t of the length (t held to 0..1).
    void Position(float t, float* x, float* y, float* speed) const;
    float XPosition(float t) const;
    float YPosition(float t) const;
    float SpeedPosition(float t) const;

    void Center(float* cx, float* cy) const;
    void Shift(float dx, float dy);
    void Reverse();
    void Mirror();
    void Flip();
    void Rotate(float degrees);
    void Scale(float sx, float sy);
    // A line strip through the path, starting at (x, y) unless absolute.
    void Draw(float x, float y, bool absolute) const;

    // Replaces the points with a PATH record's (kind, closed, precision, n points) and computes.
    void LoadFromRecord(int32_t kind, bool closed, int32_t precision, const SPathPoint* points, int count);
    // Reads a stream record (version 530, kind, closed, precision, n, n x three reals x, y, speed) and
    // computes; false, with the path untouched, for another version or a point count the stream cannot hold.
    bool LoadFromStream(MemoryStream* stream);

private:
    void Compute();
    void ComputeStraight();
    void ComputeSmooth();
    void AddCurvePiece(int depth, const SPathPoint& s, const SPathPoint& k, const SPathPoint& e);
    void ComputeLength();
    void AddComputed(float x, float y, float speed);
    // Every control point moved by f(x, y) relative to the centre, then the path computed again.
    template <typename F>
    void TransformAboutCenter(F f)
    {
        float cx, cy;
        Center(&cx, &cy);
        for (int i = 0; i < m_count; i++) {
            float x = m_points[i].x - cx, y = m_points[i].y - cy;
            f(&x, &y);
            m_points[i].x = x + cx;
            m_points[i].y = y + cy;
        }
        Compute();
    }
    void GrowControl(int capacity);

    int32_t m_capacity = 0;
    SPathPoint* m_points = nullptr;
    int32_t m_computedCapacity = 0;
    SPathComputed* m_computed = nullptr;
    int32_t m_count = 0;
    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    int32_t m_computedCount = 0;
    float m_length = 0.0f;
};
