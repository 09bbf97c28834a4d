// Instance_Motion: an instance's motion (speed and direction kept in step with hspeed and vspeed),
// friction and gravity, and following a path.
#include <cmath>

#include "Files/Path/Path_Class.h"
#include "Files/Base/MathConstants.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Instance_Class.h"

namespace {


float Radians(float degrees)
{
    return degrees * PI_SINGLE / 180.0f;
}

// A value within 0.0001 of the nearest integer becomes that integer, so that motion in the main
// directions stays exact.
float Snap(float value)
{
    // Cosine and sine of the main directions come out slightly off zero: speed 4 at 90 degrees
    // gives an hspeed of about -0.0000002, which becomes 0 here, so tests such as hspeed != 0
    // work.
    float nearest = std::nearbyint(value);
    return std::fabs(value - nearest) < 0.0001f ? nearest : value;
}

// The path an instance follows, or null when it follows none that can be walked.
CPath* FollowedPath(const CInstance* inst)
{
    // A negative index means no path. A path of zero length also counts as none, because StepPath
    // divides by the length.
    if (inst->i_pathindex < 0) return nullptr;
    CPath* path = Path_Get(inst->i_pathindex);
    return path != nullptr && path->GetLength() > 0.0f ? path : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The two forms of motion
// ---------------------------------------------------------------------------------------------------

void CInstance::UpdateHVSpeed()
{
    // Vertical speed grows downward while directions turn counter-clockwise, hence the minus on
    // the sine: speed 4 at direction 90 gives hspeed 0 and vspeed -4. The fields are written
    // directly, since the component setters would derive direction and speed again.
    float a = Radians(i_direction);
    i_hspeed = Snap(i_speed * std::cos(a));
    i_vspeed = Snap(-i_speed * std::sin(a));
    i_bboxdirty = true;
}

// The reverse of UpdateHVSpeed. The speed comes out of a square root and so is not negative: a
// speed of -3 at direction 0 returns from its components as 3 at direction 180.
void CInstance::UpdateDirectionSpeed()
{
    float direction;
    if (i_hspeed != 0.0f) {
        // atan2 gives -180 to 180 with y downward, so the sign is turned round: hspeed 3 and
        // vspeed -3 give d = -45 and direction 45, while vspeed 3 gives d = 45 and direction 315.
        float d = 180.0f * std::atan2(i_vspeed, i_hspeed) / PI_SINGLE;
        direction = d <= 0.0f ? -d : 360.0f - d;
    } else if (i_vspeed > 0.0f) {
        direction = 270.0f;
    } else if (i_vspeed < 0.0f) {
        direction = 90.0f;
    } else {
        direction = 0.0f;
    }
    // Snapping can produce exactly 360, which the remainder turns into 0.
    i_direction = static_cast<float>(std::fmod(static_cast<double>(Snap(direction)), 360.0));
    i_speed = Snap(std::sqrt(i_hspeed * i_hspeed + i_vspeed * i_vspeed));
    i_bboxdirty = true;
}

void CInstance::SetDirection(float degrees)
{
    // An infinite value would never leave the loops, because adding or subtracting 360 does not
    // change it.
    if (std::isfinite(degrees)) {
        // Large values are brought near the range first, so that the loops below stay short.
        if (std::fabs(degrees) > 720.0f) degrees = static_cast<float>(std::fmod(static_cast<double>(degrees), 360.0));
        while (degrees < 0.0f) degrees += 360.0f;
        while (degrees > 360.0f) degrees -= 360.0f;
    }
    // The loops let exactly 360 through; the remainder makes it 0.
    i_direction = static_cast<float>(std::fmod(static_cast<double>(degrees), 360.0));
    UpdateHVSpeed();
}

void CInstance::SetSpeed(float speed)
{
    // An unchanged speed leaves the components untouched. Setting speed 0 clears both components
    // but keeps i_direction, which StepPath relies on.
    if (speed == i_speed) return;
    i_speed = speed;
    UpdateHVSpeed();
}

void CInstance::SetHSpeed(float hspeed)
{
    // Without this return, setting 0 on an instance at rest would reset its direction to 0.
    if (hspeed == i_hspeed) return;
    i_hspeed = hspeed;
    UpdateDirectionSpeed();
}

void CInstance::SetVSpeed(float vspeed)
{
    if (vspeed == i_vspeed) return;
    i_vspeed = vspeed;
    UpdateDirectionSpeed();
}

// Adds a motion vector to the current one. Both components change before direction and speed are
// derived once from the sum.
void CInstance::MotionAdd(float direction, float speed)
{
    float a = Radians(direction);
    i_hspeed += speed * std::cos(a);
    i_vspeed -= speed * std::sin(a);
    UpdateDirectionSpeed();
}

void CInstance::ApplyFrictionGravity()
{
    if (i_friction != 0.0f) {
        // Friction pulls the speed toward zero from either side. With friction 0.5, speed 2
        // becomes 1.5 and -2 becomes -1.5, while 0.3 would become -0.2, a change of sign, and so
        // stops at 0. A speed of 0 stays 0.
        float n = i_speed > 0.0f ? i_speed - i_friction : i_speed + i_friction;
        if ((i_speed > 0.0f && n < 0.0f) || (i_speed < 0.0f && n > 0.0f)) {
            SetSpeed(0.0f);
        } else if (i_speed != 0.0f) {
            SetSpeed(n);
        }
    }
    if (i_gravity != 0.0f) MotionAdd(i_gravitydir, i_gravity);
}

// ---------------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------------

void CInstance::SetPathPosition(float position)
{
    i_pathposition = position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
}

void CInstance::SetPathPositionPrevious(float position)
{
    i_pathpositionprevious = position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
}

void CInstance::StartPath(int path, float speed, float scale, float orientation, bool relative, int endAction)
{
    // The index is stored first because FollowedPath reads it from the instance; it goes back to
    // -1 when the path cannot be walked.
    i_pathindex = path;
    if (path < 0) return;
    CPath* data = FollowedPath(this);
    if (data == nullptr) {
        i_pathindex = -1;
        return;
    }
    i_pathspeed = speed;
    // A negative path speed walks backward, so it starts at the far end.
    i_pathposition = speed >= 0.0f ? 0.0f : 1.0f;
    i_pathpositionprevious = i_pathposition;
    i_pathscale = scale;
    if (scale < 0.0f) {
        i_pathindex = -1;
        return;
    }
    i_pathorientation = orientation;
    i_pathend = endAction;
    if (relative) {
        i_pathxstart = i_x;
        i_pathystart = i_y;
    } else {
        float t = speed >= 0.0f ? 0.0f : 1.0f;
        SetPosition(data->XPosition(t), data->YPosition(t));
        // The start fields hold the place of path position 0 even when walking backward, because
        // StepPath measures its offsets from that point.
        i_pathxstart = data->XPosition(0.0f);
        i_pathystart = data->YPosition(0.0f);
    }
}

bool CInstance::StepPath()
{
    CPath* path = FollowedPath(this);
    if (path == nullptr) return false;
    const float length = path->GetLength();
    const float o = Radians(i_pathorientation);
    const float c = std::cos(o), s = std::sin(o);

    // The path's speed is a percentage, and dividing by the scale keeps the distance covered in
    // the room the same. Path speed 4 at 100 percent, scale 2 and length 200 advances 4 * 0.5 /
    // 200 = 0.01, which is 2 units of path or 4 in the room.
    float factor = path->SpeedPosition(i_pathposition) / (100.0f * i_pathscale);
    i_pathposition += i_pathspeed * factor / length;

    bool ended = false;
    if (i_pathposition >= 1.0f || i_pathposition <= 0.0f) {
        ended = i_pathspeed != 0.0f;
        switch (i_pathend) {
        case 0:
            if (i_pathspeed != 0.0f) {
                i_pathposition = 1.0f;
                i_pathindex = -1;
            }
            break;
        case 1:
            // Wraps round with the overshoot kept: 1.03 becomes 0.03 and -0.02 becomes 0.98.
            i_pathposition += i_pathposition < 0.0f ? 1.0f : -1.0f;
            break;
        // Goes on from where the path ended, by moving the start by the scaled and turned offset
        // between the path's first and last points.
        case 2: {
            float dx = path->XPosition(1.0f) - path->XPosition(0.0f);
            float dy = path->YPosition(1.0f) - path->YPosition(0.0f);
            float ex = i_pathscale * (dx * c + dy * s);
            float ey = i_pathscale * (dy * c - dx * s);
            if (i_pathposition < 0.0f) {
                i_pathxstart -= ex;
                i_pathystart -= ey;
                i_pathposition += 1.0f;
            } else {
                i_pathxstart += ex;
                i_pathystart += ey;
                i_pathposition -= 1.0f;
            }
            break;
        }
        case 3:
            // Turns back with the overshoot reflected: 1.03 becomes 0.97 with a negative path
            // speed, -0.02 becomes 0.02 with a positive one.
            if (i_pathposition < 0.0f) {
                i_pathposition = -i_pathposition;
                i_pathspeed = std::fabs(i_pathspeed);
            } else {
                i_pathposition = 2.0f - i_pathposition;
                i_pathspeed = -std::fabs(i_pathspeed);
            }
            break;
        default:
            i_pathposition = 1.0f;
            i_pathindex = -1;
            break;
        }
    }

    float px, py, speed;
    // The local pointer still serves here after i_pathindex was set to -1, so the last step also
    // places the instance.
    path->Position(i_pathposition, &px, &py, &speed);
    float dx = px - path->XPosition(0.0f);
    float dy = py - path->YPosition(0.0f);
    float tx = i_pathxstart + i_pathscale * (dx * c + dy * s);
    float ty = i_pathystart + i_pathscale * (dy * c - dx * s);
    // The offset to the new point is set as speed only to derive the direction of travel.
    // SetSpeed(0) then clears the components but keeps that direction, so the move is not made a
    // second time as ordinary motion.
    SetHSpeed(tx - i_x);
    SetVSpeed(ty - i_y);
    SetSpeed(0.0f);
    SetPosition(tx, ty);
    return ended;
}
