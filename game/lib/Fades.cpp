// Fades: alpha steps, the flat picture and the return to the player's view.
#include "Fades.h"

namespace Game {

namespace {
constexpr double SCREEN_WIDTH = 480;
constexpr double SCREEN_HEIGHT = 272;
constexpr int RAISED_EYE_ROOM = ROOM_Barrok_House;
constexpr double RAISED_EYE = 25;
}  // namespace

// The alpha is read back after the write, so the callers test the value actually stored, rounding
// included.
double MoveAlpha(CInstance* self, double delta)
{
    SetVar(self, VAR_image_alpha, Var(self, VAR_image_alpha) + delta);
    return Var(self, VAR_image_alpha);
}

// Sixty steps of FADE_STEP add up to about 1, but rounding can leave the stored sum slightly
// short. The epsilon lets such a sum count as full.
bool AlphaFull(double alpha)
{
    return alpha - 1 >= -g_MathEpsilon;
}

bool AlphaGone(double alpha)
{
    return alpha <= g_MathEpsilon;
}

void FadeInStep(CInstance* self)
{
    if (AlphaGone(MoveAlpha(self, -FADE_STEP))) Instance_Destroy(self);
}

void FadeOutStep(CInstance* self, bool nextRoom)
{
    if (!AlphaFull(MoveAlpha(self, FADE_STEP))) return;
    if (nextRoom) {
        Room_GotoNext();
    } else {
        Instance_Destroy(self);
    }
}

// The sprite is drawn at 0, 0 with scale 1, so it covers the screen only if its image is that
// large.
void DrawFlatPicture(CInstance* self, CInstance* other)
{
    Call(self, other, BI_d3d_set_projection_ortho, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0});
    Draw_SpriteExt(self, static_cast<int>(Var(self, VAR_sprite_index)), 0, 0, 0, 1, 1, 0, c_white,
                   static_cast<float>(Var(self, VAR_image_alpha)));
}

// Each player instance sets the projection in turn, so with several of them the last one's view
// and heading remain.
void RestorePlayerView(CInstance* self, CInstance* other, double eyeRaise)
{
    if (!Instance_Exists(self, other, OBJ_Player_Parent)) return;
    With(self, other, OBJ_Player_Parent, [eyeRaise](CInstance* viewer, CInstance* fade) {
        ViewpointProjection(viewer, fade, eyeRaise);
        SetGlobal(GLOBAL_cameradirection, Var(viewer, VAR_direction) - 90);
    });
}

void DrawFade(CInstance* self, CInstance* other)
{
    DrawFlatPicture(self, other);
    bool raised = Equal(Var(self, VAR_room), RAISED_EYE_ROOM);
    RestorePlayerView(self, other, raised ? RAISED_EYE : 0);
}

}  // namespace Game
