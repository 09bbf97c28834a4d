// Pictures: procedural drawing of the game's textures. See Pictures.h.
//
// Textures that the 3-D rooms repeat across a face (grass, wood, stone, ...) tile: their noise and the
// shapes scattered over them wrap around the edges.
#include "Pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace Pictures {

// ---------------------------------------------------------------------------------------------------
// Image
// ---------------------------------------------------------------------------------------------------

void Image::Set(int x, int y, uint32_t rgb, uint8_t alpha)
{
    // Texels outside the picture are dropped silently, so the drawing code can run over an edge
    // without clipping first. The size_t casts come before the multiplication so that the offset
    // of a large picture is not worked out in int.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    // Each texel is four bytes in the order red, green, blue, alpha, while the packed colour holds
    // red in bits 16 to 23. Set replaces what was there, alpha included; Blend is the one that
    // mixes.
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
    p[3] = alpha;
}

// Unlike Set and Blend this has no bounds test, so the caller must keep x and y inside the
// picture. The alpha byte is left out of the result.
uint32_t Image::Get(int x, int y) const
{
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Lays a colour over the texel with opacity a, using the "over" rule on colours that are not
// premultiplied by their alpha. Both the colour and the alpha of the texel change.
void Image::Blend(int x, int y, uint32_t rgb, double a)
{
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0) return;
    // Opacity above 1 is cut to 1, since otherwise the factor 1 - a would turn negative and
    // subtract the colour underneath.
    a = std::min(a, 1.0);
    uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    double under = p[3] / 255.0;
    // The new alpha is the top layer plus whatever of the lower one shows through. Over an opaque
    // texel it stays 1; at a = 0.5 over a clear texel it is 0.5, stored as 128.
    double out = a + under * (1 - a);
    for (int c = 0; c < 3; c++) {
        double top = double((rgb >> (16 - 8 * c)) & 0xFF);
        // The weighted sum is divided by the new alpha because the stored colour is not
        // premultiplied. Over a clear texel under is 0, so the result is exactly top: a soft edge
        // on an empty picture keeps its full colour and does not darken.
        double value = out > 0 ? (top * a + p[c] * under * (1 - a)) / out : top;
        p[c] = uint8_t(std::lround(std::clamp(value, 0.0, 255.0)));
    }
    p[3] = uint8_t(std::lround(out * 255));
}

// The rectangle is half open: column x1 and row y1 are not painted, so (0, 0, width, height)
// covers the picture exactly. An empty or reversed range paints nothing.
void Image::Fill(int x0, int y0, int x1, int y1, uint32_t rgb)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) Set(x, y, rgb);
}

namespace {

// ---------------------------------------------------------------------------------------------------
// Colours, noise and shapes
// ---------------------------------------------------------------------------------------------------

uint32_t Colour(const Manifest::Resource& res, const char* key, uint32_t fallback)
{
    // Reads a colour field of the resource. Base 0 lets the prefix choose the notation: "0xFF8040"
    // is hexadecimal, plain digits are decimal and a leading 0 means octal. Text that does not
    // begin with a number, such as "FF8040", comes out as 0, which is black; the fallback is for
    // an empty field.
    std::string text = res.Field(key);
    if (text.empty()) return fallback;
    return uint32_t(std::strtoul(text.c_str(), nullptr, 0)) & 0xFFFFFF;
}

// The colour scaled by factor (0 black, 1 itself, above 1 towards white).
uint32_t Shade(uint32_t rgb, double factor)
{
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        double c = double((rgb >> shift) & 0xFF);
        // Up to 1 the channel is multiplied, above 1 it moves the excess part of the way to 255. A
        // channel of 100 gives 50 at factor 0.5 and 178 at 1.5; from 2 upwards it is white.
        // Negative factors count as 0, so callers may add up their terms without limiting the sum.
        c = factor <= 1 ? c * std::max(factor, 0.0) : c + (255 - c) * std::min(1.0, factor - 1);
        out |= uint32_t(std::lround(std::clamp(c, 0.0, 255.0))) << shift;
    }
    return out;
}

// Blends two colours channel by channel: t = 0 gives a, t = 1 gives b. Clamping t lets callers
// pass a distance or ratio that overshoots, and keeps each channel within 0 to 255 without another
// check.
uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        double c = double((a >> shift) & 0xFF) * (1 - t) + double((b >> shift) & 0xFF) * t;
        out |= uint32_t(std::lround(c)) << shift;
    }
    return out;
}

// A value in [0, 1) from integer coordinates and a seed.
double Hash(int x, int y, uint32_t seed)
{
    // The arithmetic is unsigned so that overflow wraps in a defined way and negative coordinates
    // are allowed. Nothing but the arguments goes in, so the same resource gives the same picture
    // on each run. Callers use one coordinate as an item number and the other as a channel, to
    // draw several unrelated values for one item.
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Dropping the low 8 bits leaves 24, and dividing by 2 to the 24th keeps the result strictly
    // below 1. Callers rely on that when they multiply by a count and truncate to get an index.
    return double(h >> 8) / double(1u << 24);
}

// Brings v into 0 to n - 1 for negative v too. C++ keeps the sign in %, so -1 % 8 is -1; adding 8
// and taking the remainder again gives 7. n must be positive.
int Wrap(int v, int n)
{
    return ((v % n) + n) % n;
}

// Smooth value noise in [0, 1] over a lattice of cells x cells that wraps, at texel (x, y) of a w x h image.
double Noise(double x, double y, int w, int h, int cells, uint32_t seed)
{
    double fx = x / w * cells, fy = y / h * cells;
    // Floor is used, not a plain cast, because a cast rounds towards zero: for negative
    // coordinates, which Smoke can pass, the fraction below would be negative and the noise would
    // show a break at 0.
    int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    // Easing the fraction with 3t^2 - 2t^3 makes the slope zero at the lattice points, so no
    // creases show along the cell borders. With w = 64 and 4 cells, x = 8 gives fx = 0.5, which
    // stays 0.5 after easing.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // Wrapping the lattice indices is what makes the noise tile: the corner at index cells is the
    // same value as the one at index 0. This needs a whole, positive number of cells.
    auto at = [&](int cx, int cy) { return Hash(Wrap(cx, cells), Wrap(cy, cells), seed); };
    double a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    double b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

// Noise of a few octaves, in [0, 1].
double Fbm(double x, double y, int w, int h, int cells, uint32_t seed, int octaves = 3)
{
    double sum = 0, weight = 0, amp = 1;
    for (int o = 0; o < octaves; o++) {
        // Each octave doubles the cells and halves the strength. The cell count stays whole, so
        // the sum tiles as each octave does, and the shifted seed stops the octaves from repeating
        // one pattern at different sizes.
        sum += amp * Noise(x, y, w, h, cells << o, seed + uint32_t(o) * 101u);
        weight += amp;
        amp *= 0.5;
    }
    // Dividing by the total weight, 1 + 0.5 + 0.25 = 1.75 for three octaves, keeps the result in
    // [0, 1] whatever the number of octaves. octaves must be at least 1.
    return sum / weight;
}

// The part of texel (x, y) inside a shape, from 4 x 4 samples.
double Coverage(int x, int y, const std::function<bool(double, double)>& inside)
{
    // Samples lie at 1/8, 3/8, 5/8 and 7/8 of the texel in each direction. A vertical edge through
    // the middle has 8 of 16 inside and gives 0.5, which Shape turns into a soft edge. The test
    // runs 16 times for each texel, so keep it cheap.
    int n = 0;
    for (int sy = 0; sy < 4; sy++)
        for (int sx = 0; sx < 4; sx++)
            if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) n++;
    return n / 16.0;
}

// Draws a shape given by its inside test within the box (x0, y0)-(x1, y1); wrap repeats it across the edges.
void Shape(Image& img, double x0, double y0, double x1, double y1, uint32_t rgb, double alpha,
           const std::function<bool(double, double)>& inside, bool wrap = false)
{
    // The box merely limits the search and does not shape the result, but it has to enclose the
    // whole figure: any part outside it is cut off. Rounding outwards takes in texels the box
    // touches partly.
    for (int y = int(std::floor(y0)); y <= int(std::ceil(y1)); y++) {
        for (int x = int(std::floor(x0)); x <= int(std::ceil(x1)); x++) {
            int tx = x, ty = y;
            if (wrap) {
                tx = Wrap(x, img.width);
                ty = Wrap(y, img.height);
            }
            // Coverage gets the unwrapped position, because the inside test works in the shape's
            // own coordinates; only the texel painted is wrapped. A shape centred at x = 63 of a
            // 64 wide picture therefore continues at x = 0. Without wrap, Blend drops what lies
            // outside.
            double c = Coverage(x, y, inside);
            if (c > 0) img.Blend(tx, ty, rgb, c * alpha);
        }
    }
}

// Draws a filled ellipse with radii rx and ry, turned by angle in radians. As y grows downwards, a
// positive angle turns it clockwise on screen. Both radii must be above zero, since the test
// divides by their squares.
void Ellipse(Image& img, double cx, double cy, double rx, double ry, uint32_t rgb, double alpha = 1,
             double angle = 0, bool wrap = false)
{
    double ca = std::cos(angle), sa = std::sin(angle);
    // The box uses the larger radius in both directions, so the ellipse fits at any angle; the
    // extra texel leaves room for the soft rim.
    double r = std::max(rx, ry);
    Shape(img, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, rgb, alpha, [&](double px, double py) {
        double dx = px - cx, dy = py - cy;
        // Turns the sample back by the angle into the ellipse's own axes, where the plain equation
        // applies.
        double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
        return (u * u) / (rx * rx) + (v * v) / (ry * ry) <= 1;
    }, wrap);
}

// Draws a stroke as the set of points within half the width of the segment, which gives round
// ends. Arc depends on those round ends to close the joints between its pieces.
void Line(Image& img, double x0, double y0, double x1, double y1, double width, uint32_t rgb, double alpha = 1,
          bool wrap = false)
{
    double half = width / 2;
    Shape(img, std::min(x0, x1) - width, std::min(y0, y1) - width, std::max(x0, x1) + width,
          std::max(y0, y1) + width, rgb, alpha, [&](double px, double py) {
              double dx = x1 - x0, dy = y1 - y0;
              double len2 = dx * dx + dy * dy;
              // t is the place along the segment nearest to the sample, 0 at the start and 1 at
              // the end. Clamping it makes the ends round instead of extending the line for ever.
              // When both ends coincide the division is skipped and a dot is drawn.
              double t = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0, 1.0) : 0;
              double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
              return ex * ex + ey * ey <= half * half;
          }, wrap);
}

// Fills a rectangle whose corners may lie between texels; the edge texels are then partly covered.
// With x0 = 2.5, column 2 has its samples at 2.625 and 2.875 inside and gets half the opacity.
// Fill is the hard-edged counterpart for whole coordinates.
void Box(Image& img, double x0, double y0, double x1, double y1, uint32_t rgb, double alpha = 1)
{
    Shape(img, x0, y0, x1, y1, rgb, alpha, [&](double px, double py) { return px >= x0 && px < x1 && py >= y0 && py < y1; });
}

// A curve through points as joined lines.
void Arc(Image& img, double cx, double cy, double rx, double ry, double from, double to, double width, uint32_t rgb)
{
    // Ten straight pieces serve for any sweep, so a full turn is a ten-sided figure; at texture
    // size this passes for a curve. Angles are in radians with y downwards: PI / 2 is the bottom,
    // so 0.15 PI to 0.85 PI is a smile and 1.1 PI to 1.9 PI an arch.
    constexpr int STEPS = 10;
    for (int i = 0; i < STEPS; i++) {
        double a = from + (to - from) * i / STEPS, b = from + (to - from) * (i + 1) / STEPS;
        Line(img, cx + rx * std::cos(a), cy + ry * std::sin(a), cx + rx * std::cos(b), cy + ry * std::sin(b), width, rgb);
    }
}

// A five-pointed star.
void Star(Image& img, double cx, double cy, double r, uint32_t rgb)
{
    Shape(img, cx - r, cy - r, cx + r, cy + r, rgb, 1, [&](double px, double py) {
        double dx = px - cx, dy = py - cy;
        double a = std::atan2(dy, dx) + PI / 2;
        // Folds the angle into one fifth of a turn, measured from the middle of that fifth. The
        // added 8 PI, four full turns, keeps the argument of fmod positive, as fmod keeps the sign
        // of its first argument.
        double sector = std::fmod(a + 8 * PI, 2 * PI / 5) - PI / 5;
        // The outline runs from the full r in the middle of a fifth down to 0.45 r at its borders,
        // which makes five points with notches between them. The sample is inside when its
        // distance from the centre is not beyond that.
        double edge = r * (0.45 + 0.55 * (1 - std::fabs(sector) / (PI / 5)));
        return std::sqrt(dx * dx + dy * dy) <= edge;
    });
}

// Derives the seed from the resource's index, so two textures of one recipe and colour still
// differ. The multiplier is odd, so different indices cannot share a seed. Changing a resource's
// index changes how its picture looks.
uint32_t Seed(const Manifest::Resource& res)
{
    return uint32_t(res.index) * 2654435761u + 17u;
}

// ---------------------------------------------------------------------------------------------------
// Surfaces: fur, hair, wood, grass, earth, stone, walls
// ---------------------------------------------------------------------------------------------------

void Fur(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double n = Fbm(x, y, w, h, 4, seed);
            // Dividing y by 3 gives three rows of a column the same value, so the fine grain
            // becomes short upright strokes instead of single specks. The whole factor stays
            // between 0.9 and 1.11, close to the given colour.
            double fine = Hash(x, y / 3, seed + 7);
            img.Set(x, y, Shade(c, 0.9 + 0.16 * n + 0.05 * fine));
        }
}

// Draws wavy upright strands by summing two sine patterns over a sideways-shifted x, then tints
// patches of them with the streak colour. Strands, waves and patches all repeat in whole periods,
// so the picture tiles.
void Hair(Image& img, uint32_t c, uint32_t streak, uint32_t seed)
{
    int w = img.width, h = img.height;
    double phase = Hash(1, 2, seed) * 2 * PI;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Bends the strands sideways. Both waves make a whole number of turns over the height,
            // one and two, so the strands meet again where the bottom row joins the top one.
            double u = x + 3.0 * std::sin(2 * PI * y / h + phase) + 1.5 * std::sin(4 * PI * y / h);
            // The 7 and 13 waves across the width are whole numbers, which hides the seam between
            // left and right; sharing no factor, they give strands of uneven thickness. The sum
            // lies in 0 to 1, so the shade below runs from 0.72 to 1.14.
            double strand = 0.5 + 0.25 * std::sin(2 * PI * u * 7 / w) + 0.25 * std::sin(2 * PI * u * 13 / w + 1.3);
            double band = Noise(u, y, w, h, 4, seed + 3);
            uint32_t base = Shade(c, 0.72 + 0.42 * strand);
            // The streak shows only where the noise passes 0.62. At the noise's upper limit of 1
            // the mix reaches 0.38 * 1.8 = 0.68, so some of the base colour remains.
            img.Set(x, y, Mix(base, streak, std::max(0.0, band - 0.62) * 1.8));
        }
}

// Draws boards side by side, each with its own tone, one butt joint at a random place and nails
// beside it. The code works in a, across the boards, and b, along them, so a single body serves
// both directions. boards must be positive. Door, Crate and Fence start from this picture.
void Planks(Image& img, uint32_t c, int boards, bool vertical, uint32_t seed, bool weathered)
{
    int w = img.width, h = img.height;
    int across = vertical ? w : h, along = vertical ? h : w;
    double size = double(across) / boards;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int a = vertical ? x : y, b = vertical ? y : x;
            int board = int(a / size);
            double inBoard = a - board * size;
            // One joint for each board, at a position hashed from the board number, so that
            // neighbouring boards do not end in line.
            int joint = int(Hash(board, 0, seed) * along);
            double tone = 0.82 + 0.3 * Hash(board, 1, seed) - (weathered ? 0.15 * Fbm(x, y, w, h, 8, seed + 9) : 0);
            // Fine lines run along the board: the sine goes across it and the noise bends it as b
            // changes. Coordinates and sizes are swapped together in the Noise call, so the
            // bending wraps at the right edges for either direction.
            double grain = std::sin((inBoard + 2.5 * Noise(b, a, along, across, 4, seed + board)) * 2.2) * 0.5 + 0.5;
            double shade = tone * (0.88 + 0.14 * grain) + 0.05 * Hash(b / 6, a, seed + 5);
            if (inBoard < 1 || inBoard > size - 1) shade *= 0.45;                 // gap between boards
            // Wrapping the distance from the joint lets a board run on over the edge of the
            // picture, so the joint is the only end it shows when the texture repeats.
            if (Wrap(b - joint, along) < 1) shade *= 0.5;                            // end of a board
            int nail = Wrap(b - joint, along);
            // Nails sit 3 texels after the joint and 4 before it, just beyond a quarter of the
            // board's width from its middle. On a 16 texel board the middle is 8 and the distance
            // must lie between 4 and 5.2, which picks texels 3 and 13: two nails at each end.
            bool nailHere = (nail == 3 || nail == along - 4) && std::fabs(inBoard - size / 2) > size / 4 &&
                            std::fabs(inBoard - size / 2) < size / 4 + 1.2;
            img.Set(x, y, nailHere ? Shade(0x505050, 0.9) : Shade(c, shade));
        }
}

void Bark(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Noise divides by the height it is given. In a picture one texel high h / 2 is 0, so
            // 1 is passed instead.
            double n = Fbm(x * 4.0, y * 0.5, w * 4, h / 2 == 0 ? 1 : h / 2, 4, seed);
            // Taking the absolute value turns 6 waves into 12 ridges with sharp dark furrows where
            // the sine crosses zero. The noise shifts the furrows by up to 4 texels so they are
            // not straight, and the whole number of waves keeps the sides matching.
            double ridge = std::fabs(std::sin((x + 4 * Noise(x, y, w, h, 4, seed + 1)) * 2 * PI * 6 / w));
            img.Set(x, y, Shade(c, 0.55 + 0.35 * ridge + 0.3 * n));
        }
}

// Stacks count horizontal logs over the height and shades each as a round body. count must be
// positive.
void Logs(Image& img, uint32_t c, int count, uint32_t seed)
{
    int w = img.width, h = img.height;
    double size = double(h) / count;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int log = int(y / size);
            double t = (y - log * size) / size;                  // 0 top, 1 bottom of the log
            // Brightest at the middle of the log and zero at its top and bottom, so the factor
            // falls from 1.10 to 0.45 and a dark seam forms between logs. The same seam falls on
            // the picture's edge, so stacked copies join up.
            double round = std::sin(t * PI);
            double grain = 0.5 + 0.5 * std::sin((t * 9 + Noise(x, y, w, h, 8, seed + log)) * PI);
            img.Set(x, y, Shade(c, (0.45 + 0.65 * round) * (0.9 + 0.15 * grain) * (0.9 + 0.2 * Hash(log, 0, seed))));
        }
}

void Grass(Image& img, uint32_t c, uint32_t seed, bool flowers)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double n = Fbm(x, y, w, h, 4, seed);
            img.Set(x, y, Shade(c, 0.72 + 0.45 * n));
        }
    // The number of blades follows the area: a 64 x 64 picture gets 4096 / 14 = 292.
    int blades = w * h / 14;
    for (int i = 0; i < blades; i++) {
        // The second argument of Hash acts as a channel: 1 to 5 for the blades, 6 to 8 for the
        // flowers. A new random property needs a number of its own, or it will move in step with
        // an existing one.
        double x = Hash(i, 1, seed) * w, y = Hash(i, 2, seed) * h;
        double len = 2 + 4 * Hash(i, 3, seed);
        double lean = (Hash(i, 4, seed) - 0.5) * 3;
        double tone = 0.7 + 0.7 * Hash(i, 5, seed);
        // The blade grows upwards, hence y - len, and wraps, so one rooted near the top edge
        // continues at the bottom of the tile.
        Line(img, x, y, x + lean, y - len, 0.9, Shade(c, tone), 0.8, true);
    }
    if (!flowers) return;
    // One flower for each 900 texels: four on a 64 x 64 picture, none on one with less than 900.
    for (int i = 0; i < w * h / 900; i++) {
        double x = Hash(i, 6, seed) * w, y = Hash(i, 7, seed) * h;
        static const uint32_t PETALS[] = {0xFFFFFF, 0xF4E04C, 0xE87CC0, 0xB8A0F0};
        uint32_t petal = PETALS[size_t(Hash(i, 8, seed) * 4) % 4];
        for (int k = 0; k < 5; k++)
            Ellipse(img, x + 1.3 * std::cos(k * 2 * PI / 5), y + 1.3 * std::sin(k * 2 * PI / 5), 1.0, 1.0, petal, 1, 0, true);
        // The yellow middle goes on after the five petals, which overlap at the centre and would
        // cover it.
        Ellipse(img, x, y, 0.8, 0.8, 0xF0C020, 1, 0, true);
    }
}

void Earth(Image& img, uint32_t c, uint32_t seed, double pebbles)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double n = Fbm(x, y, w, h, 4, seed, 4);
            img.Set(x, y, Shade(c, 0.75 + 0.4 * n + 0.08 * Hash(x, y, seed)));
        }
    // The density scales a base of one pebble for 60 texels: 64 x 64 gives 68 at a density of 1
    // and 34 at 0.5. Zero or less leaves bare earth.
    int count = int(w * h / 60 * pebbles);
    for (int i = 0; i < count; i++) {
        double x = Hash(i, 1, seed) * w, y = Hash(i, 2, seed) * h;
        double r = 0.6 + 1.6 * Hash(i, 3, seed);
        // A dark, half-clear ellipse 0.4 texels lower comes first; the pebble then covers most of
        // it and leaves a thin shadow below.
        Ellipse(img, x, y + 0.4, r, r * 0.75, Shade(c, 0.55), 0.6, 0, true);
        Ellipse(img, x, y, r, r * 0.75, Shade(c, 0.85 + 0.6 * Hash(i, 4, seed)), 1, 0, true);
    }
}

// Cobbles: cells around jittered points, the mortar where two cells meet.
void Cobbles(Image& img, uint32_t c, uint32_t mortar, int cells, uint32_t seed)
{
    int w = img.width, h = img.height;
    // The picture is divided into cells x cells boxes with one stone centre in each. cells must be
    // positive.
    double cw = double(w) / cells, ch = double(h) / cells;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int gx = int(x / cw), gy = int(y / ch);
            double best = 1e9, second = 1e9;
            int bestId = 0;
            // The centre of the nearest stone may lie in a neighbouring box, so the surrounding 3
            // x 3 boxes are searched for the two smallest distances.
            for (int oy = -1; oy <= 1; oy++)
                for (int ox = -1; ox <= 1; ox++) {
                    int cx = gx + ox, cy = gy + oy;
                    int wx = Wrap(cx, cells), wy = Wrap(cy, cells);
                    // The jitter is hashed from the wrapped box, while the position is built from
                    // the unwrapped one. A stone across the edge thus has the same offset as its
                    // twin on the other side but is measured where it continues, which makes the
                    // pattern tile.
                    double px = (cx + 0.2 + 0.6 * Hash(wx, wy, seed)) * cw;
                    double py = (cy + 0.2 + 0.6 * Hash(wx, wy, seed + 1)) * ch;
                    double d = std::hypot(x + 0.5 - px, y + 0.5 - py);
                    if (d < best) {
                        // The old best moves down to second before it is overwritten; in the other
                        // order both would hold the same distance and mortar would cover
                        // everything.
                        second = best;
                        best = d;
                        // Numbered from the wrapped box, so the two halves of a stone cut by the
                        // picture's edge get the same tone.
                        bestId = wy * cells + wx;
                    } else if (d < second) {
                        second = d;
                    }
                }
            // Near zero where two centres are equally far away, which is the line between two
            // stones; below 1.6 it is painted as mortar. Inside a stone the value grows towards
            // its centre.
            double edge = second - best;
            double n = Fbm(x, y, w, h, 8, seed + 4);
            uint32_t stone = Shade(c, 0.8 + 0.35 * Hash(bestId, 7, seed) + 0.2 * n - 0.12 * best / cw);
            img.Set(x, y, edge < 1.6 ? Shade(mortar, 0.85 + 0.2 * n) : stone);
        }
}

void Tiles(Image& img, uint32_t c, uint32_t grout, int count, uint32_t seed)
{
    int w = img.width, h = img.height;
    // The size comes from the width and is used for both directions, so the tiles are square. The
    // pattern repeats vertically when the height is a multiple of it. count must be positive.
    double size = double(w) / count;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double tx = std::fmod(x, size), ty = std::fmod(y, size);
            int id = int(x / size) + 31 * int(y / size);
            double n = Fbm(x, y, w, h, 8, seed);
            double shade = 0.88 + 0.14 * Hash(id, 0, seed) + 0.12 * n;
            // Grout is drawn along the left and top of a tile; the next tile supplies the other
            // two sides. With 32 texel tiles, texels 0 and 1 are grout, 2 is a light edge, and 30
            // and 31 are a dark one, as if lit from the upper left. The order of the tests decides
            // the corners.
            if (tx < 1.5 || ty < 1.5) img.Set(x, y, grout);
            else if (tx < 3 || ty < 3) img.Set(x, y, Shade(c, shade * 1.08));
            else if (tx > size - 2.5 || ty > size - 2.5) img.Set(x, y, Shade(c, shade * 0.82));
            else img.Set(x, y, Shade(c, shade));
        }
}

void Bricks(Image& img, uint32_t c, uint32_t mortar, int rows, uint32_t seed)
{
    int w = img.width, h = img.height;
    // Half as many bricks across as there are rows: 8 rows on 64 x 64 give bricks 16 long and 8
    // high. A single row would make rows / 2 zero, so 1 is used then. rows itself must be
    // positive.
    double bh = double(h) / rows, bw = double(w) / (rows / 2 > 0 ? rows / 2 : 1);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int row = int(y / bh);
            // Odd rows shift by half a brick for the bond. An even number of rows keeps the shift
            // alternating across the top and bottom edges when the texture repeats.
            double offset = row % 2 == 0 ? 0 : bw / 2;
            // The shifted position is wrapped before the brick is numbered, so the brick that runs
            // over the right edge and its rest on the left have one number and one tone.
            double bx = std::fmod(x + offset, double(w));
            int brick = int(bx / bw) + 17 * row;
            double inX = std::fmod(bx, bw), inY = y - row * bh;
            double n = Fbm(x, y, w, h, 8, seed);
            if (inX < 1.5 || inY < 1.5) img.Set(x, y, Shade(mortar, 0.9 + 0.15 * n));
            else img.Set(x, y, Shade(c, 0.75 + 0.35 * Hash(brick, 0, seed) + 0.2 * n - (inY > bh - 2.5 ? 0.15 : 0)));
        }
}

void Plaster(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) img.Set(x, y, Shade(c, 0.9 + 0.12 * Fbm(x, y, w, h, 8, seed) + 0.03 * Hash(x, y, seed)));
}

// Timber framing over plaster: beams along the edges and a brace across.
void Timber(Image& img, uint32_t wood, uint32_t seed)
{
    int w = img.width, h = img.height;
    // The frame is painted over whatever the picture holds, so the wall must be drawn first. Beams
    // are a twelfth of the width, but at least 3 texels so they stay visible on small pictures.
    double beam = std::max(3.0, w / 12.0);
    auto beamAt = [&](double x0, double y0, double x1, double y1) {
        // Two strokes on the same line: the full beam, then a narrower, lighter one at half
        // opacity as a highlight along its middle.
        Line(img, x0, y0, x1, y1, beam, Shade(wood, 0.9));
        Line(img, x0, y0, x1, y1, beam * 0.35, Shade(wood, 1.08), 0.5);
    };
    beamAt(0, beam / 2, w, beam / 2);
    beamAt(0, h - beam / 2, w, h - beam / 2);
    beamAt(beam / 2, 0, beam / 2, h);
    beamAt(w - beam / 2, 0, w - beam / 2, h);
    // The brace goes from the lower left corner to the middle of the top beam, so the framing is
    // not symmetrical.
    beamAt(beam, h - beam, w / 2.0, beam);
    (void)seed;
}

void Foliage(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) img.Set(x, y, Shade(c, 0.3 + 0.15 * Fbm(x, y, w, h, 4, seed)));
    // Trunks in the lower part.
    for (int t = 0; t < 4; t++) {
        // One trunk in each quarter of the width, placed between 0.3 and 0.7 of that quarter, so
        // trunks are uneven but do not bunch together.
        double x = (t + 0.3 + 0.4 * Hash(t, 0, seed)) * w / 4;
        double width = w / 16.0 * (0.8 + 0.6 * Hash(t, 1, seed));
        Line(img, x, h * 0.45, x + (Hash(t, 2, seed) - 0.5) * 3, h, width, Mix(0x4A3422, c, 0.25));
        Line(img, x - width / 4, h * 0.45, x - width / 4, h, width / 4, Mix(0x2A1C12, c, 0.2), 0.6);
    }
    // Leaf clusters, darker behind and lighter in front.
    int clusters = w * h / 40;
    for (int i = 0; i < clusters; i++) {
        double depth = double(i) / clusters;
        // Clusters are centred in the upper 72 percent of the height, which leaves the lower ends
        // of the trunks in view. They are drawn after the trunks and hide the upper ends.
        double x = Hash(i, 3, seed) * w, y = Hash(i, 4, seed) * h * 0.72;
        double r = w / 14.0 * (0.6 + 0.8 * Hash(i, 5, seed));
        // depth rises from 0 to nearly 1 in drawing order, so the dark clusters are laid down
        // first and the lighter ones cover them. Drawing in another order would lose the
        // impression of depth.
        Ellipse(img, x, y, r, r * 0.8, Shade(c, 0.45 + 0.75 * depth + 0.15 * Hash(i, 6, seed)), 1,
                Hash(i, 7, seed) * PI, true);
    }
}

// ---------------------------------------------------------------------------------------------------
// Faces, manes, marks: the pictures of the pony models
// ---------------------------------------------------------------------------------------------------

void Eye(Image& img, double cx, double cy, double rx, double ry, uint32_t iris, bool nightmare, double look)
{
    // The nightmare eye has no white or pupil: a faint halo, a flat ellipse and a bright core,
    // each smaller than the one before. look has no effect on it.
    if (nightmare) {
        Ellipse(img, cx, cy, rx * 1.3, ry * 1.1, iris, 0.35);
        Ellipse(img, cx, cy, rx * 0.9, ry * 0.55, iris);
        Ellipse(img, cx, cy, rx * 0.45, ry * 0.25, Shade(iris, 1.6));
        return;
    }
    Ellipse(img, cx, cy, rx * 1.08, ry * 1.06, 0x1A1A22);
    Ellipse(img, cx, cy, rx, ry, 0xFFFFFF);
    // look moves the iris sideways, to the right when positive, by up to a fifth of rx at 1. The
    // pupil moves slightly further, the white not at all. The layers build from back to front, so
    // the highlight has to come last.
    Ellipse(img, cx + look * rx * 0.2, cy + ry * 0.12, rx * 0.72, ry * 0.78, iris);
    Ellipse(img, cx + look * rx * 0.2, cy + ry * 0.3, rx * 0.55, ry * 0.45, Shade(iris, 1.35), 0.5);
    Ellipse(img, cx + look * rx * 0.25, cy + ry * 0.12, rx * 0.38, ry * 0.45, 0x101018);
    Ellipse(img, cx + look * rx * 0.1 - rx * 0.2, cy - ry * 0.25, rx * 0.22, ry * 0.2, 0xFFFFFF);
}

// The front of a pony's head: eyes, muzzle, a smile and a forelock of the mane's colour.
void Face(Image& img, uint32_t coat, uint32_t iris, uint32_t mane, bool hasMane, bool nightmare, uint32_t seed)
{
    int w = img.width, h = img.height;
    Fur(img, coat, seed);
    // Stroke widths and nostrils are given for a face 64 texels wide and scaled by s; the other
    // measures are fractions of the width and height.
    double s = w / 64.0;
    // Muzzle, nostrils and mouth.
    Ellipse(img, w * 0.5, h * 0.8, w * 0.34, h * 0.2, Shade(coat, nightmare ? 0.8 : 1.12));
    Ellipse(img, w * 0.39, h * 0.78, 2.2 * s, 1.6 * s, Shade(coat, 0.5));
    Ellipse(img, w * 0.61, h * 0.78, 2.2 * s, 1.6 * s, Shade(coat, 0.5));
    if (nightmare) {
        // Five short strokes start on one line and end alternately above and below it, which makes
        // a jagged mouth.
        for (int k = 0; k < 5; k++)
            Line(img, w * (0.36 + 0.07 * k), h * 0.9, w * (0.395 + 0.07 * k), h * (k % 2 ? 0.93 : 0.88), 1.2 * s, 0x0A0A0A);
    } else {
        Arc(img, w * 0.5, h * 0.84, w * 0.1, h * 0.06, 0.15 * PI, 0.85 * PI, 1.4 * s, Shade(coat, 0.35));
        Ellipse(img, w * 0.2, h * 0.64, w * 0.08, h * 0.045, 0xF08CA0, 0.35);
        Ellipse(img, w * 0.8, h * 0.64, w * 0.08, h * 0.045, 0xF08CA0, 0.35);
    }
    // Eyes with lashes.
    Eye(img, w * 0.29, h * 0.47, w * 0.13, h * 0.17, iris, nightmare, 0.5);
    // The second eye gets the opposite look, so both irises shift towards the middle of the face.
    Eye(img, w * 0.71, h * 0.47, w * 0.13, h * 0.17, iris, nightmare, -0.5);
    if (!nightmare) {
        // The lashes are two arcs over the eyes, mirrored about 1.5 PI, the top of the circle: 1.1
        // PI to 1.75 PI on one side, 1.25 PI to 1.9 PI on the other.
        Arc(img, w * 0.29, h * 0.47, w * 0.14, h * 0.18, 1.1 * PI, 1.75 * PI, 1.5 * s, 0x1A1A22);
        Arc(img, w * 0.71, h * 0.47, w * 0.14, h * 0.18, 1.25 * PI, 1.9 * PI, 1.5 * s, 0x1A1A22);
    } else {
        // The brows drop from 0.3 of the height at the outside to 0.38 near the middle, which
        // gives a frown.
        Line(img, w * 0.15, h * 0.3, w * 0.4, h * 0.38, 2.5 * s, Shade(coat, 0.4));
        Line(img, w * 0.85, h * 0.3, w * 0.6, h * 0.38, 2.5 * s, Shade(coat, 0.4));
    }
    // Forelock.
    if (hasMane) {
        for (int k = 0; k < 6; k++) {
            double x = w * (0.18 + 0.13 * k);
            // Six locks spread over the top of the head. The tilt goes from -0.45 to 0.45 radians,
            // so their lower ends lean towards the middle. Drawn last, they fall over anything
            // they reach.
            Ellipse(img, x, h * 0.06, w * 0.11, h * 0.2, Shade(mane, 0.8 + 0.35 * Hash(k, 0, seed)), 1,
                    (k - 2.5) * 0.18);
        }
    }
}

// Draws the named mark around (cx, cy) with a reach of about r. "heart" is not tested for: it is
// the final branch, so an unknown or misspelt name also draws a heart and raises no error.
void Symbol(Image& img, const std::string& symbol, double cx, double cy, double r, uint32_t c)
{
    if (symbol == "star") {
        Star(img, cx, cy, r, Shade(c, 0.7));
        Star(img, cx, cy, r * 0.8, c);
        Star(img, cx + r * 0.9, cy - r * 0.8, r * 0.35, Shade(c, 1.3));
        Star(img, cx - r * 0.9, cy + r * 0.7, r * 0.3, Shade(c, 1.3));
    } else if (symbol == "glass") {
        // The handle is drawn before the lens so that the rim covers its inner end.
        Line(img, cx + r * 0.35, cy + r * 0.35, cx + r * 0.95, cy + r * 0.95, r * 0.28, 0x6B4423);
        Ellipse(img, cx - r * 0.15, cy - r * 0.15, r * 0.62, r * 0.62, Shade(c, 0.6));
        Ellipse(img, cx - r * 0.15, cy - r * 0.15, r * 0.48, r * 0.48, 0xBFE4F4);
        Ellipse(img, cx - r * 0.3, cy - r * 0.3, r * 0.14, r * 0.1, 0xFFFFFF, 1, -0.7);
    } else if (symbol == "sun") {
        for (int k = 0; k < 12; k++) {
            double a = k * PI / 6;
            // Twelve rays, one for each 30 degrees, start at half the radius, where the disc drawn
            // afterwards hides their inner ends.
            Line(img, cx + r * 0.5 * std::cos(a), cy + r * 0.5 * std::sin(a), cx + r * std::cos(a), cy + r * std::sin(a),
                 r * 0.12, c);
        }
        Ellipse(img, cx, cy, r * 0.5, r * 0.5, c);
        Ellipse(img, cx, cy, r * 0.3, r * 0.3, Shade(c, 1.3));
    } else if (symbol == "moon") {
        Shape(img, cx - r, cy - r, cx + r, cy + r, c, 1, [&](double px, double py) {
            // A crescent is what remains of one disc after a second is taken away: a has radius
            // 0.85 r, and b, of radius 0.7 r, is centred up and to the right, so the lit part is
            // on the left.
            double a = std::hypot(px - cx, py - cy), b = std::hypot(px - cx - r * 0.45, py - cy + r * 0.2);
            return a <= r * 0.85 && b > r * 0.7;
        });
        Star(img, cx + r * 0.55, cy + r * 0.15, r * 0.25, Shade(c, 1.3));
    } else if (symbol == "apple") {
        Ellipse(img, cx, cy + r * 0.1, r * 0.75, r * 0.7, c);
        Ellipse(img, cx - r * 0.25, cy - r * 0.1, r * 0.18, r * 0.14, Shade(c, 1.5), 0.8);
        Line(img, cx, cy - r * 0.55, cx + r * 0.1, cy - r * 0.85, r * 0.1, 0x5A3A1A);
        Ellipse(img, cx + r * 0.35, cy - r * 0.7, r * 0.25, r * 0.12, 0x3A9A3A, 1, -0.4);
    } else {  // a heart
        Shape(img, cx - r, cy - r, cx + r, cy + r, c, 1, [&](double px, double py) {
            // Maps the box onto the curve (x^2 + y^2 - 1)^3 = x^2 y^3. y is negated because rows
            // grow downwards. At the bottom edge y is -1.2 + 0.2 = -1, the tip of the heart, so
            // the figure just fits the box.
            double x = (px - cx) / r * 1.2, y = -(py - cy) / r * 1.2 + 0.2;
            double q = x * x + y * y - 1;
            return q * q * q - x * x * y * y * y <= 0;
        });
    }
}

// ---------------------------------------------------------------------------------------------------
// Props: doors, windows, pictures and other things on walls and floors
// ---------------------------------------------------------------------------------------------------

void Door(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    Planks(img, c, 4, true, seed, false);
    double f = w / 10.0;
    // The frame covers the top and both sides; the bottom is left open, as the door meets the
    // floor there.
    Box(img, 0, 0, w, f, Shade(c, 0.6));
    Box(img, 0, 0, f, h, Shade(c, 0.6));
    Box(img, w - f, 0, w, h, Shade(c, 0.6));
    for (int k = 0; k < 2; k++) {
        // Two panels one above the other: 0.18 to 0.50 of the height and 0.60 to 0.92. Each is a
        // dark box with a lighter, slightly smaller one on top, which leaves a dark rim.
        double y0 = h * (0.18 + 0.42 * k), y1 = y0 + h * 0.32;
        Box(img, w * 0.25, y0, w * 0.75, y1, Shade(c, 0.75), 0.8);
        Box(img, w * 0.28, y0 + 2, w * 0.72, y1 - 2, Shade(c, 1.05), 0.6);
    }
    Ellipse(img, w * 0.78, h * 0.55, w * 0.05, w * 0.05, 0x8A6A20);
    Ellipse(img, w * 0.77, h * 0.54, w * 0.025, w * 0.025, 0xF0D070);
}

void Window(Image& img, uint32_t frame, uint32_t glass, uint32_t seed)
{
    int w = img.width, h = img.height;
    Plaster(img, Shade(frame, 1.6), seed);
    double m = w * 0.12;
    Box(img, m, m, w - m, h - m, Shade(frame, 0.8));
    // The pane starts 3 texels inside the frame and is written with Set, so it replaces the frame
    // colour there. It fades from a lighter tint at the top to the plain glass colour. The bars
    // and glints must follow, or the pane would erase them.
    for (int y = int(m + 3); y < int(h - m - 3); y++)
        for (int x = int(m + 3); x < int(w - m - 3); x++)
            img.Set(x, y, Mix(Shade(glass, 1.25), glass, double(y - m) / (h - 2 * m)));
    Line(img, w / 2.0, m, w / 2.0, h - m, w * 0.06, Shade(frame, 0.8));
    Line(img, m, h / 2.0, w - m, h / 2.0, w * 0.06, Shade(frame, 0.8));
    Line(img, w * 0.25, h * 0.42, w * 0.42, h * 0.25, w * 0.04, 0xFFFFFF, 0.5);
    Line(img, w * 0.6, h * 0.85, w * 0.85, h * 0.6, w * 0.03, 0xFFFFFF, 0.35);
    Box(img, m - 2, h - m, w - m + 2, h - m + w * 0.06, Shade(frame, 0.6));
}

void Painting(Image& img, uint32_t wall, uint32_t frame, uint32_t seed)
{
    int w = img.width, h = img.height;
    Plaster(img, wall, seed);
    double m = w * 0.15;
    Box(img, m, m, w - m, h - m, frame);
    Box(img, m + 2, m + 2, w - m - 2, h - m - 2, Shade(frame, 0.7));
    double x0 = m + 4, y0 = m + 4, x1 = w - m - 4, y1 = h - m - 4;
    for (int y = int(y0); y < int(y1); y++)
        for (int x = int(x0); x < int(x1); x++) {
            double t = (y - y0) / (y1 - y0);
            // The horizon as a fraction of the way down. It starts at 0.62, dips to 0.72 a third
            // of the way across and rises to 0.52 at the right edge. Below it is grass, darker
            // with depth; above it the sky pales until t / hill reaches 1 at the horizon.
            double hill = 0.62 + 0.1 * std::sin((x - x0) / (x1 - x0) * PI * 1.5);
            img.Set(x, y, t > hill ? Shade(0x4A9A3A, 1.0 - 0.3 * (t - hill)) : Mix(0x8ACBF0, 0xD8EEF8, t / hill));
        }
    Ellipse(img, x0 + (x1 - x0) * 0.72, y0 + (y1 - y0) * 0.28, w * 0.07, w * 0.07, 0xF8D848);
}

void Drawing(Image& img, uint32_t wall, uint32_t seed)
{
    int w = img.width, h = img.height;
    Plaster(img, wall, seed);
    double m = w * 0.14;
    Box(img, m, m, w - m, h - m, 0xF6F2E6);
    // The side of one square: the sheet's width less a margin of 4 texels on either side, divided
    // by three.
    double x0 = m + 4, y0 = m + 4, s = (w - 2 * m - 8) / 3;
    for (int k = 1; k < 3; k++) {
        Line(img, x0 + k * s, y0, x0 + k * s, y0 + 3 * s, 1.5, 0x303030);
        Line(img, x0, y0 + k * s, x0 + 3 * s, y0 + k * s, 1.5, 0x303030);
    }
    // The nine squares row by row from the top left: i % 3 is the column and i / 3 the row. A dot
    // stands for an empty square, as neither branch below handles it.
    const char* marks = "XO.OXX.OX";
    for (int i = 0; i < 9; i++) {
        double cx = x0 + (i % 3 + 0.5) * s, cy = y0 + (i / 3 + 0.5) * s, r = s * 0.3;
        if (marks[i] == 'X') {
            Line(img, cx - r, cy - r, cx + r, cy + r, 1.6, 0xD03030);
            Line(img, cx - r, cy + r, cx + r, cy - r, 1.6, 0xD03030);
        } else if (marks[i] == 'O') {
            Arc(img, cx, cy, r, r, 0, 2 * PI, 1.6, 0x3050D0);
        }
    }
    Ellipse(img, w / 2.0, m, 1.8, 1.8, 0xC03030);  // the pin
}

void Crate(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    // The boards cover the whole picture first; frame, brace and corner nails are laid over them
    // in that order.
    Planks(img, c, 4, false, seed, false);
    double f = w / 9.0;
    uint32_t frame = Shade(c, 0.72);
    Box(img, 0, 0, w, f, frame);
    Box(img, 0, h - f, w, h, frame);
    Box(img, 0, 0, f, h, frame);
    Box(img, w - f, 0, w, h, frame);
    Line(img, f, h - f, w - f, f, f, frame);
    for (double x : {f / 2, w - f / 2})
        for (double y : {f / 2, h - f / 2}) Ellipse(img, x, y, 1.2, 1.2, 0x404040);
}

void Fence(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    // The boards are drawn on a separate picture and only posts and rails are copied from it. The
    // gaps are not written and stay as the Image constructor left them.
    Image wood(w, h);
    Planks(wood, c, 1, true, seed, true);
    auto put = [&](double x0, double y0, double x1, double y1) {
        for (int y = int(y0); y < int(std::ceil(y1)); y++)
            for (int x = int(x0); x < int(std::ceil(x1)); x++) {
                // The test must come before Get, which does not check its arguments, whereas Set
                // would have ignored the texel by itself.
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                img.Set(x, y, wood.Get(x, y));
            }
    };
    double post = w / 10.0;
    // Pieces are copied from the same place in the wood picture, so where a rail crosses a post
    // both give the same texels and the order of these calls does not matter.
    put(0, h * 0.05, post, h);
    put(w - post, h * 0.05, w, h);
    put(w / 2.0 - post / 2, h * 0.1, w / 2.0 + post / 2, h);
    put(0, h * 0.22, w, h * 0.34);
    put(0, h * 0.6, w, h * 0.72);
}

void Rings(Image& img, uint32_t c, uint32_t c2)
{
    int w = img.width, h = img.height;
    // The largest ring is painted first, because each smaller one covers the middle of the last.
    // Odd rings take c, so both the outermost and the centre have that colour. The corners outside
    // the largest ellipse are not painted.
    for (int k = 5; k >= 1; k--)
        Ellipse(img, w / 2.0, h / 2.0, w / 2.0 * k / 5, h / 2.0 * k / 5, k % 2 ? c : c2);
}

void Doormat(Image& img, uint32_t c, uint32_t border, uint32_t seed)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The border is an eighth of each side in whole texels, so a side shorter than 8 gets
            // none.
            bool edge = x < w / 8 || x >= w - w / 8 || y < h / 8 || y >= h - h / 8;
            double n = Hash(x, y, seed);
            img.Set(x, y, Shade(edge ? border : c, 0.8 + 0.3 * n));
        }
    Symbol(img, "heart", w / 2.0, h / 2.0, h * 0.25, Shade(border, 1.1));
}

void Glow(Image& img, uint32_t c, uint32_t centre)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Distance from the centre measured in half widths and half heights: 1 at the middle
            // of each side and about 1.41 towards the corners, which the limit below brings back
            // to 1. On a picture that is not square the glow is an ellipse.
            double d = std::hypot((x + 0.5 - w / 2.0) / (w / 2.0), (y + 0.5 - h / 2.0) / (h / 2.0));
            img.Set(x, y, Mix(centre, c, std::min(1.0, d)));
        }
}

// Darkness for the haunted and nightmare textures: smoky swirls of the colour.
void Smoke(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double warp = Fbm(x, y, w, h, 4, seed + 2);
            // The first noise shifts the position at which the second is read, by up to 12 texels,
            // which bends its blobs into swirls. Since the shift tiles as well, so does the
            // result.
            double n = Fbm(x + 12 * warp, y - 12 * warp, w, h, 4, seed, 4);
            // Squaring the noise spreads the dark and keeps bright wisps rare: 0.5 gives a factor
            // of 0.68, where 1 gives 1.35.
            img.Set(x, y, Shade(c, 0.45 + 0.9 * n * n));
        }
}

void Rope(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Adding x and y makes diagonal strands, four over the width. Within a strand the
            // value runs from 0 to 1, and the sine below turns that into a bright middle between
            // dark grooves.
            double twist = std::fmod((x + y) * 4.0 / w, 1.0);
            img.Set(x, y, Shade(c, 0.6 + 0.5 * std::sin(twist * PI) + 0.1 * Hash(x, y, seed)));
        }
}

void Gem(Image& img, uint32_t c)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double a = std::atan2(y + 0.5 - h / 2.0, x + 0.5 - w / 2.0);
            // Divides the turn into 8 equal facets. An angle of exactly PI would give 8, so the
            // remainder folds it back to facet 0.
            int facet = int((a + PI) / (2 * PI) * 8) % 8;
            double d = std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) / (w / 2.0);
            // Inside 0.35 of the half width there is one bright flat top; outside it each facet
            // has its own tone, from 0.6 to 1.44 in steps of 0.12. Both dim towards the rim.
            img.Set(x, y, Shade(c, (d < 0.35 ? 1.3 : 0.6 + 0.12 * facet) * (1.1 - 0.3 * d)));
        }
    Ellipse(img, w * 0.35, h * 0.3, w * 0.08, h * 0.05, 0xFFFFFF, 0.7, -0.6);
}

void Metal(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            img.Set(x, y, Shade(c, 0.8 + 0.2 * Noise(x, y * 8.0, w, h * 8, 32, seed) + 0.1 * Fbm(x, y, w, h, 4, seed + 1)));
}

// A bow's ribbon: stripes of the colour and white dots.
void Ribbon(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    Fur(img, c, seed);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (y < h / 10 || y >= h - h / 10) img.Set(x, y, Shade(c, 0.7));
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++)
            Ellipse(img, (i + 0.5 + 0.5 * (j % 2)) * w / 4, (j + 0.5) * h / 4, w / 20.0, w / 20.0, 0xFFFFFF, 0.9, 0, true);
}

using Drawer = std::function<void(Image&, const Manifest::Resource&, uint32_t, uint32_t, uint32_t)>;

// Maps a recipe name to its drawing code. The table is built on the first call and kept. Each
// entry receives the blank picture, the resource and three colours already resolved by Background;
// parameters it does not use are left unnamed. A new background recipe is added here, while
// SpriteFrame keeps its own list.
const std::map<std::string, Drawer>& BackgroundRecipes()
{
    static const std::map<std::string, Drawer> recipes = {
        {"flat", [](Image& img, const Manifest::Resource&, uint32_t a, uint32_t, uint32_t) { img.Fill(0, 0, img.width, img.height, a); }},
        {"gradient", [](Image& img, const Manifest::Resource&, uint32_t a, uint32_t b, uint32_t) {
             // Dividing by height - 1 makes the last row exactly b. A picture one row high would
             // divide by zero, so it is painted in a.
             for (int y = 0; y < img.height; y++)
                 for (int x = 0; x < img.width; x++) img.Set(x, y, Mix(a, b, img.height > 1 ? double(y) / (img.height - 1) : 0));
         }},
        {"checker", [](Image& img, const Manifest::Resource&, uint32_t a, uint32_t b, uint32_t) {
             for (int y = 0; y < img.height; y++)
                 for (int x = 0; x < img.width; x++) img.Set(x, y, ((x / 16) + (y / 16)) % 2 == 0 ? a : b);
         }},
        {"coat", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Fur(img, a, Seed(r)); }},
        {"face", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t b, uint32_t c) {
             // The mane is decided by whether the field was given, not by the colour c: Background
             // fills in a fallback, so c has a value even when there is no mane.
             Face(img, a, b, c, !r.Field("colour3").empty(), r.Field("look") == "nightmare", Seed(r));
         }},
        {"mane", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t b, uint32_t) { Hair(img, a, b, Seed(r)); }},
        {"mark", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t b, uint32_t) {
             Fur(img, a, Seed(r));
             Symbol(img, r.Field("symbol", "heart"), img.width / 2.0, img.height / 2.0, img.width * 0.36, b);
         }},
        {"ribbon", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Ribbon(img, a, Seed(r)); }},
        {"planks", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) {
             // The boards lie flat unless dir is "v". Likewise the other switches in this table
             // compare with one exact text, so any other value means off.
             Planks(img, a, r.IntField("boards", 4), r.Field("dir") == "v", Seed(r), r.Field("weathered") == "1");
         }},
        {"bark", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Bark(img, a, Seed(r)); }},
        {"logs", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Logs(img, a, r.IntField("logs", 4), Seed(r)); }},
        {"grass", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) {
             Grass(img, a, Seed(r), r.Field("flowers") == "1");
         }},
        {"earth", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) {
             // A missing field counts as density 1. Text that is not a number is read as 0 and
             // gives no pebbles.
             Earth(img, a, Seed(r), std::strtod(r.Field("pebbles", "1").c_str(), nullptr));
         }},
        {"cobbles", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t b, uint32_t) {
             Cobbles(img, a, b, r.IntField("cells", 4), Seed(r));
         }},
        {"tiles", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t b, uint32_t) { Tiles(img, a, b, r.IntField("tiles", 2), Seed(r)); }},
        {"bricks", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t b, uint32_t) { Bricks(img, a, b, r.IntField("rows", 8), Seed(r)); }},
        {"plaster", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t b, uint32_t) {
             Plaster(img, a, Seed(r));
             if (r.Field("stripes") == "1")
                 for (int y = 0; y < img.height; y++)
                     for (int x = 0; x < img.width; x++)
                         if ((x * 8 / img.width) % 2 == 0) img.Blend(x, y, b, 0.35);
             // Timber follows the stripes so that the beams cover them.
             if (r.Field("timber") == "1") Timber(img, b, Seed(r));
         }},
        {"foliage", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Foliage(img, a, Seed(r)); }},
        {"door", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Door(img, a, Seed(r)); }},
        {"window", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t b, uint32_t) { Window(img, a, b, Seed(r)); }},
        {"painting", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t b, uint32_t) { Painting(img, a, b, Seed(r)); }},
        {"drawing", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Drawing(img, a, Seed(r)); }},
        {"crate", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Crate(img, a, Seed(r)); }},
        {"fence", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Fence(img, a, Seed(r)); }},
        {"rings", [](Image& img, const Manifest::Resource&, uint32_t a, uint32_t b, uint32_t) { Rings(img, a, b); }},
        {"doormat", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t b, uint32_t) { Doormat(img, a, b, Seed(r)); }},
        {"glow", [](Image& img, const Manifest::Resource&, uint32_t a, uint32_t b, uint32_t) { Glow(img, a, b); }},
        {"clear", [](Image&, const Manifest::Resource&, uint32_t, uint32_t, uint32_t) {}},
        {"smoke", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Smoke(img, a, Seed(r)); }},
        {"rope", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Rope(img, a, Seed(r)); }},
        {"gem", [](Image& img, const Manifest::Resource&, uint32_t a, uint32_t, uint32_t) { Gem(img, a); }},
        {"metal", [](Image& img, const Manifest::Resource& r, uint32_t a, uint32_t, uint32_t) { Metal(img, a, Seed(r)); }},
    };
    return recipes;
}

// ---------------------------------------------------------------------------------------------------
// Sprites: portraits, boxes, pop-ups, trees, fire, light
// ---------------------------------------------------------------------------------------------------

// A pony's head in profile, facing right, in a framed picture. mood: happy, sad, scared, angry, shout,
// neutral; look=nightmare gives a dark head with glowing eyes.
void Portrait(Image& img, uint32_t coat, uint32_t mane, uint32_t iris, const std::string& mood, bool nightmare,
              uint32_t seed)
{
    int w = img.width, h = img.height;
    // The drawing is laid out on a grid of 32 units, and s is the number of texels in one. Heights
    // use the same scale as widths, so the layout expects a picture about as high as it is wide.
    double s = w / 32.0;
    uint32_t back = nightmare ? 0x140A18 : Mix(Shade(coat, 0.55), 0x3A4868, 0.6);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) img.Set(x, y, Mix(Shade(back, 1.25), back, double(y) / h));
    // Neck and head.
    Ellipse(img, 12 * s, 28 * s, 7 * s, 8 * s, Shade(coat, 0.9));
    // The parts go from back to front: the head overlaps the neck, the muzzle the head, and mane
    // and eye come on top of both.
    Ellipse(img, 15 * s, 17 * s, 9.5 * s, 8.5 * s, coat);
    Ellipse(img, 23 * s, 21 * s, 6.5 * s, 5.5 * s, Shade(coat, nightmare ? 0.85 : 1.1));
    Ellipse(img, 27 * s, 20.5 * s, 1 * s, 0.8 * s, Shade(coat, 0.45));
    // Ear.
    Ellipse(img, 12 * s, 8 * s, 2.4 * s, 5 * s, Shade(coat, 0.8), 1, -0.35);
    Ellipse(img, 12.3 * s, 8.6 * s, 1.2 * s, 3.3 * s, Shade(coat, 1.25), 1, -0.35);
    // Mane down the back of the head and neck, and the forelock.
    for (int k = 0; k < 5; k++)
        Ellipse(img, (8.5 - k * 0.9) * s, (10 + k * 4.2) * s, 3.2 * s, 3.6 * s, Shade(mane, 0.85 + 0.3 * Hash(k, 0, seed)),
                1, 0.4);
    Ellipse(img, 17 * s, 9.5 * s, 5.5 * s, 2.8 * s, mane, 1, 0.35);
    Ellipse(img, 19.5 * s, 11 * s, 2.5 * s, 1.6 * s, Shade(mane, 1.2), 1, 0.6);
    // Eye.
    double eyeScale = mood == "scared" ? 1.2 : 1.0;
    // The nightmare look is tested before the mood here, so it decides the eye by itself; the mood
    // still matters for the mouth further down.
    if (nightmare) {
        Ellipse(img, 19 * s, 16 * s, 3.5 * s, 2 * s, 0xFF2020, 0.35);
        Ellipse(img, 19 * s, 16 * s, 2.2 * s, 1.1 * s, 0xFF4030);
        Ellipse(img, 19 * s, 16 * s, 1.0 * s, 0.5 * s, 0xFFD0A0);
    } else if (mood == "happy") {
        Arc(img, 19 * s, 17 * s, 2.4 * s, 2 * s, 1.1 * PI, 1.9 * PI, 1.2 * s, 0x1A1A22);
    } else {
        Ellipse(img, 19 * s, 16 * s, 2.4 * s * eyeScale, 3.1 * s * eyeScale, 0xFFFFFF);
        Ellipse(img, 19.8 * s, 16.4 * s, 1.7 * s * eyeScale, 2.4 * s * eyeScale, iris);
        Ellipse(img, 20 * s, 16.4 * s, 0.9 * s, 1.4 * s, 0x101018);
        Ellipse(img, 19.3 * s, 15.2 * s, 0.6 * s, 0.6 * s, 0xFFFFFF);
    }
    // Brows and mouth by mood.
    uint32_t dark = Shade(coat, 0.35);
    // Here the mood comes first: a nightmare head that is sad, angry, scared or shouting gets that
    // mood's mouth, and only with other moods the jagged one. Names not listed end in the last
    // branch and smile like neutral.
    if (mood == "sad") {
        Line(img, 17 * s, 12 * s, 21 * s, 11.2 * s, 0.9 * s, dark);
        Arc(img, 24 * s, 26 * s, 2.2 * s, 1.2 * s, 1.15 * PI, 1.85 * PI, 0.9 * s, dark);
        Ellipse(img, 18.5 * s, 20.5 * s, 0.6 * s, 1 * s, 0x8CC8F0);
    } else if (mood == "angry") {
        Line(img, 16.5 * s, 11 * s, 21.5 * s, 13 * s, 1.1 * s, dark);
        Line(img, 21 * s, 24.5 * s, 26 * s, 24.5 * s, 0.9 * s, dark);
    } else if (mood == "scared") {
        Line(img, 17 * s, 11.5 * s, 21 * s, 10.5 * s, 0.9 * s, dark);
        Ellipse(img, 24 * s, 24.5 * s, 1.3 * s, 1.6 * s, 0x401018);
    } else if (mood == "shout") {
        Ellipse(img, 24 * s, 24.5 * s, 2.4 * s, 2 * s, 0x401018);
        Ellipse(img, 24 * s, 25.3 * s, 1.4 * s, 0.8 * s, 0xE06070);
    } else if (nightmare) {
        for (int k = 0; k < 4; k++) Line(img, (20 + 1.6 * k) * s, 24.5 * s, (20.8 + 1.6 * k) * s, (k % 2 ? 25.5 : 23.8) * s, 0.7 * s, 0x000000);
    } else {
        Arc(img, 23.5 * s, 23.5 * s, 2.2 * s, 1.4 * s, 0.15 * PI, 0.85 * PI, 0.9 * s, dark);
        if (mood == "happy") Ellipse(img, 21 * s, 21 * s, 1.6 * s, 1 * s, 0xF08CA0, 0.45);
    }
    // Frame.
    for (int i = 0; i < w; i++) {
        for (int k = 0; k < 1; k++) {
            img.Set(i, k, 0xE8E0C8);
            img.Set(i, h - 1 - k, 0x807860);
            // The one loop over i also draws the sides, with i * h / w turning the column into a
            // row. For a square picture that is i itself; the height must not exceed the width for
            // every row to be reached. Light top and left against dark bottom and right make the
            // frame look raised.
            img.Set(k, i * h / w, 0xE8E0C8);
            img.Set(w - 1 - k, i * h / w, 0x807860);
        }
    }
}

// A rusty key on a cloth, for the picture shown with the key.
void KeyPicture(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width;
    Smoke(img, 0x3A3040, seed);
    double s = w / 32.0;
    uint32_t rust = c;
    Ellipse(img, 10 * s, 12 * s, 6 * s, 6 * s, rust);
    // The hole of the key's bow is not cut out but painted in a tone close to that of the cloth
    // behind it.
    Ellipse(img, 10 * s, 12 * s, 3 * s, 3 * s, Mix(0x3A3040, 0x2A2030, 0.5));
    Line(img, 14 * s, 16 * s, 26 * s, 26 * s, 2.4 * s, rust);
    Line(img, 22 * s, 23 * s, 19.5 * s, 26 * s, 2 * s, rust);
    Line(img, 25 * s, 25.5 * s, 22.5 * s, 28.5 * s, 2 * s, rust);
    for (int i = 0; i < 30; i++)
        Ellipse(img, (6 + 20 * Hash(i, 0, seed)) * s, (8 + 20 * Hash(i, 1, seed)) * s, 0.6 * s, 0.6 * s, Shade(rust, 0.6), 0.6);
}

// A dialogue box: the colour inside a border, with a light line under the top edge and a shadow over the
// bottom one.
void DialogueBox(Image& img, uint32_t c)
{
    int w = img.width, h = img.height;
    img.Fill(0, 0, w, h, c);
    for (int x = 0; x < w; x++) img.Set(x, h - 3, Shade(c, 0.85));
    uint32_t border = Shade(c, 0.45);
    for (int x = 0; x < w; x++) {
        img.Set(x, 0, border), img.Set(x, 1, border), img.Set(x, h - 1, border), img.Set(x, h - 2, border);
        img.Set(x, 2, Shade(c, 1.2));
    }
    // The side borders come last so that they cover the ends of the light line and of the shadow,
    // which were drawn over the full width.
    for (int y = 0; y < h; y++) img.Set(0, y, border), img.Set(1, y, border), img.Set(w - 1, y, border), img.Set(w - 2, y, border);
}

// An absolute path, so the machine that runs this tool must have the font there. If not, Text
// returns false and a popup fails with this path in its message; the other recipes do not need it.
constexpr const char* TEXT_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Writes text (ASCII) with its baseline at y, shrunk until it fits in maxWidth; false when the face cannot be read.
bool Text(Image& img, double x, double y, const std::string& text, int pixels, int maxWidth, uint32_t rgb)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    if (FT_New_Face(library, TEXT_FACE, 0, &face) != 0) {
        // The library already exists at this point, so it has to be released before the early
        // return.
        FT_Done_FreeType(library);
        return false;
    }
    // Measures the text at a given size by adding the advances of its characters. FreeType gives
    // them in 64ths of a pixel, hence the shift by 6. It changes the face's current size as a side
    // effect. Characters that fail to load count for nothing here and are skipped when drawing
    // too.
    auto width = [&](int size) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
        long advance = 0;
        for (unsigned char ch : text)
            if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0) advance += face->glyph->advance.x >> 6;
        return advance;
    };
    while (pixels > 6 && width(pixels) > maxWidth) pixels--;
    // Needed because the loop can stop without measuring the final size: when it reaches 6, the
    // last size set was 7. Text that is still too wide at 6 is drawn anyway and runs past
    // maxWidth.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    double pen = x;
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; row++)
            for (unsigned col = 0; col < g->bitmap.width; col++) {
                // Rows of the glyph's bitmap are pitch bytes apart, which may be more than its
                // width. Each byte is a coverage from 0 to 255 and becomes the opacity.
                double a = g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col] / 255.0;
                // bitmap_top counts upwards from the baseline to the first row, so it is
                // subtracted while the row number is added.
                int px = int(pen) + g->bitmap_left + int(col), py = int(y) - g->bitmap_top + int(row);
                // The shadow falls one texel right and down, on a place this loop reaches later.
                // The letter's own texel is then blended over it, so the shadow shows only beside
                // the strokes.
                img.Blend(px + 1, py + 1, 0x000000, a * 0.6);
                img.Blend(px, py, rgb, a);
            }
        pen += double(g->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

// A trophy pop-up: a dark panel with a gold rim and a trophy cup, with a ribbon of the trophy's colour.
void Popup(Image& img, uint32_t c)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) img.Set(x, y, Mix(0x2A2A3A, 0x121220, double(y) / h));
    for (int x = 0; x < w; x++) img.Set(x, 0, 0xE0B040), img.Set(x, 1, 0xC89830), img.Set(x, h - 1, 0x806020), img.Set(x, h - 2, 0xC89830);
    for (int y = 0; y < h; y++) img.Set(0, y, 0xE0B040), img.Set(1, y, 0xC89830), img.Set(w - 1, y, 0x806020), img.Set(w - 2, y, 0xC89830);
    // The badge sits in a square as wide as the picture is high, at the left end. SpriteFrame
    // starts its text at h + 2 for that reason, so the two must be changed together.
    double cx = h / 2.0;
    Ellipse(img, cx, h / 2.0, h * 0.4, h * 0.4, c);
    Ellipse(img, cx, h / 2.0, h * 0.34, h * 0.34, Shade(c, 0.6));
    // The cup.
    Shape(img, cx - 8, 10, cx + 8, 28, 0xF0C030, 1, [&](double px, double py) {
        // t goes from 0 at the rim, row 10, to 1 at row 26, where the stem begins. The half width
        // shrinks from 8 to 8 * 0.3 = 2.4. The cup uses fixed texel positions and, unlike the
        // badge, does not scale with the picture.
        double t = (py - 10) / 16;
        return std::fabs(px - cx) <= 8 * (1 - t * t * 0.7) && t >= 0 && t <= 1;
    });
    Arc(img, cx - 8, 15, 3.5, 4, 0.5 * PI, 1.5 * PI, 1.6, 0xF0C030);
    Arc(img, cx + 8, 15, 3.5, 4, -0.5 * PI, 0.5 * PI, 1.6, 0xF0C030);
    Box(img, cx - 1.5, 26, cx + 1.5, 32, 0xD0A020);
    Box(img, cx - 6, 32, cx + 6, 36, 0xB08018);
    Line(img, cx - 4, 13, cx - 3, 22, 1.5, 0xFFF0B0, 0.7);
    Star(img, cx, 18, 3.2, 0xFFF8D0);
    Box(img, h + 2, h * 0.42, w - 8, h * 0.42 + 1, Shade(c, 1.2), 0.7);
}

// A tree on its trunk; its crown is crown pixels wide (at most the picture's width), centred.
void Tree(Image& img, uint32_t c, uint32_t seed, bool apples, int crown)
{
    int w = img.width, h = img.height;
    // The widths of crown, trunk and branches follow k, while heights follow the picture. Limiting
    // crown to 1 to w keeps the tree visible and within the sides; w must be at least 1.
    double k = std::clamp(crown, 1, w);
    Line(img, w / 2.0, h * 0.45, w / 2.0, h - 1, k * 0.16, 0x5A3A20);
    Line(img, w / 2.0 - k * 0.03, h * 0.45, w / 2.0 - k * 0.03, h - 1, k * 0.05, 0x3A2412, 0.8);
    Line(img, w / 2.0, h * 0.62, w / 2.0 - k * 0.2, h * 0.45, k * 0.06, 0x5A3A20);
    Line(img, w / 2.0, h * 0.58, w / 2.0 + k * 0.2, h * 0.42, k * 0.06, 0x5A3A20);
    for (int i = 0; i < 60; i++) {
        // The square root spreads the leaves evenly over the crown; a plain random radius would
        // crowd them at the centre. They reach 0.36 k plus their own radius of 0.13 k, so the
        // crown is 0.98 k wide at most.
        double a = Hash(i, 0, seed) * 2 * PI, r = std::sqrt(Hash(i, 1, seed));
        double x = w / 2.0 + std::cos(a) * r * k * 0.36, y = h * 0.33 + std::sin(a) * r * h * 0.22;
        double depth = double(i) / 60;
        Ellipse(img, x, y, k * 0.13, k * 0.11, Shade(c, 0.5 + 0.7 * depth + 0.15 * Hash(i, 2, seed)));
    }
    if (apples)
        for (int i = 0; i < 9; i++) {
            double a = Hash(i, 3, seed) * 2 * PI, r = std::sqrt(Hash(i, 4, seed));
            // Apples are placed within 0.3 k, inside the reach of the leaves, and drawn after them
            // so that they stay in front.
            Ellipse(img, w / 2.0 + std::cos(a) * r * k * 0.3, h * 0.35 + std::sin(a) * r * h * 0.18, 2.6, 2.6, 0xD82020);
        }
}

void Fire(Image& img, uint32_t c, int frame, uint32_t seed)
{
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double t = double(y) / h;                          // 0 top, 1 bottom
            // Each frame reads the noise a quarter of the height further down, so the pattern
            // climbs. After four frames the shift is the whole height, where the noise repeats;
            // the sway below also has a period of four. Four frames therefore loop without a jump.
            double flicker = Noise(x, y + frame * h / 4.0, w, h, 4, seed);
            // Half the flame's width at this row: zero at the top and widest at the bottom, where
            // it is 0.42 of the picture times a flicker between 0.75 and 1.25.
            double half = w * 0.42 * std::pow(t, 0.7) * (0.75 + 0.5 * flicker);
            double d = std::fabs(x + 0.5 - w / 2.0 + (1 - t) * 3 * std::sin(frame * PI / 2 + t * 4));
            // Texels outside the flame are left untouched, so the background stays as the new
            // picture had it.
            if (d > half) continue;
            double core = 1 - d / std::max(half, 0.01);
            uint32_t colour = Mix(Mix(c, 0xFF8020, t), 0xFFF0A0, core * t);
            // The opacity rises from 0.4 at the rim to full at a core of 0.6, and fades out over
            // the top third, where t * 3 is below 1. The clamp is needed because 0.4 + core can
            // exceed 1 and the cast to a byte would wrap.
            img.Set(x, y, colour, uint8_t(std::clamp(255 * (0.4 + core) * std::min(1.0, t * 3), 0.0, 255.0)));
        }
    // The logs go on last and cover the foot of the flame.
    Line(img, w * 0.15, h - 2.0, w * 0.85, h - 4.0, 3, 0x4A2A14);
    Line(img, w * 0.2, h - 4.0, w * 0.8, h - 1.0, 3, 0x5A3A20);
}

void Flowers(Image& img, uint32_t c, uint32_t seed)
{
    int w = img.width, h = img.height;
    for (int i = 0; i < 5; i++) {
        double x = w * (0.15 + 0.7 * Hash(i, 0, seed)), top = h * (0.35 + 0.35 * Hash(i, 1, seed));
        Line(img, x, h - 1, x + (Hash(i, 2, seed) - 0.5) * 4, top, 1.2, 0x3A8A30);
        Ellipse(img, x + 2, (top + h) / 2, 2.5, 1, 0x4AA040, 1, 0.5);
        // Flowers alternate between a lighter shade and the given colour, beginning with the
        // lighter.
        uint32_t petal = i % 2 ? c : Shade(c, 1.4);
        for (int k = 0; k < 5; k++)
            Ellipse(img, x + 2.2 * std::cos(k * 2 * PI / 5), top + 2.2 * std::sin(k * 2 * PI / 5), 1.6, 1.6, petal);
        Ellipse(img, x, top, 1.3, 1.3, 0xF0C020);
    }
}

}  // namespace

// Draws a background texture from its resource. The recipe picks the drawing code and the colour
// fields feed it. On an unknown recipe it returns false and sets error; out has by then been
// replaced by a blank picture of the asked size.
bool Background(const Manifest::Resource& res, int w, int h, Image& out, std::string& error)
{
    out = Image(w, h);
    std::string recipe = res.Field("recipe", "flat");
    auto it = BackgroundRecipes().find(recipe);
    if (it == BackgroundRecipes().end()) {
        error = res.name + ": the picture recipe \"" + recipe + "\" is not known";
        return false;
    }
    uint32_t a = Colour(res, "colour", 0x808080);
    // The fallbacks for the second and third colour are darker shades of the first, so a resource
    // that names just one colour still gets a matching set.
    it->second(out, res, a, Colour(res, "colour2", Shade(a, 0.6)), Colour(res, "colour3", Shade(a, 0.4)));
    return true;
}

// Draws one frame of a sprite. frame counts from 0 to frames - 1, but only fire and flat look
// different from frame to frame; the rest draw the same picture each time. Returns false with
// error set for an unknown recipe or an unreadable font.
bool SpriteFrame(const Manifest::Resource& res, int w, int h, int frame, int frames, Image& out, std::string& error)
{
    out = Image(w, h);
    uint32_t c = Colour(res, "colour", 0x808080);
    std::string recipe = res.Field("recipe", "flat");
    uint32_t seed = Seed(res);
    // Brightness from 0.8 on the first frame to 1.2 on the last; three frames give 0.8, 1.0 and
    // 1.2. A single frame would divide by zero, so it gets the plain colour.
    double step = frames > 1 ? 0.8 + 0.4 * frame / (frames - 1) : 1.0;
    if (recipe == "box") {
        DialogueBox(out, c);
    } else if (recipe == "fire") {
        Fire(out, c, frame, seed);
    } else if (recipe == "tree") {
        Tree(out, c, seed, res.Field("apples") == "1", res.IntField("crown", w));
    } else if (recipe == "portrait") {
        Portrait(out, c, Colour(res, "colour2", Shade(c, 0.5)), Colour(res, "colour3", 0x3070C0), res.Field("mood", "neutral"),
                 res.Field("look") == "nightmare", seed);
    } else if (recipe == "key") {
        KeyPicture(out, c, seed);
    } else if (recipe == "popup") {
        Popup(out, c);
        // The text goes on after the panel. Starting at h + 2 with a width of w - h - 8 it ends 6
        // texels before the right edge. Text shrinks a long title to fit, beginning at 14 pixels;
        // without a title field the resource's name is shown.
        if (!Text(out, h + 2, h * 0.36, "Trophy unlocked!", 10, w - h - 8, 0xE0C060) ||
            !Text(out, h + 2, h * 0.8, res.Field("title", res.name), 14, w - h - 8, 0xFFFFFF)) {
            error = res.name + ": the font " + TEXT_FACE + " cannot be read";
            return false;
        }
    } else if (recipe == "glow") {
        Glow(out, c, Colour(res, "colour2", 0xFFFFFF));
    } else if (recipe == "flowers") {
        Flowers(out, c, seed);
    } else if (recipe == "flat") {
        out.Fill(0, 0, w, h, Shade(c, step));
    } else {
        error = res.name + ": the picture recipe \"" + recipe + "\" is not known";
        return false;
    }
    return true;
}

}  // namespace Pictures
