// Ach_Popup: the three events that the nine trophy pop-ups share. A pop-up posts its trophy when a
// player is logged in, slides up from the bottom edge of the 480 x 272 overlay for 32 steps, rests, slides
// back down and removes itself at step 187. Its Draw puts the game's 3-D view back afterwards.
#pragma once

#include "GameSupport.h"

namespace Ach {

void Create(CInstance* self, CInstance* other, const char* trophyId);
void Step(CInstance* self, CInstance* other);
void Draw(CInstance* self, CInstance* other);

}  // namespace Ach
