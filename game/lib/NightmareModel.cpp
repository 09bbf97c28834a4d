// NightmareModel: the nightmare figure's rows, its writer and its renderer.
#include "NightmareModel.h"

#include <array>

#include "PonyRows.h"
#include "StorySupport.h"

namespace Game {

namespace {

// The modelling tool's paths of the two source images (carried in column 4, read by nothing).
constexpr const char* BODY = "models\\nightmare\\body.png";
constexpr const char* FACE = "models\\nightmare\\face.png";

constexpr double RESTING_TURN = 0.2;


}  // namespace

void NightmareModel_Write(CInstance* self, double body, double head)
{
    const std::array<ShapeRow, 8> rows = PonyFigureRows(BODY, FACE, body, head);
    ShapeModel_Write(self, {rows, {}});
}

void NightmareModel_Draw(CInstance* self, CInstance* other, double heading)
{
    ShapeModelRenderer(self, other, heading, NIGHTMARE_STYLE);
}

void RestingNightmare_Step(CInstance* self)
{
    ShapeModel_Animate(self);
    SetVar(self, VAR_direction, Var(self, VAR_direction) + RESTING_TURN);
}

double NightmareHeadingToPlayer(CInstance* self)
{
    CInstance* player = First(OBJ_obj_player);
    if (player == nullptr) player = self;
    float direction = static_cast<float>(DirectionTo(self, Var(player, VAR_x), Var(player, VAR_y)));
    return static_cast<double>(direction - 90.0f);
}

}  // namespace Game
