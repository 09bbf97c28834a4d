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

private:
    int32_t m_bboxMode = 0;
    int32_t m_bbox[4] = {0, 0, 0, 0};
    int32_t m_numFrames = 0;
    int32_t m_width = 1, m_height = 1;
    int32_t m_xorigin = 0, m_yorigin = 0;
    bool m_precise = true;
    int32_t m_kind = 0;
};
