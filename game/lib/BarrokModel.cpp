// BarrokModel: thirteen blocks standing on z = 0, head towards -y, with large blocks of mane around the
// head and a two-piece tail.
#include "BarrokModel.h"

#include "PonyRows.h"

namespace Game {

namespace {

// The modelling tool's paths of the three source images (carried in column 4, read by nothing).
constexpr const char* Face = "models/barrok/face.png";
constexpr const char* Mane = "models/barrok/mane.png";
constexpr const char* Coat = "models/barrok/coat.png";

// Background indices of the three images.
constexpr double FaceTex = 107, ManeTex = 108, CoatTex = 109;

// The long-headed figure and its mane, the second tail block 5 high from 3.35.
constexpr auto Rows = [] {
    auto rows = JoinedRows(LongHeadFigureRows(Coat, Face, CoatTex, FaceTex), LongManeRows(Mane, ManeTex, 2));
    rows[12].zoffset = 3.35, rows[12].zsize = 5;  // tail 2
    return rows;
}();

}  // namespace

const ShapeModelData BarrokModel{Rows, {}};

}  // namespace Game
