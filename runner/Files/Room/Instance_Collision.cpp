// Instance_Collision: the geometric tests of one instance against a point, a rectangle, an ellipse, a
// line or another instance: bounding-box rejection first, then the sprite's masks when asked for.
#include <algorithm>
#include <cmath>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Code/Code_Function.h"
#include "Files/Base/ProfileSection.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// The nearest integer, halves to even.
// To the nearest, halves to even; NaN gives 0 and values past the int range its ends.
int32_t Nint(float value)
{
    return Real_NearestClamped(value);
}

// The sprite whose masks stand for the instance: its mask when set, else its sprite.
const CSprite* MaskSprite(const CInstance* inst)
{
    return Sprite_Get(inst->i_maskindex >= 0 ? inst->i_maskindex : inst->i_spriteindex);
}

bool HasFrames(const CSprite* sprite)
{
    return sprite != nullptr && sprite->GetNumFrames() > 0;
}

int Frame(const CInstance* inst)
{
    return static_cast<int>(inst->i_imageindex);
}

// A skeleton state supplies the box of its posed bounding polygons when it has any; the state, or null.
CSkeletonInstance* SkeletonBox(CInstance* inst)
{
    CSkeletonInstance* skeleton = inst->GetSkeletonInstance();
    if (skeleton != nullptr && skeleton->GetBoundingBox(inst->i_bbox, Frame(inst), inst->i_x, inst->i_y,
                                                       inst->i_imagescalex, inst->i_imagescaley, inst->i_imageangle)) {
        inst->i_bboxdirty = false;
        inst->i_precise = true;
    }
    return skeleton;
}

// The shared start of the shape tests: the box, recomputed when dirty, must reach the shape's extent.
bool BoxReaches(CInstance* inst, float minX, float minY, float maxX, float maxY)
{
    SkeletonBox(inst);
    const int32_t* box = inst->GetBBox();
    const float right = static_cast<float>(box[2] + 1), bottom = static_cast<float>(box[3] + 1);
    if (minX >= right || maxX < static_cast<float>(box[0])) return false;
    if (minY >= bottom || maxY < static_cast<float>(box[1])) return false;
    return !inst->i_marked;
}

}  // namespace

bool CInstance::CollisionPoint(float x, float y, bool precise)
{
    if (!BoxReaches(this, x, y, x, y)) return false;
    const CSprite* sprite = MaskSprite(this);
    if (!HasFrames(sprite)) return false;
    if (!precise || !sprite->GetPrecise()) return true;
    if (i_skeleton != nullptr)
        return i_skeleton->CollidePoint(Frame(this), i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, x, y);
    return sprite->PointCollision(Frame(this), i_bbox, Nint(i_x), Nint(i_y), i_imagescalex, i_imagescaley,
                                  i_imageangle, Nint(x), Nint(y));
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise)
{
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (!BoxReaches(this, minX, minY, maxX, maxY)) return false;
    if (!precise || !i_precise) return true;
    const CSprite* sprite = MaskSprite(this);
    if (!HasFrames(sprite)) return false;
    if (i_skeleton != nullptr)
        return i_skeleton->CollideRectangle(Frame(this), i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, x1, y1,
                                            x2, y2);
    const int32_t rect[4] = {Nint(minX), Nint(minY), Nint(maxX), Nint(maxY)};
    return sprite->RectangleCollision(Frame(this), i_bbox, Nint(i_x), Nint(i_y), i_imagescalex, i_imagescaley,
                                      i_imageangle, rect);
}

bool Collision_PointInEllipse(const int32_t rect[4], int x, int y)
{
    // Wide sums and differences: the edges of a far-out ellipse sit at the ends of the int range.
    const int64_t cx = (int64_t(rect[0]) + rect[2]) / 2, cy = (int64_t(rect[1]) + rect[3]) / 2;
    const int64_t rx = (int64_t(rect[2]) - rect[0]) / 2, ry = (int64_t(rect[3]) - rect[1]) / 2;
    if (rx == 0 || ry == 0) return false;
    const double u = static_cast<double>(x - cx) / static_cast<double>(rx);
    const double v = static_cast<double>(y - cy) / static_cast<double>(ry);
    return u * u + v * v <= 1.0;
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise)
{
    if (Nint(x1) == Nint(x2) || Nint(y1) == Nint(y2)) return CollisionRectangle(x1, y1, x2, y2, precise);
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (!BoxReaches(this, minX, minY, maxX, maxY)) return false;
    const int32_t e[4] = {Nint(minX), Nint(minY), Nint(maxX), Nint(maxY)};
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    const int32_t l = i_bbox[0], t = i_bbox[1], r = i_bbox[2], b = i_bbox[3];
    const bool outsideColumns = cx < static_cast<float>(l) || cx > static_cast<float>(r);
    const bool outsideRows = cy < static_cast<float>(t) || cy > static_cast<float>(b);
    // Beside a corner of the box the ellipse reaches the box only when it holds one of the corners.
    if (outsideColumns && outsideRows && !Collision_PointInEllipse(e, l, t) && !Collision_PointInEllipse(e, l, b) &&
        !Collision_PointInEllipse(e, r, t) && !Collision_PointInEllipse(e, r, b))
        return false;
    if (!precise || !i_precise) return true;
    if (i_skeleton != nullptr)
        return i_skeleton->CollideEllipse(Frame(this), float(Nint(i_x)), float(Nint(i_y)), i_imagescalex,
                                          i_imagescaley, i_imageangle, e);
    const CSprite* sprite = MaskSprite(this);
    if (!HasFrames(sprite)) return false;
    return sprite->EllipseCollision(Frame(this), i_bbox, Nint(i_x), Nint(i_y), i_imagescalex, i_imagescaley,
                                    i_imageangle, e);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise)
{
    if (!BoxReaches(this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) return false;
    float xa = x1, ya = y1, xb = x2, yb = y2;
    if (xb < xa) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    // Clip to the box's columns; a vertical line already lies inside them, so nothing divides by zero.
    const float left = static_cast<float>(i_bbox[0]), right1 = static_cast<float>(i_bbox[2] + 1);
    if (xa < left) {
        ya += (left - xa) * (yb - ya) / (xb - xa);
        xa = left;
    }
    if (xb > right1) {
        yb += (right1 - xb) * (yb - ya) / (xb - xa);
        xb = right1;
    }
    const float top = static_cast<float>(i_bbox[1]), bottom1 = static_cast<float>(i_bbox[3] + 1);
    if (ya < top && yb < top) return false;
    if (ya >= bottom1 && yb >= bottom1) return false;
    if (!precise || !i_precise) return true;
    const CSprite* sprite = MaskSprite(this);
    if (!HasFrames(sprite)) return false;
    if (i_skeleton != nullptr)
        return i_skeleton->CollideLine(Frame(this), i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, xa, ya, xb,
                                       yb);
    return sprite->LineCollision(Frame(this), i_bbox, Nint(i_x), Nint(i_y), i_imagescalex, i_imagescaley,
                                 i_imageangle, Nint(xa), Nint(ya), Nint(xb), Nint(yb));
}

// a has a skeleton state: its posed polygons against b's mask or b's own polygons.
bool Collision_Skeleton(CInstance* a, CInstance* b, bool precise)
{
    CSkeletonInstance* sa = SkeletonBox(a);
    CSkeletonInstance* sb = SkeletonBox(b);
    const int32_t* p = a->GetBBox();
    const int32_t* q = b->GetBBox();
    if (!(q[0] < p[2] + 1 && q[2] + 1 > p[0] && q[1] < p[3] + 1 && q[3] + 1 > p[1])) return false;
    const CSprite* mb = MaskSprite(b);
    if (!HasFrames(mb)) return false;
    if (!precise) return true;
    const CSprite* own = Sprite_Get(a->i_spriteindex);
    if ((own == nullptr || !own->GetPrecise()) && !mb->GetPrecise()) return true;
    if (sb == nullptr)
        return sa->CollideSprite(Frame(a), a->i_x, a->i_y, a->i_imagescalex, a->i_imagescaley, a->i_imageangle, mb, q,
                                 Frame(b), b->i_x, b->i_y, b->i_imagescalex, b->i_imagescaley, b->i_imageangle);
    return sa->CollideSkeleton(Frame(a), a->i_x, a->i_y, a->i_imagescalex, a->i_imagescaley, a->i_imageangle, sb,
                               Frame(b), b->i_x, b->i_y, b->i_imagescalex, b->i_imagescaley, b->i_imageangle);
}

bool Collision_Instance(CInstance* a, CInstance* b, bool precise)
{
    ProfileScope scope(PROFILE_SECTION_COLLISION_INSTANCE);
    if (a == b || a->i_marked || b->i_marked) return false;
    if (a->GetSkeletonInstance() != nullptr) return Collision_Skeleton(a, b, precise);
    if (b->GetSkeletonInstance() != nullptr) return Collision_Skeleton(b, a, precise);
    const int32_t* q = b->GetBBox();
    const int32_t* p = a->GetBBox();
    if (q[0] >= p[2] + 1 || q[2] + 1 <= p[0] || q[1] >= p[3] + 1 || q[3] + 1 <= p[1]) return false;
    const CSprite* sa = MaskSprite(a);
    const CSprite* sb = MaskSprite(b);
    if (!HasFrames(sa) || !HasFrames(sb)) return false;
    if (!precise || (!sa->GetPrecise() && !sb->GetPrecise())) return true;
    return PreciseCollision(sa, Frame(a), p, Nint(a->i_x), Nint(a->i_y), a->i_imagescalex, a->i_imagescaley,
                            a->i_imageangle, sb, Frame(b), q, Nint(b->i_x), Nint(b->i_y), b->i_imagescalex,
                            b->i_imagescaley, b->i_imageangle);
}
