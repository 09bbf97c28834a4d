// BarrokModel: thirteen blocks standing on z = 0, head towards -y, with large blocks of mane around the
// head and a two-piece tail.
#include "BarrokModel.h"

#include "PonyRows.h"

namespace Game {

namespace {

// The modelling tool's paths of the three source images (carried in column 4, read by nothing).
constexpr const char* FACE = "models/barrok/face.png";
constexpr const char* MANE = "models/barrok/mane.png";
constexpr const char* COAT = "models/barrok/coat.png";

// Background indices of the three images.
constexpr double FACE_TEX = 107, MANE_TEX = 108, COAT_TEX = 109;

// The long-headed figure and its mane, the second tail block 5 high from 3.35.
constexpr auto ROWS = [] {
    auto rows = JoinedRows(LongHeadFigureRows(COAT, FACE, COAT_TEX, FACE_TEX), LongManeRows(MANE, MANE_TEX, 2));
    rows[12].zoffset = 3.35, rows[12].zsize = 5;  // tail 2
    return rows;
}();

}  // namespace

const ShapeModelData BARROK_MODEL{ROWS, {}};

}  // namespace Game
