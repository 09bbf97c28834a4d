// Sprite_Class: one sprite resource: its frames, origin, bounding box and collision settings.
#pragma once

#include <cstdint>

class CSprite {
public:
    CSprite() = default;
    virtual ~CSprite() = default;

    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetXOrigin() const { return m_xorigin; }
    int GetYOrigin() const { return m_yorigin; }
    int GetNumFrames() const { return m_numFrames; }
    // {left, top, right, bottom}, inclusive frame pixels.
    const int32_t* GetBBox() const { return m_bbox; }
    int GetKind() const { return m_kind; }
    bool GetPrecise() const { return m_precise; }

    // 0, 1 or 2; other values are ignored.
    void SetBBoxMode(int mode);
    // Stores the box only in mode 2.
    void SetBBox(const int32_t rect[4]);
    void SetPrecise(bool precise) { m_precise = precise; }
    // The frame layout that loading gives a sprite: size, origin and frame count.
    void SetFrames(int width, int height, int xorigin, int yorigin, int numFrames);

    // ---- Seam until the collision masks are built: a sprite keeps no masks, so each shape test answers
    // true when the sprite has frames (the caller's bounding-box test decides) and false without frames.
    bool PointCollision(int frame, const int32_t bbox[4], int x, int y, float xscale, float yscale, float angle,
                        int px, int py) const;
    bool RectangleCollision(int frame, const int32_t bbox[4], int x, int y, float xscale, float yscale,
                            float angle, const int32_t rect[4]) const;
    bool EllipseCollision(int frame, const int32_t bbox[4], int x, int y, float xscale, float yscale,
                          float angle, const int32_t rect[4]) const;
    bool LineCollision(int frame, const int32_t bbox[4], int x, int y, float xscale, float yscale, float angle,
                       int x1, int y1, int x2, int y2) const;
    // ---- end of seam

private:
    int32_t m_bboxMode = 0;
    int32_t m_bbox[4] = {0, 0, 0, 0};
    int32_t m_numFrames = 0;
    int32_t m_width = 1, m_height = 1;
    int32_t m_xorigin = 0, m_yorigin = 0;
    bool m_precise = true;
    int32_t m_kind = 0;
};

// ---- Seam until the collision masks are built: sprites without masks are solid over their boxes, so two
// sprites with frames collide wherever their boxes overlap (the caller has checked that they do).
bool PreciseCollision(const CSprite* s1, int frame1, const int32_t bbox1[4], int x1, int y1, float xscale1,
                      float yscale1, float angle1, const CSprite* s2, int frame2, const int32_t bbox2[4], int x2,
                      int y2, float xscale2, float yscale2, float angle2);
// ---- end of seam
