// GuideMarker: what each of the guide's direction markers does when the leading guide reaches it: gives
// her its step and her facing, and goes.
#pragma once

#include "GameSupport.h"

namespace Game {

inline void SteerGuide(CInstance* marker, CInstance* guide, double xmove, double ymove, double moddir)
{
    SetSlot(guide, SLOT_xmove, xmove);
    SetSlot(guide, SLOT_ymove, ymove);
    SetSlot(guide, SLOT_moddir, moddir);
    Instance_Destroy(marker);
}

}  // namespace Game
