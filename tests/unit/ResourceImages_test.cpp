// The resource builtins that make and save images: sprites and backgrounds added from PNG files of the
// save area and saved back as PNG files, strips, gradients, merges, alpha from another image, and the
// refusals of each; saved names that leave the save area write nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "ReportCapture.h"
#include "TempSaveArea.h"
#include "TestGameLink.h"
#include "datafile/DataFile.h"
#include "Files/Background/Background_Main.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/Linux/LoadSave_Http.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

struct Image {
    int width = -1, height = -1;
    std::vector<uint32_t> rgba;  // R, G, B, A from the low byte up
};

constexpr uint32_t RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u, CLEAR = 0x00000000u;

// A data file with one background whose pixels live on a texture page.
std::vector<uint8_t> PageGame()
{
    DataFile::Game game;
    game.texturePages = {DataFile::TexturePage{}};
    DataFile::TexturePageEntry entry;
    entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = 4;
    game.pageEntries = {entry};
    DataFile::Background paged;
    paged.name = "bg_paged";
    paged.pageEntry = 0;
    game.backgrounds = {paged};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(DataFile::Write(game, bytes, error)) << error;
    return bytes;
}

class ResourceImages : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        TestGameLink_Install();
        Run_ChainedGame = false;
        Builtin_FreeAll();
        InitResourceFunctions();
        std::vector<uint8_t> bytes = PageGame();
        auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
        std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        testing::internal::CaptureStdout();
        bool loaded = ProcessChunks(data, uint32_t(bytes.size()));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
    }

    void TearDown() override
    {
        Sprite_FreeAll();
        Background_FreeAll();
        FreeGameData();
        Builtin_FreeAll();
        TestGameLink_Remove();
        TempSaveArea::TearDown();
    }

    // A PNG file in the save area from RGBA pixels.
    static void WritePNG(const char* name, int width, const std::vector<uint32_t>& rgba)
    {
        ASSERT_TRUE(write_png_file(name, reinterpret_cast<const uint8_t*>(rgba.data()), width,
                                   int(rgba.size()) / width));
    }

    Image ReadPNG(const char* name) const
    {
        Image image;
        std::string bytes = ReadRaw(SaveDir() + name);
        if (bytes.empty()) return image;
        const uint8_t* pixels = LoadPNGFromMemory(bytes.data(), int(bytes.size()), &image.width, &image.height, false);
        if (pixels != nullptr) {
            image.rgba.resize(size_t(image.width) * image.height);
            std::memcpy(image.rgba.data(), pixels, image.rgba.size() * 4);
        }
        FreeLoadedPNG();
        return image;
    }

    bool Saved(const char* name) const { return std::filesystem::exists(SaveDir() + name); }

    static double Call(const char* name, std::initializer_list<OwnedValue> args)
    {
        testing::internal::CaptureStdout();
        double result = CallBuiltin(name, args).Real();
        testing::internal::GetCapturedStdout();
        return result;
    }
};

// A 4 x 2 strip of two 2 x 2 frames: frame 0 red over green, frame 1 blue over transparent.
const std::vector<uint32_t> STRIP = {RED, RED, BLUE, BLUE, GREEN, GREEN, CLEAR, CLEAR};

TEST_F(ResourceImages, SpriteAddedFromAFileIsSavedFrameByFrameAndAsAStrip)
{
    WritePNG("strip.png", 4, STRIP);
    // Keeping the background keeps the file's own alpha.
    int sprite = int(Call("sprite_add", {Text("strip.png"), Real(2), Real(0), Real(0), Real(0), Real(0)}));
    ASSERT_GE(sprite, 0);
    EXPECT_EQ(Call("sprite_get_number", {Real(sprite)}), 2.0);
    EXPECT_EQ(Call("sprite_get_width", {Real(sprite)}), 2.0);
    EXPECT_EQ(Call("sprite_get_precise", {Real(sprite)}), 0.0);

    Call("sprite_save", {Real(sprite), Real(1), Text("frame1.png")});
    Image frame = ReadPNG("frame1.png");
    ASSERT_EQ(frame.width, 2);
    ASSERT_EQ(frame.height, 2);
    EXPECT_EQ(frame.rgba, (std::vector<uint32_t>{BLUE, BLUE, CLEAR, CLEAR}));

    Call("sprite_save_strip", {Real(sprite), Text("strip-out.png")});
    Image strip = ReadPNG("strip-out.png");
    ASSERT_EQ(strip.width, 4);
    EXPECT_EQ(strip.rgba, STRIP);

    // A frame the sprite does not have writes nothing and says so on the console.
    testing::internal::CaptureStdout();
    CallBuiltin("sprite_save", {Real(sprite), Real(2), Text("none.png")});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("sprite_save() failed - no bitmap data available"),
              std::string::npos);
    EXPECT_FALSE(Saved("none.png"));

    // A file that is missing or does not decode gives -1 and no slot.
    int count = Sprite_Count();
    WriteRaw(SaveDir() + "junk.png", "not an image");
    EXPECT_EQ(Call("sprite_add", {Text("junk.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}), -1.0);
    EXPECT_EQ(Call("sprite_add", {Text("missing.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}), -1.0);
    EXPECT_EQ(Sprite_Count(), count);
}

TEST_F(ResourceImages, SavesRefuseMissingImagesEmptyNamesAndNamesOutsideTheSaveArea)
{
    WritePNG("one.png", 2, {RED, GREEN});
    int sprite = int(Call("sprite_add", {Text("one.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}));
    EXPECT_EQ(ReportOf([] { CallBuiltin("sprite_save", {Real(99), Real(0), Text("a.png")}); }),
              ReportOf([] { ShowErrorReport("Trying to save non-existing sprite bitmap.", false); }));
    EXPECT_NE(ReportOf([&] { CallBuiltin("sprite_save", {Real(sprite), Real(0), Text("")}); })
                  .find("Trying to save sprite bitmap to empty image file name."),
              std::string::npos);
    EXPECT_NE(ReportOf([&] { CallBuiltin("sprite_save_strip", {Real(sprite), Real(0)}); })
                  .find("Trying to save sprite bitmap to empty image file name."),
              std::string::npos);
    EXPECT_NE(ReportOf([] { CallBuiltin("background_save", {Real(99), Text("a.png")}); })
                  .find("Trying to save non-existing background bitmap."),
              std::string::npos);
    EXPECT_NE(ReportOf([] { CallBuiltin("background_save", {Real(0), Text("")}); })
                  .find("Trying to save background bitmap to empty image file name."),
              std::string::npos);

    // The data file's background keeps its pixels on a texture page only.
    testing::internal::CaptureStdout();
    CallBuiltin("background_save", {Real(0), Text("paged.png")});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("background_save() failed - no bitmap data available"),
              std::string::npos);
    EXPECT_FALSE(Saved("paged.png"));

    // Names leaving the save area are refused by the save-area check: nothing is written anywhere.
    Call("sprite_save", {Real(sprite), Real(0), Text("../escaped.png")});
    Call("sprite_save_strip", {Real(sprite), Text("/tmp/../etc/escaped.png")});
    EXPECT_FALSE(std::filesystem::exists(root + "/home/.config/escaped.png"));
    EXPECT_FALSE(std::filesystem::exists("/etc/escaped.png"));
}

TEST_F(ResourceImages, BackgroundsFromFilesAndGradientsRoundTripThroughPNG)
{
    WritePNG("bg.png", 2, {RED, GREEN, BLUE, RED});
    int background = int(Call("background_add", {Text("bg.png"), Real(0), Real(0)}));
    ASSERT_GE(background, 1);
    EXPECT_EQ(Call("background_get_width", {Real(background)}), 2.0);
    EXPECT_EQ(Call("background_get_preload", {Real(background)}), 1.0);
    Call("background_save", {Real(background), Text("bg-out.png")});
    EXPECT_EQ(ReadPNG("bg-out.png").rgba, (std::vector<uint32_t>{RED, GREEN, BLUE, RED}));

    // Replacing reloads in place; a missing index is refused with 0.
    WritePNG("bg2.png", 1, {BLUE});
    EXPECT_EQ(Call("background_replace", {Real(background), Text("bg2.png"), Real(0), Real(0)}), 1.0);
    EXPECT_EQ(Call("background_get_width", {Real(background)}), 1.0);
    EXPECT_EQ(Call("background_replace", {Real(background), Text("missing.png"), Real(0), Real(0)}), 0.0);
    EXPECT_NE(ReportOf([] { CallBuiltin("background_replace", {Real(99), Text("bg2.png"), Real(0), Real(0)}); })
                  .find("Trying to replace non-existing background."),
              std::string::npos);
    int count = Background_GetCount();
    EXPECT_EQ(Call("background_add", {Text("missing.png"), Real(0), Real(0)}), -1.0);
    EXPECT_EQ(Background_GetCount(), count);
    // A file that is there but gives no image (not an image, a cut-off PNG, no bytes at all) is a failed add
    // as well: -1, and no slot is kept, so the next background added takes the index. Data that does not
    // decode says so on the console, naming the file's path, in one line: no decoder is tried on data
    // without its signature, and a ".json" name is no skeleton here.
    const std::string png = ReadRaw(SaveDir() + "bg.png");
    WriteRaw(SaveDir() + "cut.png", png.substr(0, png.size() / 2));
    WriteRaw(SaveDir() + "empty.png", "");
    for (const char* name : {"junk.png", "junk.json", "cut.png", "empty.png"}) {
        if (std::strncmp(name, "junk", 4) == 0) WriteRaw(SaveDir() + name, "not an image");
        testing::internal::CaptureStdout();
        double junk = CallBuiltin("background_add", {Text(name), Real(0), Real(0)}).Real();
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(junk, -1.0) << name;
        const std::string line = "Failed to decode background data in " + SaveDir() + name + "\n";
        EXPECT_TRUE(console.size() >= line.size() && console.compare(console.size() - line.size(), line.size(), line) == 0)
            << name << ": " << console;
        EXPECT_EQ(Background_GetCount(), count) << name;
    }
    EXPECT_EQ(Call("background_add", {Text("bg.png"), Real(0), Real(0)}), double(count));
    EXPECT_EQ(Background_GetCount(), ++count);
    testing::internal::CaptureStdout();
    double replaced = CallBuiltin("background_replace", {Real(background), Text("junk.png"), Real(0), Real(0)}).Real();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to decode background data in"), std::string::npos);
    EXPECT_EQ(replaced, 1.0);
    EXPECT_EQ(Background_Get(background)->GetTextureId(), -1);
    // An image larger than any texture becomes a red stand-in of the largest size: opaque, or with remove-back
    // on, taken out as the background colour of its bottom-left pixel.
    const int savedMax = GetMaxTextureSize();
    SetMaxTextureSize(4);
    WritePNG("wide.png", 5, {GREEN, GREEN, GREEN, GREEN, GREEN});
    testing::internal::CaptureStdout();
    int wide = int(CallBuiltin("background_add", {Text("wide.png"), Real(0), Real(0)}).Real());
    std::string message = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    int removed = int(CallBuiltin("background_add", {Text("wide.png"), Real(1), Real(0)}).Real());
    std::string removedMessage = testing::internal::GetCapturedStdout();
    SetMaxTextureSize(savedMax);
    ASSERT_GE(removed, 0);
    EXPECT_EQ(removedMessage.rfind("Error creating background: image width or height exceeds maximum texture size of 4\n",
                                   0),
              0u);
    Call("background_save", {Real(removed), Text("removed-out.png")});
    Image removedImage = ReadPNG("removed-out.png");
    EXPECT_EQ(removedImage.width, 4);
    for (uint32_t pixel : removedImage.rgba) EXPECT_EQ(pixel >> 24, 0u);
    ASSERT_GE(wide, 0);
    EXPECT_EQ(message.rfind("Error creating background: image width or height exceeds maximum texture size of 4\n", 0),
              0u)
        << message;
    EXPECT_EQ(Call("background_get_width", {Real(wide)}), 4.0);
    EXPECT_EQ(Call("background_get_height", {Real(wide)}), 1.0);
    Call("background_save", {Real(wide), Text("wide-out.png")});
    EXPECT_EQ(ReadPNG("wide-out.png").rgba, (std::vector<uint32_t>(4, RED)));
    count = Background_GetCount();

    // A horizontal gradient from black to white: opaque, black at the left, near white at the right.
    int gradient = int(Call("background_create_gradient", {Real(8), Real(1), Real(0), Real(0xFFFFFF), Real(0)}));
    EXPECT_EQ(std::string(Background_GetName(gradient)), "__newbackground" + std::to_string(gradient));
    Call("background_save", {Real(gradient), Text("gradient.png")});
    Image image = ReadPNG("gradient.png");
    ASSERT_EQ(image.width, 8);
    EXPECT_EQ(image.rgba.front(), 0xFF000000u);
    for (int c = 0; c < 3; c++) EXPECT_GE((image.rgba.back() >> (8 * c)) & 0xFF, 0xDFu) << c;
    EXPECT_EQ(image.rgba.back() >> 24, 0xFFu);
}

// The alpha forms read files only: the file's own alpha is kept, the colour of the bottom-left pixel is taken
// out, and nothing is smoothed. A missing file adds no slot and replaces nothing.
TEST_F(ResourceImages, AlphaFormsOfBackgroundsKeepTheFilesAlpha)
{
    constexpr uint32_t HALF_RED = 0x800000FFu;
    WritePNG("alpha.png", 2, {HALF_RED, GREEN, BLUE, GREEN});  // blue is the bottom-left pixel
    int count = Background_GetCount();
    testing::internal::CaptureStdout();
    int added = Background_AddAlpha("alpha.png", false);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(added, count);
    EXPECT_EQ(std::string(Background_GetName(added)), "__newbackground" + std::to_string(added));
    const CBackground* background = Background_Get(added);
    EXPECT_TRUE(background->GetTransparent());
    EXPECT_FALSE(background->GetSmooth());
    EXPECT_FALSE(background->GetPreload());
    Call("background_save", {Real(added), Text("alpha-out.png")});
    Image image = ReadPNG("alpha-out.png");
    ASSERT_EQ(image.rgba.size(), 4u);
    EXPECT_EQ(image.rgba[0], HALF_RED);
    EXPECT_EQ(image.rgba[1], GREEN);
    EXPECT_EQ(image.rgba[2] >> 24, 0u);
    EXPECT_EQ(image.rgba[3], GREEN);

    EXPECT_EQ(Background_AddAlpha("missing.png", false), -1);
    EXPECT_EQ(Background_AddAlpha("https://example.invalid/a.png", false), -1);  // no download
    EXPECT_EQ(Background_GetCount(), count + 1);

    WritePNG("one.png", 1, {RED});
    int replaced = int(Call("background_add", {Text("one.png"), Real(0), Real(0)}));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Background_ReplaceAlpha(replaced, "alpha.png", true));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Background_Get(replaced)->GetWidth(), 2);
    EXPECT_TRUE(Background_Get(replaced)->GetPreload());
    Call("background_save", {Real(replaced), Text("replaced-out.png")});
    EXPECT_EQ(ReadPNG("replaced-out.png").rgba[0], HALF_RED);
    EXPECT_FALSE(Background_ReplaceAlpha(replaced, "missing.png", false));
    EXPECT_EQ(Background_Get(replaced)->GetWidth(), 2);
    EXPECT_FALSE(Background_ReplaceAlpha(99, "alpha.png", false));
}

TEST_F(ResourceImages, MergeAndAlphaFromAnotherImage)
{
    WritePNG("a.png", 2, {RED, RED, RED, RED});
    WritePNG("b.png", 1, {0xFF808080u});  // a grey frame: alpha becomes its brightness
    int a = int(Call("sprite_add", {Text("a.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}));
    int b = int(Call("sprite_add", {Text("b.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}));

    Call("sprite_merge", {Real(a), Real(b)});
    EXPECT_EQ(Call("sprite_get_number", {Real(a)}), 2.0);
    Call("sprite_save", {Real(a), Real(1), Text("merged.png")});
    Image merged = ReadPNG("merged.png");
    ASSERT_EQ(merged.width, 2);  // the source frame is stretched to the destination's size
    EXPECT_EQ(merged.rgba, (std::vector<uint32_t>(4, 0xFF808080u)));

    Call("sprite_set_alpha_from_sprite", {Real(a), Real(b)});
    Call("sprite_save", {Real(a), Real(0), Text("alpha.png")});
    EXPECT_EQ(ReadPNG("alpha.png").rgba[0], 0x800000FFu);

    EXPECT_NE(ReportOf([&] { CallBuiltin("sprite_merge", {Real(99), Real(b)}); })
                  .find("Trying to merge to non-existing sprite."),
              std::string::npos);
    EXPECT_NE(ReportOf([&] { CallBuiltin("sprite_merge", {Real(a), Real(99)}); })
                  .find("Trying to merge from non-existing sprite."),
              std::string::npos);
    EXPECT_NE(ReportOf([] { CallBuiltin("sprite_add_from_surface", {Real(99), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)}); })
                  .find("Trying to add to non-existing sprite."),
              std::string::npos);

    // A region that grabs nothing still gives a new, empty sprite.
    int count = Sprite_Count();
    double made = Call("sprite_create_from_surface", {Real(12345), Real(0), Real(0), Real(4), Real(4), Real(0), Real(0),
                                                      Real(0), Real(0)});
    EXPECT_EQ(made, double(count));
    EXPECT_EQ(Call("sprite_get_number", {Real(made)}), 0.0);
}

// The loaders build a file's path in a 1024-byte buffer: a file whose save-area path is longer answers as
// a missing file (with the loader's own line), while the same file in a short folder loads.
TEST_F(ResourceImages, FilesWhosePathsPassTheLoadersBufferAreNotFound)
{
    Init3DFunctions();
    InitFileFunctions();
    std::string deep;
    for (int i = 0; i < 5; ++i) deep += std::string(200, char('a' + i)) + "/";
    ASSERT_GT(SaveDir().size() + deep.size(), 1024u);
    WritePNG("image.png", 1, {RED});
    std::string zip = root + "/pack.zip";
    ASSERT_EQ(std::system(("python3 -c \"import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w') as z: "
                           "z.writestr('a.txt','A')\" " + zip).c_str()),
              0);
    for (const std::string& folder : {std::string("short/"), deep}) {
        std::filesystem::create_directories(SaveDir() + folder);
        std::filesystem::copy_file(SaveDir() + "image.png", SaveDir() + folder + "image.png");
        std::filesystem::copy_file(zip, SaveDir() + folder + "pack.zip");
        std::ofstream(SaveDir() + folder + "model.d3d") << "100\n1\n1 0 0 0 0 0 0 0 0 0 0\n";
    }
    double model = CallBuiltin("d3d_model_create", {}).Real();
    Platform_GetSavePrePend();  // the save area's own line, printed once when it is made

    struct Case {
        const char* builtin;
        const char* file;
        std::function<OwnedValue(const std::string&)> call;
        double missing;       // the result for a file that is not found
        const char* printed;  // the line then printed, "%s" standing for the name
    };
    const Case cases[] = {
        {"background_add", "image.png",
         [](const std::string& n) { return CallBuiltin("background_add", {Text(n.c_str()), Real(0), Real(0)}); }, -1, ""},
        {"background_replace", "image.png",
         [](const std::string& n) {
             return CallBuiltin("background_replace", {Real(0), Text(n.c_str()), Real(0), Real(0)});
         },
         0, ""},
        {"sprite_add", "image.png",
         [](const std::string& n) {
             return CallBuiltin("sprite_add", {Text(n.c_str()), Real(1), Real(0), Real(0), Real(0), Real(0)});
         },
         -1, ""},
        {"d3d_model_load", "model.d3d",
         [model](const std::string& n) { return CallBuiltin("d3d_model_load", {Real(model), Text(n.c_str())}); }, 0,
         "d3d_model_load - unable to find file %s\n"},
        {"zip_unzip", "pack.zip",
         [](const std::string& n) { return CallBuiltin("zip_unzip", {Text(n.c_str()), Text("out")}); }, 0,
         "Unable to open %s for decompression"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builtin);
        testing::internal::CaptureStdout();
        EXPECT_NE(c.call(std::string("short/") + c.file).Real(), c.missing);
        testing::internal::GetCapturedStdout();

        std::string name = deep + c.file;
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.call(name).Real(), c.missing);
        std::string printed = c.printed;
        size_t at = printed.find("%s");
        if (at != std::string::npos) printed.replace(at, 2, name);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);
    }
    Model_FreeAll();
}

// A local server: "/red.png" is a 3 x 1 red PNG made by the server itself, "/junk" is not an image,
// "/missing" is a 404.
const char* const IMAGE_SERVER = R"PY(
import http.server, os, socketserver, struct, zlib
def png(w, h, rgba):
    raw = b"".join(b"\x00" + rgba * w for _ in range(h))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *a): pass
    def reply(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        if self.path == "/red.png": self.reply(200, png(3, 1, b"\xff\x00\x00\xff"))
        elif self.path == "/junk": self.reply(200, b"not an image at all")
        else: self.reply(404, b"not here")
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
s = S(("127.0.0.1", 0), H)
print(s.server_address[1], os.getpid(), flush=True)
s.serve_forever()
)PY";

std::vector<std::map<std::string, std::string>> s_Loaded;

std::string TextOfValue(const Value* v)
{
    if (const char* text = Value_GetText(v)) return text;
    char number[64];
    std::snprintf(number, sizeof number, "%g", v->real);
    return number;
}

std::string Number(double d)
{
    Value v = Value_MakeReal(d);
    return TextOfValue(&v);
}

void OnAsyncEvent(int type)
{
    std::map<std::string, std::string> fields;
    fields["event"] = std::to_string(type);
    if (CDS_Map* map = DsMapGet(Async_LoadMap)) {
        CDS_MapIterator walk;
        for (SMapEntry* e = walk.First(map); e != nullptr; e = walk.Next()) fields[TextOfValue(&e->key)] = TextOfValue(&e->value);
    }
    s_Loaded.push_back(fields);
}

class ResourceImagesFromUrls : public ResourceImages {
protected:
    static void SetUpTestSuite()
    {
        std::string script = ::testing::TempDir() + "image_test_server.py";
        std::ofstream(script) << IMAGE_SERVER;
        s_Server = popen(("exec python3 " + script).c_str(), "r");
        ASSERT_NE(s_Server, nullptr);
        ASSERT_EQ(std::fscanf(s_Server, "%d %d", &s_Port, &s_ServerPid), 2);
    }

    static void TearDownTestSuite()
    {
        if (s_Server == nullptr) return;
        if (s_ServerPid > 0) kill(s_ServerPid, SIGTERM);
        pclose(s_Server);
        s_Server = nullptr;
    }

    void SetUp() override
    {
        ResourceImages::SetUp();
        s_Loaded.clear();
        Async_EventObserver = OnAsyncEvent;
        LoadSave_HttpSetTimeout(0);
    }

    void TearDown() override
    {
        Async_EventObserver = nullptr;
        LoadSave_HttpShutdown();
        ResourceImages::TearDown();
    }

    static std::string Url(const char* path) { return "http://127.0.0.1:" + std::to_string(s_Port) + path; }

    // Runs the async stage until count events have come or ten seconds have passed.
    static void Wait(size_t count)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        testing::internal::CaptureStdout();
        while (s_Loaded.size() < count && std::chrono::steady_clock::now() < end) {
            HandleAsyncEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        s_Console = testing::internal::GetCapturedStdout();
        ASSERT_EQ(s_Loaded.size(), count);
    }

    static FILE* s_Server;
    static int s_Port;
    static int s_ServerPid;
    static std::string s_Console;
};

FILE* ResourceImagesFromUrls::s_Server = nullptr;
int ResourceImagesFromUrls::s_Port = 0;
int ResourceImagesFromUrls::s_ServerPid = 0;
std::string ResourceImagesFromUrls::s_Console;

TEST_F(ResourceImagesFromUrls, SpriteAndBackgroundOfAUrlArriveWithTheImageLoadedEvent)
{
    std::string url = Url("/red.png");
    double sprite = Call("sprite_add", {Text(url.c_str()), Real(1), Real(0), Real(0), Real(0), Real(0)});
    ASSERT_GE(sprite, 0);
    EXPECT_EQ(Call("sprite_get_number", {Real(sprite)}), 0.0);  // the slot waits for the reply
    Wait(1);
    EXPECT_EQ(s_Loaded[0]["event"], "60");
    EXPECT_EQ(s_Loaded[0]["filename"], url);
    EXPECT_EQ(s_Loaded[0]["id"], Number(sprite));
    EXPECT_EQ(s_Loaded[0]["http_status"], "200");
    EXPECT_EQ(s_Loaded[0]["status"], "0");
    EXPECT_EQ(Call("sprite_get_number", {Real(sprite)}), 1.0);
    EXPECT_EQ(Call("sprite_get_width", {Real(sprite)}), 3.0);
    Call("sprite_save", {Real(sprite), Real(0), Text("from-url.png")});
    EXPECT_EQ(ReadPNG("from-url.png").rgba, (std::vector<uint32_t>(3, RED)));

    double background = Call("background_add", {Text(url.c_str()), Real(0), Real(0)});
    Wait(2);
    EXPECT_EQ(s_Loaded[1]["id"], Number(background));
    EXPECT_EQ(Call("background_get_width", {Real(background)}), 3.0);
}

TEST_F(ResourceImagesFromUrls, FailedDownloadsReportTheirStatusAndLeaveTheSlotEmpty)
{
    double missing = Call("sprite_add", {Text(Url("/missing").c_str()), Real(1), Real(0), Real(0), Real(0), Real(0)});
    Wait(1);
    EXPECT_EQ(s_Loaded[0]["http_status"], "404");
    EXPECT_EQ(Call("sprite_get_number", {Real(missing)}), 0.0);

    double junk = Call("sprite_add", {Text(Url("/junk").c_str()), Real(1), Real(0), Real(0), Real(0), Real(0)});
    Wait(2);
    EXPECT_EQ(s_Loaded[1]["http_status"], "200");
    // A reply with none of the image signatures is tried by no decoder: the one line says so.
    EXPECT_EQ(s_Console, "Failed to decode data in Sprite_Add " + Url("/junk") + "\n");
    EXPECT_EQ(Call("sprite_get_number", {Real(junk)}), 0.0);
    double junkBackground = Call("background_add", {Text(Url("/junk").c_str()), Real(0), Real(0)});
    Wait(3);
    EXPECT_EQ(s_Console, "Failed to decode data in Sprite_Add " + Url("/junk") + "\n");
    EXPECT_EQ(Call("background_get_width", {Real(junkBackground)}), 0.0);

    // No server at all: the event still comes, with the failure status.
    double nowhere = Call("background_add", {Text("http://127.0.0.1:1/none.png"), Real(0), Real(0)});
    Wait(4);
    EXPECT_EQ(s_Loaded[3]["status"], "-1");
    EXPECT_EQ(s_Loaded[3]["id"], Number(nowhere));
    EXPECT_EQ(Call("background_get_width", {Real(nowhere)}), 0.0);
}

}  // namespace
