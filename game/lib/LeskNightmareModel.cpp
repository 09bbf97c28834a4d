// LeskNightmareModel: thirteen blocks standing on z = 0: four upright legs, the body, neck and head over the
// body's -y end, a shell that leaves only the face showing, three mane blocks and a two-piece tail.
#include "LeskNightmareModel.h"

#include "PonyRows.h"

namespace Game {

namespace {

// The modelling tool's paths of the three source images (carried in column 4, read by nothing).
constexpr const char* BODY = "models\\nightmare_lesk\\body.png";
constexpr const char* FACE = "models\\nightmare_lesk\\face.png";
constexpr const char* HAIR = "models\\nightmare_lesk\\hair.png";

constexpr double BODY_TEX = 92, FACE_TEX = 97, HAIR_TEX = 95;

// The nightmare figure with three blocks of mane and two of tail.
constexpr auto ROWS = JoinedRows(PonyFigureRows(BODY, FACE, BODY_TEX, FACE_TEX), PonyManeRows(HAIR, HAIR_TEX));

}  // namespace

const ShapeModelData LESK_NIGHTMARE_MODEL{ROWS, {}};

}  // namespace Game
