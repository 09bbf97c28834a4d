// Assets: textures, masks, fonts and sounds made from the manifest's recipes. See Assets.h.
#include "Assets.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Assets {

namespace {

// ---------------------------------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------------------------------

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a texel

    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    void Set(int x, int y, uint32_t rgb, uint8_t alpha = 255)
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = uint8_t(rgb >> 16);
        p[1] = uint8_t(rgb >> 8);
        p[2] = uint8_t(rgb);
        p[3] = alpha;
    }
    uint8_t Alpha(int x, int y) const { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3]; }
    void Fill(int x0, int y0, int x1, int y1, uint32_t rgb)
    {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) Set(x, y, rgb);
    }
    void Disc(double cx, double cy, double r, uint32_t rgb)
    {
        for (int y = int(cy - r); y <= int(cy + r); y++)
            for (int x = int(cx - r); x <= int(cx + r); x++)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) Set(x, y, rgb);
    }
};

uint32_t Colour(const Manifest::Resource& res, const char* key, uint32_t fallback)
{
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
        c = factor <= 1 ? c * factor : c + (255 - c) * std::min(1.0, factor - 1);
        out |= uint32_t(std::lround(std::clamp(c, 0.0, 255.0))) << shift;
    }
    return out;
}

uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        double c = double((a >> shift) & 0xFF) * (1 - t) + double((b >> shift) & 0xFF) * t;
        out |= uint32_t(std::lround(c)) << shift;
    }
    return out;
}

Image BackgroundImage(const Manifest::Resource& res, int w, int h)
{
    Image image(w, h);
    uint32_t a = Colour(res, "colour", 0x808080), b = Colour(res, "colour2", Shade(a, 0.6));
    std::string recipe = res.Field("recipe", "flat");
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint32_t c = a;
            if (recipe == "gradient") c = Mix(a, b, h > 1 ? double(y) / (h - 1) : 0);
            else if (recipe == "checker") c = ((x / 16) + (y / 16)) % 2 == 0 ? a : b;
            image.Set(x, y, c);
        }
    }
    return image;
}

// One frame of a sprite: frames of one sprite differ a little so that animation shows.
Image SpriteImage(const Manifest::Resource& res, int w, int h, int frame, int frames)
{
    Image image(w, h);
    uint32_t c = Colour(res, "colour", 0x808080);
    std::string recipe = res.Field("recipe", "flat");
    double step = frames > 1 ? 0.8 + 0.4 * frame / (frames - 1) : 1.0;
    if (recipe == "box") {
        image.Fill(0, 0, w, h, Shade(c, 0.5));
        image.Fill(2, 2, w - 2, h - 2, Shade(c, step));
    } else if (recipe == "fire") {
        // A flame: a widening triangle from the top, its tip moving with the frame.
        for (int y = 0; y < h; y++) {
            double t = double(y) / h;
            double half = w * 0.45 * t;
            double centre = w / 2.0 + (frame % 2 == 0 ? 1 : -1) * (1 - t) * 2;
            for (int x = 0; x < w; x++)
                if (std::fabs(x + 0.5 - centre) <= half) image.Set(x, y, Mix(0xFFE040, c, t));
        }
    } else if (recipe == "tree") {
        image.Fill(w * 3 / 8, h / 2, w * 5 / 8, h, 0x6B4423);
        image.Disc(w / 2.0, h * 0.3, w * 0.45, c);
        image.Disc(w / 2.0, h * 0.45, w * 0.4, Shade(c, 0.8));
    } else if (recipe == "portrait") {
        image.Fill(0, 0, w, h, Shade(c, 0.4));
        image.Fill(3, 3, w - 3, h - 3, Shade(c, 1.3));
        image.Disc(w / 2.0, h * 0.42, w * 0.22, c);
        image.Fill(w / 4, h * 7 / 10, w * 3 / 4, h - 3, c);
    } else if (recipe == "popup") {
        image.Fill(0, 0, w, h, Shade(c, 0.5));
        image.Fill(2, 2, w - 2, h - 2, c);
        image.Disc(h / 2.0, h / 2.0, h * 0.3, 0xFFD700);
    } else {
        image.Fill(0, 0, w, h, Shade(c, step));
    }
    return image;
}

void WritePng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushPng(png_structp) {}

bool EncodePng(const Image& image, std::vector<uint8_t>& out, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng cannot be started";
        return false;
    }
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
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return images[a].height > images[b].height; });
    struct Place {
        int page, x, y;
    };
    std::vector<Place> places(images.size());
    int page = 0, x = 0, y = 0, shelf = 0;
    for (size_t i : order) {
        const Image& image = images[i];
        if (image.width > PAGE_SIZE || image.height > PAGE_SIZE) {
            error = "an image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    " does not fit on a texture page";
            return false;
        }
        if (x + image.width > PAGE_SIZE) {
            x = 0;
            y += shelf + GAP;
            shelf = 0;
        }
        if (y + image.height > PAGE_SIZE) {
            page++;
            x = y = shelf = 0;
        }
        places[i] = {page, x, y};
        x += image.width + GAP;
        shelf = std::max(shelf, image.height);
    }
    int firstPage = int(game.texturePages.size());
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
        places[i] = {int(game.texturePages.size()) - firstPage, 0, 0};
        DataFile::TexturePage texture;
        if (!EncodePng(images[i], texture.image, error)) return false;
        game.texturePages.push_back(std::move(texture));
    }
    entries.clear();
    for (size_t i = 0; i < images.size(); i++) {
        auto w = int16_t(images[i].width), h = int16_t(images[i].height);
        game.pageEntries.push_back({int16_t(places[i].x), int16_t(places[i].y), w, h, 0, 0, w, h, w, h,
                                    int16_t(firstPage + places[i].page)});
        entries.push_back(int32_t(game.pageEntries.size() - 1));
    }
    return true;
}

template <typename T>
void Put(std::vector<std::optional<T>>& list, int index, T record)
{
    if (list.size() <= size_t(index)) list.resize(size_t(index) + 1);
    list[size_t(index)] = std::move(record);
}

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

bool FillImages(const Manifest::Game& manifest, DataFile::Game& game, std::string& error)
{
    std::vector<Image> images;
    struct Owner {
        bool sprite;
        size_t resource;
    };
    std::vector<Owner> owners;
    for (size_t i = 0; i < manifest.backgrounds.size(); i++) {
        int w = 0, h = 0;
        if (!Size(manifest.backgrounds[i], w, h, error)) return false;
        images.push_back(BackgroundImage(manifest.backgrounds[i], w, h));
        owners.push_back({false, i});
    }
    for (size_t i = 0; i < manifest.sprites.size(); i++) {
        const Manifest::Resource& res = manifest.sprites[i];
        int w = 0, h = 0;
        if (!Size(res, w, h, error)) return false;
        int frames = std::clamp(res.IntField("frames", 1), 1, 64);
        for (int f = 0; f < frames; f++) {
            images.push_back(SpriteImage(res, w, h, f, frames));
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
        for (const std::vector<uint8_t>& mask : sprite.masks) {
            for (int y = 0; y < sprite.height; y++) {
                for (int x = 0; x < sprite.width; x++) {
                    if (mask[size_t(y) * size_t(sprite.width) + size_t(x)] == 0) continue;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        }
        if (right < 0) left = top = right = bottom = 0;
        sprite.left = left, sprite.top = top, sprite.right = right, sprite.bottom = bottom;
    }
    for (size_t i = 0; i < sprites.size(); i++) Put(game.sprites, manifest.sprites[i].index, std::move(sprites[i]));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------------------------------

constexpr const char* FONT_FOLDER = "/usr/share/fonts/truetype/dejavu/";

bool FillFonts(const Manifest::Game& manifest, DataFile::Game& game, std::string& error)
{
    for (const Manifest::Resource& res : manifest.fonts) {
        std::string face = res.Field("face", "DejaVuSans.ttf");
        std::string path = face.find('/') == std::string::npos ? FONT_FOLDER + face : face;
        int first = res.IntField("first", 32), last = res.IntField("last", 127);
        if (first < 0 || last < first || last > 0xFFFF) {
            error = res.name + ": the character range " + std::to_string(first) + " to " + std::to_string(last) +
                    " is not possible";
            return false;
        }
        DataFile::Font font;
        font.name = res.name;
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
// Sounds: 22050 Hz mono 16-bit WAV
// ---------------------------------------------------------------------------------------------------

constexpr uint32_t RATE = 22050;
constexpr double PI = 3.14159265358979323846;

// A small deterministic generator for noise.
struct Noise {
    uint32_t state;
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

int16_t Sample(double v)
{
    return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0));
}

uint32_t Hash(const std::string& text)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// A short effect: a falling tone with some noise, pitched by the sound's index, fading out.
std::vector<int16_t> Effect(int index, double seconds)
{
    size_t count = size_t(seconds * RATE);
    std::vector<int16_t> out(count);
    Noise noise{uint32_t(index) * 7919u + 1};
    double phase = 0;
    double start = 220.0 * (1 + index % 5);
    for (size_t i = 0; i < count; i++) {
        double t = double(i) / double(count);
        phase += 2 * PI * start * (1.0 - 0.6 * t) / RATE;
        double env = (1 - t) * (1 - t);
        out[i] = Sample(env * (0.5 * std::sin(phase) + 0.15 * noise.Next()));
    }
    return out;
}

// A stand-in for a voice line: a few short syllable tones pitched from the text.
std::vector<int16_t> Voice(const std::string& text)
{
    uint32_t h = Hash(text);
    constexpr int SYLLABLES = 3;
    constexpr size_t LENGTH = RATE / 12;
    std::vector<int16_t> out;
    for (int s = 0; s < SYLLABLES; s++) {
        double freq = 180.0 + double((h >> (s * 8)) & 0x7F);
        for (size_t i = 0; i < LENGTH; i++) {
            double env = std::sin(PI * double(i) / LENGTH);
            double p = 2 * PI * freq * double(i) / RATE;
            out.push_back(Sample(0.4 * env * (std::sin(p) + 0.3 * std::sin(2 * p))));
        }
    }
    return out;
}

// A melody loop: notes of a pentatonic scale over a bass note, every note ending at silence so that the
// loop joins without a click.
std::vector<int16_t> Music(int index, double seconds)
{
    static const double SCALE[] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25};
    constexpr double NOTE = 0.25;
    size_t noteLength = size_t(NOTE * RATE);
    size_t notes = std::max<size_t>(1, size_t(seconds / NOTE));
    std::vector<int16_t> out;
    out.reserve(notes * noteLength);
    Noise pick{uint32_t(index) * 104729u + 3};
    for (size_t n = 0; n < notes; n++) {
        double freq = SCALE[size_t((pick.Next() + 1) * 3) % 6] * (index % 2 == 0 ? 0.5 : 1.0);
        double bass = SCALE[(n / 8) % 3] / 4;
        for (size_t i = 0; i < noteLength; i++) {
            double t = double(i) / noteLength;
            double env = std::min(1.0, t * 20) * (1 - t);
            double time = double(i) / RATE;
            double v = 0.3 * env * std::sin(2 * PI * freq * time) + 0.2 * std::sin(PI * t) * std::sin(2 * PI * bass * time);
            out.push_back(Sample(v));
        }
    }
    return out;
}

bool FillSounds(const Manifest::Game& manifest, DataFile::Game& game, std::string& error)
{
    if (manifest.sounds.empty()) return true;
    game.audioGroups = {"audiogroup_default"};
    for (const Manifest::Resource& res : manifest.sounds) {
        std::string kind = res.Field("kind", "effect");
        double seconds = std::strtod(res.Field("seconds", "0.5").c_str(), nullptr);
        if (!(seconds > 0 && seconds <= 60)) {
            error = res.name + ": a length of " + res.Field("seconds") + " seconds is not possible";
            return false;
        }
        std::vector<int16_t> samples;
        if (kind == "voice") samples = Voice(res.Field("text", res.name));
        else if (kind == "music") samples = Music(res.index, seconds);
        else samples = Effect(res.index, seconds);
        game.soundData.emplace_back(DataFile::WaveFile(samples, RATE, 1));
        DataFile::Sound sound;
        sound.name = res.name;
        sound.kind = DataFile::SOUND_UNCOMPRESSED;
        sound.extension = ".wav";
        sound.fileName = res.name + ".wav";
        sound.dataIndex = int32_t(game.soundData.size() - 1);
        Put(game.sounds, res.index, sound);
    }
    return true;
}

}  // namespace

bool Fill(const Manifest::Game& manifest, DataFile::Game& game, std::string& error)
{
    return FillImages(manifest, game, error) && FillFonts(manifest, game, error) && FillSounds(manifest, game, error);
}

}  // namespace Assets
