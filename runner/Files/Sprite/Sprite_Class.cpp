// Sprite_Class: one sprite resource: its frames, origin, bounding box and collision settings.
#include "Files/Sprite/Sprite_Class.h"

void CSprite::SetBBoxMode(int mode)
{
    if (mode >= 0 && mode <= 2) m_bboxMode = mode;
}

void CSprite::SetBBox(const int32_t rect[4])
{
    if (m_bboxMode != 2) return;
    for (int i = 0; i < 4; ++i) m_bbox[i] = rect[i];
}

void CSprite::SetFrames(int width, int height, int xorigin, int yorigin, int numFrames)
{
    m_width = width;
    m_height = height;
    m_xorigin = xorigin;
    m_yorigin = yorigin;
    m_numFrames = numFrames;
}

// ---- Seam until the collision masks are built.
bool CSprite::PointCollision(int, const int32_t*, int, int, float, float, float, int, int) const
{
    return m_numFrames > 0;
}

bool CSprite::RectangleCollision(int, const int32_t*, int, int, float, float, float, const int32_t*) const
{
    return m_numFrames > 0;
}

bool CSprite::EllipseCollision(int, const int32_t*, int, int, float, float, float, const int32_t*) const
{
    return m_numFrames > 0;
}

bool CSprite::LineCollision(int, const int32_t*, int, int, float, float, float, int, int, int, int) const
{
    return m_numFrames > 0;
}

bool PreciseCollision(const CSprite* s1, int, const int32_t*, int, int, float, float, float, const CSprite* s2, int,
                      const int32_t*, int, int, float, float, float)
{
    return s1->GetNumFrames() > 0 && s2->GetNumFrames() > 0;
}
// ---- end of seam
