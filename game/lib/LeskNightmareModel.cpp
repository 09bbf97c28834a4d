// LeskNightmareModel: thirteen blocks standing on z = 0: four upright legs, the body, neck and head over the
// body's -y end, a shell that leaves only the face showing, three mane blocks and a two-piece tail.
#include "LeskNightmareModel.h"

#include "PonyRows.h"

namespace Game {

namespace {

// The modelling tool's paths of the three source images (carried in column 4, read by nothing).
constexpr const char* Body = "models\\nightmare_lesk\\body.png";
constexpr const char* Face = "models\\nightmare_lesk\\face.png";
constexpr const char* Hair = "models\\nightmare_lesk\\hair.png";

constexpr double BodyTex = 92, FaceTex = 97, HairTex = 95;

// The nightmare figure with three blocks of mane and two of tail.
constexpr auto Rows = JoinedRows(PonyFigureRows(Body, Face, BodyTex, FaceTex), PonyManeRows(Hair, HairTex));

}  // namespace

const ShapeModelData LeskNightmareModel{Rows, {}};

}  // namespace Game
