// Assets: textures, masks, fonts and sounds made from the manifest's recipes. See Assets.h.
#include "Assets.h"

#include "Pictures.h"

#include <png.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace Assets {

namespace {

using Pictures::Image;

// libpng calls this many times per image with pieces of the encoded stream. The target vector
// comes back through the io pointer that EncodePng registers, so that pointer must stay a
// std::vector<uint8_t>*; any other type there would be written through blindly.
void WritePng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Empty because a vector has nothing to flush. It is still passed to png_set_write_fn, since
// libpng replaces a null flush function with its own, which treats the io pointer as a FILE*.
void FlushPng(png_structp) {}

// Encodes to memory as 8-bit RGBA without interlacing. It expects image.rgba to hold width *
// height * 4 bytes, rows from top to bottom without padding. On failure out may already hold part
// of a stream, so callers drop it.
bool EncodePng(const Image& image, std::vector<uint8_t>& out, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // The info struct is only asked for when the write struct exists, so png may be null here;
    // png_destroy_write_struct accepts that.
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng cannot be started";
        return false;
    }
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // It has to come before the first png_set or png_write call, and png and info must not be
    // reassigned after it, or their values would be undefined in the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "a texture page cannot be encoded as PNG";
        return false;
    }
    out.clear();
    png_set_write_fn(png, &out, WritePng, FlushPng);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; y++) {
        // libpng takes a non-const row pointer but only reads from it when writing, hence the
        // const_cast. The offset is computed in size_t: row 10 of an image 32 wide starts at byte
        // 10 * 32 * 4 = 1280.
        png_write_row(png, const_cast<png_bytep>(&image.rgba[size_t(y) * size_t(image.width) * 4]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Texture pages: images packed in shelves, tallest first, with clear texels between them
// ---------------------------------------------------------------------------------------------------

constexpr int PAGE_SIZE = 1024;
// Added to the right of an image and below a shelf. The fit tests leave it out, so an image of the
// full 1024 texels still fits at x = 0.
constexpr int GAP = 2;

// Pack images onto new pages of game; entry k of the result is the page entry of images[k]. An image
// marked alone gets a page of its own, of its own size: a texture that 3-D drawing repeats across a face
// wraps onto itself only when nothing else shares its page.
bool Pack(const std::vector<Image>& images, const std::vector<bool>& alone, DataFile::Game& game,
          std::vector<int32_t>& entries, std::string& error)
{
    std::vector<size_t> order;
    for (size_t i = 0; i < images.size(); i++) {
        if (!alone[i]) order.push_back(i);
    }
    // Descending height makes the first image of a shelf its tallest, so little room is lost below
    // the others. The sort is stable so that images of equal height keep their manifest order and
    // the layout is the same on each build.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return images[a].height > images[b].height; });
    struct Place {
        int page, x, y;
    };
    std::vector<Place> places(images.size());
    int page = 0, x = 0, y = 0, shelf = 0;
    for (size_t i : order) {
        const Image& image = images[i];
        // Both sizes are limited before placing, because the steps below rely on an image fitting
        // at the corner of an empty page; without this check a new page would not help and texels
        // would be copied outside the sheet.
        if (image.width > PAGE_SIZE || image.height > PAGE_SIZE) {
            error = "an image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    " does not fit on a texture page";
            return false;
        }
        // Opens a new shelf when the row is full. Two images 600 wide and 100 high: the first goes
        // to (0, 0) and leaves x = 602; 602 + 600 is over 1024, so the second goes to (0, 102).
        if (x + image.width > PAGE_SIZE) {
            x = 0;
            y += shelf + GAP;
            shelf = 0;
        }
        // Tested after the shelf step, since that step may have moved y down. With a shelf 600
        // high above it, an image 500 high would start at 602 and end at 1102, so it opens the
        // next page at (0, 0) instead.
        if (y + image.height > PAGE_SIZE) {
            page++;
            x = y = shelf = 0;
        }
        places[i] = {page, x, y};
        x += image.width + GAP;
        shelf = std::max(shelf, image.height);
    }
    // Page numbers in places count from the first page this call adds. Pages already in the game
    // keep their numbers, and firstPage is added back when the page entries are written.
    int firstPage = int(game.texturePages.size());
    // page is 0 even when nothing was placed, so the order.empty() test is what stops a game with
    // only alone images from getting a sheet that no page entry refers to.
    for (int p = 0; p <= page && !order.empty(); p++) {
        Image sheet(PAGE_SIZE, PAGE_SIZE);
        for (size_t i = 0; i < images.size(); i++) {
            if (places[i].page != p) continue;
            for (int row = 0; row < images[i].height; row++) {
                std::copy_n(&images[i].rgba[size_t(row) * size_t(images[i].width) * 4], size_t(images[i].width) * 4,
                            &sheet.rgba[(size_t(places[i].y + row) * PAGE_SIZE + size_t(places[i].x)) * 4]);
            }
        }
        DataFile::TexturePage texture;
        if (!EncodePng(sheet, texture.image, error)) return false;
        game.texturePages.push_back(std::move(texture));
    }
    for (size_t i = 0; i < images.size(); i++) {
        if (!alone[i]) continue;
        // The next free page, again relative to firstPage. It must be read before the push_back
        // below, which makes size() one larger.
        places[i] = {int(game.texturePages.size()) - firstPage, 0, 0};
        DataFile::TexturePage texture;
        if (!EncodePng(images[i], texture.image, error)) return false;
        game.texturePages.push_back(std::move(texture));
    }
    entries.clear();
    for (size_t i = 0; i < images.size(); i++) {
        auto w = int16_t(images[i].width), h = int16_t(images[i].height);
        // The entry is read by position, so the order of these values matters. The image size goes
        // into all three width and height pairs, with zeros as the pair after the first. The
        // int16_t casts hold because sizes and positions do not exceed PAGE_SIZE.
        game.pageEntries.push_back({int16_t(places[i].x), int16_t(places[i].y), w, h, 0, 0, w, h, w, h,
                                    int16_t(firstPage + places[i].page)});
        // An index into the whole game's pageEntries, not into this batch, so it stays right when
        // the game already had entries. The result follows the order of images, not the packing
        // order.
        entries.push_back(int32_t(game.pageEntries.size() - 1));
    }
    return true;
}

// Stores a record at its manifest index, growing the list when needed. Index 5 in an empty list
// makes six slots, of which 0 to 4 stay empty optionals for unused indices. The index must not be
// negative, and a second record at the same index replaces the first.
template <typename T>
void Put(std::vector<std::optional<T>>& list, int index, T record)
{
    if (list.size() <= size_t(index)) list.resize(size_t(index) + 1);
    list[size_t(index)] = std::move(record);
}

// Reads the recipe's size, 32 by 32 when it gives none. The upper limit is the page size, which
// also keeps images that skip Pack's own size check within range of its int16_t fields.
bool Size(const Manifest::Resource& res, int& w, int& h, std::string& error)
{
    w = res.IntField("width", 32);
    h = res.IntField("height", 32);
    if (w < 1 || h < 1 || w > PAGE_SIZE || h > PAGE_SIZE) {
        error = res.name + ": a size of " + std::to_string(w) + "x" + std::to_string(h) + " is not possible";
        return false;
    }
    return true;
}

// Works in three stages: draw the pictures, pack them in one call, then build the records from the
// returned page entries. images, owners, alone and entries are parallel vectors, so whatever adds
// an image must add its owner as well.
bool FillImages(const Manifest::Game& manifest, DataFile::Game& game, std::string& error)
{
    std::vector<Image> images;
    // Leads from an image back to its recipe: which manifest list it came from and the position in
    // that list, which is not the resource's index. A sprite of four frames has four owners with
    // the same position.
    struct Owner {
        bool sprite;
        size_t resource;
    };
    std::vector<Owner> owners;
    for (size_t i = 0; i < manifest.backgrounds.size(); i++) {
        int w = 0, h = 0;
        if (!Size(manifest.backgrounds[i], w, h, error)) return false;
        Image image(w, h);
        if (!Pictures::Background(manifest.backgrounds[i], w, h, image, error)) return false;
        images.push_back(std::move(image));
        owners.push_back({false, i});
    }
    for (size_t i = 0; i < manifest.sprites.size(); i++) {
        const Manifest::Resource& res = manifest.sprites[i];
        int w = 0, h = 0;
        if (!Size(res, w, h, error)) return false;
        // Out-of-range frame counts are pulled into range rather than refused: 0 becomes 1, so a
        // sprite has at least one frame, and 100 becomes 64.
        int frames = std::clamp(res.IntField("frames", 1), 1, 64);
        for (int f = 0; f < frames; f++) {
            Image image(w, h);
            if (!Pictures::SpriteFrame(res, w, h, f, frames, image, error)) return false;
            images.push_back(std::move(image));
            owners.push_back({true, i});
        }
    }
    // Backgrounds are the textures of the 3-D rooms and models, drawn repeated: each on its own page.
    std::vector<bool> alone;
    for (const Owner& owner : owners) alone.push_back(!owner.sprite);
    std::vector<int32_t> entries;
    if (!Pack(images, alone, game, entries, error)) return false;

    for (size_t i = 0; i < images.size(); i++) {
        if (owners[i].sprite) continue;
        const Manifest::Resource& res = manifest.backgrounds[owners[i].resource];
        DataFile::Background record;
        record.name = res.name;
        record.pageEntry = entries[i];
        Put(game.backgrounds, res.index, record);
    }
    // One record per manifest sprite, gathered here first because its frames arrive as separate
    // images. They were pushed one after another in frame order, so frames and masks come out in
    // that order too.
    std::vector<DataFile::Sprite> sprites(manifest.sprites.size());
    for (size_t i = 0; i < images.size(); i++) {
        if (!owners[i].sprite) continue;
        const Manifest::Resource& res = manifest.sprites[owners[i].resource];
        DataFile::Sprite& sprite = sprites[owners[i].resource];
        const Image& image = images[i];
        sprite.name = res.name;
        sprite.width = image.width;
        sprite.height = image.height;
        sprite.xorigin = res.IntField("xorigin", 0);
        sprite.yorigin = res.IntField("yorigin", 0);
        sprite.frames.push_back(entries[i]);
        // A precise mask follows the image's opaque texels; otherwise the mask is the solid box.
        sprite.precise = res.Field("mask") == "precise";
        // One byte per texel, row by row, 1 for solid. It starts as all ones, which is the
        // finished box mask; only a precise sprite overwrites it, with 1 wherever alpha is not
        // zero, so faint texels count as solid.
        std::vector<uint8_t> mask(size_t(image.width) * size_t(image.height), 1);
        if (sprite.precise) {
            for (int y = 0; y < image.height; y++)
                for (int x = 0; x < image.width; x++) mask[size_t(y) * size_t(image.width) + size_t(x)] = image.Alpha(x, y) != 0;
        }
        sprite.masks.push_back(std::move(mask));
    }
    for (DataFile::Sprite& sprite : sprites) {
        // The bounding box holds every solid texel of every frame.
        int left = sprite.width, top = sprite.height, right = -1, bottom = -1;
        // The limits start outside the image, left and top at the size and right and bottom at -1,
        // so the first solid texel sets all four. They are inclusive: a 32 by 32 box mask gives 0,
        // 0, 31, 31.
        for (const std::vector<uint8_t>& mask : sprite.masks) {
            for (int y = 0; y < sprite.height; y++) {
                for (int x = 0; x < sprite.width; x++) {
                    if (mask[size_t(y) * size_t(sprite.width) + size_t(x)] == 0) continue;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        }
        // right is still -1 when no frame has a solid texel, as with a fully clear precise sprite.
        // The box then becomes the single texel at the origin instead of an inverted one.
        if (right < 0) left = top = right = bottom = 0;
        sprite.left = left, sprite.top = top, sprite.right = right, sprite.bottom = bottom;
    }
    // The manifest position i becomes the game index only here. The records are moved out, so
    // sprites must not be read after this loop.
    for (size_t i = 0; i < sprites.size(); i++) Put(game.sprites, manifest.sprites[i].index, std::move(sprites[i]));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------------------------------

constexpr const char* FONT_FOLDER = "/usr/share/fonts/truetype/dejavu/";

// Turns each font recipe into a rasterised font. RasteriseFont is given the game as well as the
// font record, so it runs after FillImages has added its pages and entries.
bool FillFonts(const Manifest::Game& manifest, DataFile::Game& game, std::string& error)
{
    for (const Manifest::Resource& res : manifest.fonts) {
        std::string face = res.Field("face", "DejaVuSans.ttf");
        // A face with a slash is used as a path as it stands; a bare file name is looked for in
        // FONT_FOLDER.
        std::string path = face.find('/') == std::string::npos ? FONT_FOLDER + face : face;
        int first = res.IntField("first", 32), last = res.IntField("last", 127);
        // Checked as int before the casts to uint16_t below, which would otherwise wrap: 65536
        // would turn into 0. A range of one character, with first equal to last, is allowed.
        if (first < 0 || last < first || last > 0xFFFF) {
            error = res.name + ": the character range " + std::to_string(first) + " to " + std::to_string(last) +
                    " is not possible";
            return false;
        }
        DataFile::Font font;
        font.name = res.name;
        // Drops the extension, so DejaVuSans.ttf gives DejaVuSans. Without a dot rfind returns
        // npos and substr keeps the whole name.
        font.faceName = face.substr(0, face.rfind('.'));
        font.bold = res.IntField("bold", 0) != 0;
        if (!DataFile::RasteriseFont(path, res.IntField("size", 12), uint16_t(first), uint16_t(last), game, font, error)) {
            error = res.name + ": " + error;
            return false;
        }
        Put(game.fonts, res.index, font);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Sounds: effects synthesised as 22050 Hz mono WAV; voice lines spoken by espeak-ng and music loops
// synthesised here, both encoded as Ogg Vorbis by oggenc (a fixed stream serial, so the bytes repeat)
// ---------------------------------------------------------------------------------------------------

constexpr uint32_t RATE = 22050;
// The most child processes RunAll keeps alive at one time.
constexpr int TOOLS_AT_ONCE = 6;

// A small deterministic generator for noise.
struct Noise {
    // The whole state of the generator: the same seed gives the same sequence, which the
    // repeatable sound bytes depend on. Copying a Noise forks the sequence, so code that should
    // carry on with it takes it by reference.
    uint32_t state;
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        // Uses the upper 24 bits. They range from 0 to 2^24 - 1, so dividing by 2^23 and
        // subtracting 1 gives a value from -1 up to but not including 1.
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

// Clamps first, because converting an out-of-range value to int16_t would wrap a loud peak to the
// other sign. Full scale is 32000, so 0.5 becomes 16000 and anything above 1 stays at 32000.
int16_t Sample(double v)
{
    return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0));
}

// A short effect: a falling tone with some noise, pitched by the sound's index, fading out.
std::vector<int16_t> Effect(int index, double seconds)
{
    size_t count = size_t(seconds * RATE);
    std::vector<int16_t> out(count);
    Noise noise{uint32_t(index) * 7919u + 1};
    double phase = 0;
    // One of five pitches from 220 to 1100 Hz. Index 7 gives 220 * (1 + 2) = 660 Hz, and the
    // factor below lets it fall to 40 percent of that, 264 Hz, by the end.
    double start = 220.0 * (1 + index % 5);
    for (size_t i = 0; i < count; i++) {
        double t = double(i) / double(count);
        // The phase is summed step by step because the frequency changes with each sample;
        // computing it as frequency times time would bend the pitch wrongly.
        phase += 2 * PI * start * (1.0 - 0.6 * t) / RATE;
        double env = (1 - t) * (1 - t);
        // Tone and noise together reach at most 0.65, so an effect is not clipped. The squared
        // envelope ends near zero, which avoids a click at the end.
        out[i] = Sample(env * (0.5 * std::sin(phase) + 0.15 * noise.Next()));
    }
    return out;
}

// ----- Music: a melody, a bass line, chords and drums over a chord progression, one loop long ------

struct Style {
    const char* name;
    double bpm;
    int root;                 // MIDI note of the key's tonic
    bool minor;
    int progression[8];       // scale degree (0-based) of each bar's chord
    int melodyWave;           // 0 soft sine, 1 plucked, 2 bell
    double drums;             // loudness of the drum kit (0 none)
    // Delay of the off-beat eighths as a fraction of a beat, for melody and hats alike. At 120 bpm
    // a beat lasts 0.5 s, so 0.1 delays them by 0.05 s.
    double swing;
};

// Recipes pick a row by name. Root 57 with minor set is A minor, where the degrees 0, 5, 3, 4 are
// the chords on A, F, D and E. Besides the scale, minor also selects the sparser bass, the longer
// rests and the heartbeat drums in Music.
const Style STYLES[] = {
    // Slow, minor, bells over a low drone and a heartbeat drum.
    {"haunted", 72, 57, true, {0, 5, 3, 4, 0, 5, 6, 4}, 2, 0.5, 0.0},
    // Walking pace, major, plucked melody, light drums.
    {"outdoor", 96, 62, false, {0, 4, 5, 3, 0, 4, 3, 4}, 1, 0.6, 0.0},
    // Lively, major, a festive tune with a full beat.
    {"town", 120, 60, false, {0, 3, 4, 0, 5, 3, 4, 4}, 0, 1.0, 0.1},
};

// Returns a pointer into the static table, or null for an unknown name, which FillSounds reports
// as an error.
const Style* FindStyle(const std::string& name)
{
    for (const Style& style : STYLES)
        if (name == style.name) return &style;
    return nullptr;
}

// Equal temperament with note 69 at 440 Hz; 12 notes are one octave, so 57 gives 220 Hz.
double NoteFrequency(double midi)
{
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// The MIDI note of scale degree d (any integer) in the style's key.
int Degree(const Style& style, int d)
{
    static const int MAJOR[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int MINOR[7] = {0, 2, 3, 5, 7, 8, 10};
    // Rounds down for negative degrees too, where plain division would round towards zero. For d =
    // -1 this gives octave -1 and step 6, the seventh note of the octave below; for d = -7, octave
    // -1 and step 0. The step thus stays within 0 to 6, as the tables need.
    int octave = d >= 0 ? d / 7 : -((-d + 6) / 7);
    int step = d - octave * 7;
    return style.root + 12 * octave + (style.minor ? MINOR : MAJOR)[step];
}

// Adds a note into the loop; what rings past the end wraps to the start, so the loop joins seamlessly.
void AddNote(std::vector<double>& mix, double start, double length, double freq, double volume, int wave)
{
    size_t n = mix.size();
    size_t first = size_t(start * RATE);
    // The note is computed past its nominal length so that it can die away: 1.2 s more for a bell
    // and 0.15 s for the others.
    size_t count = size_t((length + (wave == 2 ? 1.2 : 0.15)) * RATE);
    double attack = wave == 0 ? 0.03 : 0.004;
    for (size_t i = 0; i < count; i++) {
        double t = double(i) / RATE;
        double env;
        // The soft wave sinks from 1 to 0.7 over its length and then decays from that same 0.7, so
        // there is no jump where the note ends. The other waves decay from the start and use
        // length only to decide how long they are computed.
        if (wave == 0) env = std::min(1.0, t / attack) * (t < length ? 1.0 - 0.3 * t / length : 0.7 * std::exp(-(t - length) * 25));
        else env = std::min(1.0, t / attack) * std::exp(-t * (wave == 1 ? 4.0 : 2.2));
        double p = 2 * PI * freq * t;
        double v;
        // The bell's overtones at 2.76 and 5.4 times the base are not whole multiples, which gives
        // the metallic sound. Higher partials fade faster, as they do in the plucked wave.
        if (wave == 2) v = std::sin(p) + 0.4 * std::sin(2.76 * p) * std::exp(-t * 6) + 0.2 * std::sin(5.4 * p) * std::exp(-t * 9);
        else if (wave == 1) v = std::sin(p) + 0.5 * std::sin(2 * p) * std::exp(-t * 8) + 0.25 * std::sin(3 * p) * std::exp(-t * 12);
        else v = std::sin(p) + 0.25 * std::sin(2 * p) + 0.1 * std::sin(3 * p);
        mix[(first + i) % n] += volume * env * v;
    }
}

// Wraps past the end of the loop as AddNote does. The noise comes in by reference and runs on from
// hit to hit, so successive snares and hats are not identical copies.
void AddDrum(std::vector<double>& mix, double start, int kind, double volume, Noise& noise)
{
    size_t n = mix.size();
    size_t first = size_t(start * RATE);
    size_t count = size_t((kind == 0 ? 0.25 : kind == 1 ? 0.18 : 0.05) * RATE);
    double phase = 0;
    for (size_t i = 0; i < count; i++) {
        double t = double(i) / RATE;
        double v;
        if (kind == 0) {  // kick: a sine falling from 120 to 45 Hz
            // The falling pitch needs a summed phase, as in Effect.
            phase += 2 * PI * (45 + 75 * std::exp(-t * 30)) / RATE;
            v = std::sin(phase) * std::exp(-t * 12);
        } else if (kind == 1) {  // snare: noise and a short tone
            v = (0.7 * noise.Next() + 0.3 * std::sin(2 * PI * 190 * t)) * std::exp(-t * 22);
        } else {  // hat: quiet noise tick
            v = 0.5 * noise.Next() * std::exp(-t * 90);
        }
        mix[(first + i) % n] += volume * v;
    }
}

// Renders one loop from a style, with the sound's index as seed: two sounds of one style get
// different melodies, and the same sound gets the same samples on each build. FillSounds relies on
// that when it hashes them for the cache.
std::vector<int16_t> Music(const Style& style, int index, double seconds)
{
    double beat = 60.0 / style.bpm;
    // The length is rounded to whole bars so that the loop joins on a beat. At 72 bpm a bar lasts
    // 3.33 s, so 30 s become 9 bars; 0.5 s would round to 0 and is raised to 1, which also keeps
    // the mix from being empty.
    int bars = std::max(1, int(std::lround(seconds / (4 * beat))));
    std::vector<double> mix(size_t(bars * 4 * beat * RATE), 0.0);
    // Melody and drums draw from separate generators, so a change to the drum pattern leaves the
    // tune as it was.
    Noise pick{uint32_t(index) * 104729u + 3};
    Noise hiss{uint32_t(index) * 7u + 11};
    // The melody: chord tones on strong beats, steps between; each half of the eight-bar progression
    // starts its picks afresh, so the second half repeats the first half's rhythm and contour.
    int previous = 7;
    for (int bar = 0; bar < bars; bar++) {
        if (bar % 4 == 0) pick = Noise{uint32_t(index) * 104729u + 3};
        int chord = style.progression[bar % 8];
        double barStart = bar * 4 * beat;
        // Chord pad and bass.
        for (int k = 0; k < 3; k++)
            AddNote(mix, barStart, 4 * beat * 0.95, NoteFrequency(Degree(style, chord + 2 * k)), 0.05, 0);
        double bassNote = NoteFrequency(Degree(style, chord) - 24);
        for (int b = 0; b < 4; b++) {
            if (style.minor && b % 2 == 1) continue;
            // In major styles the third beat takes the chord's fifth, four scale degrees up. The
            // 24 taken off lowers the bass by two octaves.
            double bassFreq = b == 2 && !style.minor ? NoteFrequency(Degree(style, chord + 4) - 24) : bassNote;
            AddNote(mix, barStart + b * beat, beat * (style.minor ? 1.9 : 0.9), bassFreq, 0.22, 1);
        }
        // Melody: eighth notes with rests, leaning towards chord tones.
        for (int e = 0; e < 8; e++) {
            // Drawn before the rest is decided, so each eighth uses exactly one number whether it
            // sounds or not, and changing a rest threshold does not shift the later picks. r lies
            // from 0 up to but not including 1.
            double r = (pick.Next() + 1) / 2;
            if (e % 2 == 1 && r < (style.minor ? 0.6 : 0.3)) continue;
            int target;
            if (e % 2 == 0) {
                static const int TONES[3] = {0, 2, 4};
                // Picks root, third or fifth, an octave up; 2.999 keeps the index at 2 or below.
                // The loops then shift by octaves to within 4 degrees of the last note: chord 5
                // with tone 4 gives 16, which after 7 becomes 9.
                target = chord + TONES[size_t(r * 2.999)] + 7;
                while (target - previous > 4) target -= 7;
                while (previous - target > 4) target += 7;
            } else {
                target = previous + (r < 0.5 ? -1 : 1);
            }
            // Keeps the tune in a range of 11 scale degrees. This may move a note off its chord
            // tone, and previous takes the clamped value so that the next step starts from what is
            // really played.
            target = std::clamp(target, 3, 13);
            previous = target;
            double swing = e % 2 == 1 ? style.swing * beat : 0.0;
            // On a strong eighth r above 0.7 also means the chord's fifth was picked, so those
            // notes are the ones held into the next eighth.
            double length = beat / 2 * (e % 2 == 0 && r > 0.7 ? 1.8 : 0.9);
            AddNote(mix, barStart + e * beat / 2 + swing, length, NoteFrequency(Degree(style, target)),
                    style.melodyWave == 2 ? 0.16 : 0.2, style.melodyWave);
        }
        // Drums.
        if (style.drums > 0) {
            for (int b = 0; b < 4; b++) {
                double at = barStart + b * beat;
                if (style.minor) {
                    // The heartbeat: a kick and a weaker one 0.3 beats later, on the first and
                    // third beats only. The continue keeps minor styles clear of the snare and
                    // hats below.
                    if (b == 0 || b == 2) {
                        AddDrum(mix, at, 0, 0.5 * style.drums, hiss);
                        AddDrum(mix, at + beat * 0.3, 0, 0.3 * style.drums, hiss);
                    }
                    continue;
                }
                if (b % 2 == 0) AddDrum(mix, at, 0, 0.55 * style.drums, hiss);
                else AddDrum(mix, at, 1, 0.3 * style.drums, hiss);
                AddDrum(mix, at, 2, 0.15 * style.drums, hiss);
                AddDrum(mix, at + beat / 2 + style.swing * beat, 2, 0.1 * style.drums, hiss);
            }
        }
    }
    // Scales the loop so that its loudest sample reaches 0.85, or 27200 after Sample. Only the
    // balance between the parts' volumes therefore matters, not their sum. The tiny start value
    // avoids dividing by zero for a silent mix.
    double peak = 1e-9;
    for (double v : mix) peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> out(mix.size());
    for (size_t i = 0; i < mix.size(); i++) out[i] = Sample(mix[i] * 0.85 / peak);
    return out;
}

// ----- Voices: each speaker's espeak-ng settings -----------------------------------------------

struct Speaker {
    const char* name;
    const char* voice;  // espeak-ng voice and variant
    int pitch;          // 0-99
    int speed;          // words a minute
};

// Looked up by name, so the order is free. Voice, pitch and speed go into the cache fingerprint,
// so changing a row makes only that speaker's lines be spoken again.
const Speaker SPEAKERS[] = {
    {"Pearwillow", "en-us+f4", 85, 165},
    {"Morrow", "en-gb+f2", 55, 160},
    {"Ashfeld", "en-us+m3", 58, 175},
    {"Tobrin", "en-us+m1", 42, 160},
    {"Barrok", "en-us+m2", 28, 140},
    {"Nivella", "en-gb+f3", 62, 150},
    {"Mirrathe", "en-gb+f5", 40, 125},
    {"Wickfern", "en-gb-scotland+m4", 45, 150},
    {"Lesk", "en-us+m6", 35, 150},
    {"Quilla", "en-us+f1", 75, 170},
    {"Nightmare", "en-us+m7", 15, 115},
};

const Speaker* FindSpeaker(const std::string& name)
{
    for (const Speaker& speaker : SPEAKERS)
        if (name == speaker.name) return &speaker;
    return nullptr;
}

// ----- Running the encoding tools -----------------------------------------------------------------

// Runs the commands (no shell; each an argument list), a few at a time; false with the failing
// command's label in error when a command cannot start or ends with an error.
bool RunAll(const std::vector<std::vector<std::string>>& commands, const std::vector<std::string>& labels,
            std::string& error)
{
    // Maps each running child to its position in commands, so that a finished one, in whatever
    // order they end, leads back to its label.
    std::map<pid_t, size_t> running;
    size_t next = 0;
    bool ok = true;
    while (next < commands.size() || !running.empty()) {
        while (ok && next < commands.size() && running.size() < size_t(TOOLS_AT_ONCE)) {
            std::vector<char*> argv;
            // The pointers refer to the strings in commands, which must stay unchanged until the
            // spawn below returns. The list has to end with a null pointer.
            for (const std::string& arg : commands[next]) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            // Only standard output is discarded; standard error is inherited, so the tools' own
            // messages still reach the user.
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            // posix_spawnp returns the error number itself instead of setting errno, so that value
            // goes to strerror.
            if (result != 0) {
                error = labels[next] + ": " + commands[next][0] + " cannot be started (" + std::strerror(result) +
                        "); scripts/install-deps installs it";
                ok = false;
                break;
            }
            running[pid] = next++;
        }
        // After a failure nothing new is started, but the outer loop goes on until running is
        // empty, so the children already started are still waited for.
        if (!ok) next = commands.size();
        if (running.empty()) break;
        int status = 0;
        // Waits for whichever child ends first, so a slow one does not hold up free slots. This
        // also collects children started elsewhere in the process; those are not in running and
        // are skipped below.
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto it = running.find(done);
        if (it == running.end()) continue;
        // A child ended by a signal counts as failed too. The test of ok keeps the first error
        // message when others fail afterwards.
        if (ok && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
            error = labels[it->second] + ": " + commands[it->second][0] + " failed";
            ok = false;
        }
        running.erase(it);
    }
    return ok;
}

// A folder for the tools' files, removed with everything in it when the holder goes.
struct WorkFolder {
    // Empty when the folder could not be made; users must check it. The holder must not be copied,
    // as the first copy to go would delete the folder under the other.
    std::string path;
    WorkFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/mkgame-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated
        // buffer rather than the string's constant one.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) path = buffer.data();
    }
    ~WorkFolder()
    {
        if (path.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The samples of a 16-bit PCM WAV file (the data chunk), empty when it holds none.
size_t WaveSampleCount(const std::vector<uint8_t>& wav)
{
    // Chunks start after the 12-byte RIFF header. Each has a 4-byte name and a 4-byte
    // little-endian size, and odd sizes are followed by a padding byte, hence the step of 8 + size
    // + (size & 1).
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        uint32_t size = uint32_t(wav[at + 4]) | uint32_t(wav[at + 5]) << 8 | uint32_t(wav[at + 6]) << 16 |
                        uint32_t(wav[at + 7]) << 24;
        // The stated size is limited to the bytes that are really there, since a writer that
        // streams its output may leave a placeholder in the header. Two bytes make one sample.
        if (std::memcmp(&wav[at], "data", 4) == 0) return std::min<size_t>(size, wav.size() - at - 8) / 2;
        at += 8 + size_t(size) + (size & 1);
    }
    return 0;
}

// 64-bit FNV-1a over a few byte strings: the name of a cached encoding.
struct Fingerprint {
    uint64_t value = 14695981039346656037ull;
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; i++) value = (value ^ bytes[i]) * 1099511628211ull;
        // Without it the parts "ab", "c" and "a", "bc" would hash alike, and different settings
        // could share a cached file.
        value = (value ^ 0xFF) * 1099511628211ull;  // a separator between the parts
    }
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    std::string Hex() const
    {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
        return text;
    }
};

// Bump when the way voices or music are made changes, so that older cached encodings are not used.
constexpr const char* CACHE_VERSION = "sounds 1";

// One voice line or music loop to encode: the tools' commands and the name of its cached Ogg file.
struct Encoding {
    // Points into manifest.sounds, so the manifest must outlive the job.
    const Manifest::Resource* res;
    std::vector<std::string> speak;  // espeak-ng's command, none for music
    std::vector<std::string> encode;
    std::string wav, ogg, cached;
};

// Effects are finished in the first pass; voices and music become jobs. The jobs run in two
// rounds, speech and then encoding, and the last loop collects the results. An early return leaves
// nothing behind in the work folder, because work's destructor removes it.
bool FillSounds(const Manifest::Game& manifest, const std::string& cacheFolder, DataFile::Game& game,
                std::string& error)
{
    if (manifest.sounds.empty()) return true;
    game.audioGroups = {"audiogroup_default"};
    WorkFolder work;
    if (work.path.empty()) {
        error = std::string("no folder for the sound tools can be made: ") + std::strerror(errno);
        return false;
    }
    std::error_code ignored;
    if (!cacheFolder.empty()) std::filesystem::create_directories(cacheFolder, ignored);
    // First pass: effects are made here; voice texts and music loops go to files for the tools.
    std::vector<Encoding> encodings;
    for (const Manifest::Resource& res : manifest.sounds) {
        std::string kind = res.Field("kind", "effect");
        double seconds = std::strtod(res.Field("seconds", "0.5").c_str(), nullptr);
        // Written as a negated range so that NaN is refused too. Text that is not a number reads
        // as 0 and fails here as well. The check covers voice lines, although their length comes
        // from the spoken text.
        if (!(seconds > 0 && seconds <= 60)) {
            error = res.name + ": a length of " + res.Field("seconds") + " seconds is not possible";
            return false;
        }
        if (kind == "effect") {
            game.soundData.emplace_back(DataFile::WaveFile(Effect(res.index, seconds), RATE, 1));
            DataFile::Sound sound;
            sound.name = res.name;
            sound.kind = DataFile::SOUND_UNCOMPRESSED;
            sound.extension = ".wav";
            sound.fileName = res.name + ".wav";
            // Read after the data is appended. Effects are appended in this pass and encoded
            // sounds in the last, so data order differs from sound index order, and dataIndex is
            // what links the two.
            sound.dataIndex = int32_t(game.soundData.size() - 1);
            Put(game.sounds, res.index, sound);
            continue;
        }
        Encoding job;
        job.res = &res;
        std::string base = work.path + "/" + std::to_string(res.index);
        job.wav = base + ".wav";
        job.ogg = base + ".ogg";
        Fingerprint fingerprint;
        fingerprint.Add(std::string(CACHE_VERSION));
        if (kind == "voice") {
            // A separate say field, when given, is what gets spoken, so it can be spelt for the
            // synthesiser while text stays as written.
            std::string text = res.Field("say", res.Field("text"));
            if (text.empty()) {
                error = res.name + ": a voice line needs its text";
                return false;
            }
            const Speaker* speaker = FindSpeaker(res.Field("speaker"));
            if (speaker == nullptr) {
                error = res.name + ": the speaker \"" + res.Field("speaker") + "\" is not known";
                return false;
            }
            job.speak = {"espeak-ng", "-v", speaker->voice, "-p", std::to_string(speaker->pitch), "-s",
                         std::to_string(speaker->speed), "-w", job.wav, "-f", base + ".txt"};
            fingerprint.Add(text);
            // Arguments 1 to 6 are the voice, pitch and speed settings. The later ones are paths
            // in the work folder, whose name changes with each run, and would make the cache miss
            // each time. Keep this range in step with the list above.
            for (size_t i = 1; i < 7; i++) fingerprint.Add(job.speak[i]);
            if (!WriteWhole(base + ".txt", std::vector<uint8_t>(text.begin(), text.end()))) {
                error = res.name + ": the text cannot be written for espeak-ng";
                return false;
            }
        } else if (kind == "music") {
            const Style* style = FindStyle(res.Field("style"));
            if (style == nullptr) {
                error = res.name + ": the music style \"" + res.Field("style") + "\" is not known";
                return false;
            }
            std::vector<uint8_t> wav = DataFile::WaveFile(Music(*style, res.index, seconds), RATE, 1);
            // Hashes the rendered samples, so a change to the tune, style or length gives a new
            // cache name by itself. The price is that music is rendered even when its encoding is
            // cached.
            fingerprint.Add(wav.data(), wav.size());
            if (!WriteWhole(job.wav, wav)) {
                error = res.name + ": the music cannot be written for oggenc";
                return false;
            }
        } else {
            error = res.name + ": the sound kind \"" + kind + "\" is not known";
            return false;
        }
        // The serial is fixed by the sound's index: the same input gives the same bytes on every build.
        job.encode = {"oggenc", "-Q", "-q", kind == "music" ? "4" : "2", "-s", std::to_string(1000 + res.index),
                      "-o", job.ogg, job.wav};
        // Quality and serial count towards the name; the output and input paths after them do not,
        // for the same reason as above.
        for (size_t i = 1; i < 6; i++) fingerprint.Add(job.encode[i]);
        if (!cacheFolder.empty()) job.cached = cacheFolder + "/" + fingerprint.Hex() + ".ogg";
        encodings.push_back(std::move(job));
    }
    // The tools run only for what the cache does not hold.
    std::vector<std::vector<std::string>> speak, encode;
    std::vector<std::string> speakLabels, encodeLabels;
    // Pointers into encodings, which is complete by now; adding a job later could move its
    // elements and leave these dangling.
    std::vector<const Encoding*> spoken;
    for (const Encoding& job : encodings) {
        if (!job.cached.empty() && std::filesystem::exists(job.cached, ignored)) continue;
        if (!job.speak.empty()) {
            speak.push_back(job.speak);
            speakLabels.push_back(job.res->name);
            spoken.push_back(&job);
        }
        encode.push_back(job.encode);
        encodeLabels.push_back(job.res->name);
    }
    // The whole speech round must end before encoding starts, because oggenc reads the WAV files
    // that espeak-ng writes.
    if (!RunAll(speak, speakLabels, error)) return false;
    for (const Encoding* job : spoken) {
        std::vector<uint8_t> wav;
        // Asks for at least 2205 samples, a tenth of a second at 22050 Hz, so that a run which
        // ends without error but leaves a nearly empty file is still reported.
        if (!ReadWhole(job->wav, wav) || WaveSampleCount(wav) < RATE / 10) {
            error = job->res->name + ": espeak-ng made no speech";
            return false;
        }
    }
    if (!RunAll(encode, encodeLabels, error)) return false;
    for (const Encoding& job : encodings) {
        std::vector<uint8_t> ogg;
        // The cached file is preferred; for a job that had no cache file, or with no cache folder
        // set, the result is read from the work folder. A failed read leaves ogg empty, which the
        // check below catches.
        bool fromCache = !job.cached.empty() && ReadWhole(job.cached, ogg);
        if (!fromCache) ReadWhole(job.ogg, ogg);
        // An Ogg stream starts with these four bytes. The size is tested first so that memcmp does
        // not read past a short file.
        if (ogg.size() < 4 || std::memcmp(ogg.data(), "OggS", 4) != 0) {
            error = job.res->name + (fromCache ? ": the cached encoding " + job.cached + " is damaged; delete it"
                                                : std::string(": oggenc wrote no Ogg Vorbis stream"));
            return false;
        }
        if (!fromCache && !job.cached.empty()) {
            // Written beside and renamed, so that a build running at the same time never reads half a file.
            std::string partial = job.cached + "." + std::to_string(getpid());
            if (WriteWhole(partial, ogg)) std::filesystem::rename(partial, job.cached, ignored);
            // After a successful rename there is nothing left to remove; otherwise this clears the
            // partial file. Errors are ignored because the cache only saves time and the bytes are
            // already in memory.
            std::filesystem::remove(partial, ignored);
        }
        game.soundData.emplace_back(std::move(ogg));
        DataFile::Sound sound;
        sound.name = job.res->name;
        sound.kind = DataFile::SOUND_COMPRESSED;
        sound.extension = ".ogg";
        sound.fileName = job.res->name + ".ogg";
        sound.dataIndex = int32_t(game.soundData.size() - 1);
        Put(game.sounds, job.res->index, sound);
    }
    return true;
}

}  // namespace

// The stages run in this order and stop at the first failure, with its message in error. The game
// may then be partly filled, so the caller should not use it after false.
bool Fill(const Manifest::Game& manifest, const std::string& cacheFolder, DataFile::Game& game, std::string& error)
{
    return FillImages(manifest, game, error) && FillFonts(manifest, game, error) &&
           FillSounds(manifest, cacheFolder, game, error);
}

}  // namespace Assets
