// Path_Main: the path registry (seam: empty until the paths are built).
#include "Files/Path/Path_Main.h"

#include <cmath>

#include "Platform/MemoryManager.h"

namespace {

CPath** s_Paths = nullptr;
int32_t s_PathCount = 0;

}  // namespace

void Path_FreeAll()
{
    for (int32_t i = 0; i < s_PathCount; ++i) delete s_Paths[i];
    MemoryManager::Free(s_Paths);
    s_Paths = nullptr;
    s_PathCount = 0;
}

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool Path_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}

// ---- Seam until the paths are built.
bool Path_Exists(int index)
{
    return Path_Get(index) != nullptr;
}

CPath* Path_Get(int index)
{
    return index >= 0 && index < s_PathCount ? s_Paths[index] : nullptr;
}

int Path_Add()
{
    s_Paths = static_cast<CPath**>(
        MemoryManager::ReAlloc(s_Paths, static_cast<uint32_t>(s_PathCount + 1) * sizeof(CPath*), __FILE__, __LINE__, false));
    s_Paths[s_PathCount] = new CPath();
    return s_PathCount++;
}

CPath::~CPath()
{
    Clear();
}

void CPath::Clear()
{
    MemoryManager::Free(m_points);
    MemoryManager::Free(m_computed);
    m_points = m_computed = nullptr;
    m_count = m_capacity = m_computedCount = 0;
    m_length = 0.0f;
}

int CPath::AddPoint(float x, float y, float speed)
{
    if (m_count == m_capacity) {
        m_capacity = m_count + 5;
        m_points = static_cast<SPoint*>(MemoryManager::ReAlloc(
            m_points, static_cast<uint32_t>(m_capacity) * sizeof(SPoint), __FILE__, __LINE__, false));
    }
    m_points[m_count] = SPoint{x, y, speed, 0.0f};
    ++m_count;
    Compute();
    return m_count - 1;
}

const CPath::SPoint* CPath::GetPoint(int index) const
{
    static const SPoint s_Outside{0.0f, 0.0f, 1.0f, 0.0f};
    return index >= 0 && index < m_count ? &m_points[index] : &s_Outside;
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Compute();
}

void CPath::Reverse()
{
    if (m_count < 2) return;
    for (int32_t i = 0, j = m_count - 1; i < j; ++i, --j) {
        SPoint t = m_points[i];
        m_points[i] = m_points[j];
        m_points[j] = t;
    }
    Compute();
}

void CPath::Compute()
{
    MemoryManager::Free(m_computed);
    m_computed = nullptr;
    m_computedCount = 0;
    m_length = 0.0f;
    if (m_count == 0) return;
    int32_t n = m_count + (m_closed ? 1 : 0);
    m_computed = static_cast<SPoint*>(MemoryManager::Alloc(static_cast<uint32_t>(n) * sizeof(SPoint), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < n; ++i) m_computed[i] = m_points[i % m_count];
    m_computedCount = n;
    m_computed[0].length = 0.0f;
    for (int32_t i = 1; i < n; ++i) {
        float dx = m_computed[i].x - m_computed[i - 1].x, dy = m_computed[i].y - m_computed[i - 1].y;
        m_length = static_cast<float>(m_length + std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        m_computed[i].length = m_length;
    }
}

void CPath::Position(float t, float* x, float* y, float* speed) const
{
    SPoint p{0.0f, 0.0f, 100.0f, 0.0f};
    if (m_computedCount == 1 || (m_computedCount > 1 && m_length == 0.0f)) {
        p = m_computed[0];
    } else if (m_computedCount > 1) {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        if (t == 0.0f) {
            p = m_computed[0];
        } else if (t == 1.0f) {
            p = m_computed[m_computedCount - 1];
        } else {
            float d = m_length * t;
            int32_t i = 0;
            while (i < m_computedCount - 2 && d >= m_computed[i + 1].length) ++i;
            const SPoint& a = m_computed[i];
            const SPoint& b = m_computed[i + 1];
            if (a.length == b.length) {
                p = a;
            } else {
                float f = (d - a.length) / (b.length - a.length);
                p = SPoint{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.speed + f * (b.speed - a.speed), 0.0f};
            }
        }
    }
    if (x != nullptr) *x = p.x;
    if (y != nullptr) *y = p.y;
    if (speed != nullptr) *speed = p.speed;
}

float CPath::XPosition(float t) const
{
    float x;
    Position(t, &x, nullptr, nullptr);
    return x;
}

float CPath::YPosition(float t) const
{
    float y;
    Position(t, nullptr, &y, nullptr);
    return y;
}
// ---- end of seam
