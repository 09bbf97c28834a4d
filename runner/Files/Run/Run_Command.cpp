// Run_Command: the instance and collision commands, the requests to change the room or to end or restart
// the game, saving the window's picture, and extracting a zip archive into the save area.
#include "Files/Run/Run_Command.h"

#include <zip.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/MathConstants.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Event_Names.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/SharedLibrary.h"

namespace {

// The largest entry extracted: a size past the int range of a save-area write would wrap its length.
constexpr uint64_t UNZIP_MAX_ENTRY_SIZE = 0x7FFFFFFF;

void FatalRoomError(const char* text)
{
    ShowErrorReport(text, true);
    New_Room = -400;
}

// True when the entry name stays inside the folder it is extracted to: no walk of ".." components (either
// slash separates components) climbs above that folder. A leading slash only doubles the one after it.
bool EntryNameStaysInside(const char* name)
{
    if (name == nullptr || name[0] == '\0') return false;
    int depth = 0;
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            const ptrdiff_t length = p - component;
            if (length == 2 && component[0] == '.' && component[1] == '.') {
                if (--depth < 0) return false;
            } else if (length > 0 && !(length == 1 && component[0] == '.')) {
                ++depth;
            }
            if (*p == '\0') return true;
            component = p + 1;
        }
    }
}

// The libzip functions the extraction calls. libzip is loaded on the first extraction: linking it would
// map and relocate it and its cryptography library at every start of the program.
#define ZIP_FUNCTIONS(X) \
    X(open) X(close) X(get_num_entries) X(get_name) X(fopen) X(fread) X(fclose) X(stat) X(stat_init)

struct SZip {
#define ZIP_SLOT(name) decltype(&::zip_##name) name = nullptr;
    ZIP_FUNCTIONS(ZIP_SLOT)
#undef ZIP_SLOT
};

SZip s_Zip;

// False when libzip cannot be loaded (the console is told once).
bool LoadZip()
{
    static const bool loaded = [] {
#define ZIP_SYMBOL(name) {"zip_" #name, reinterpret_cast<void**>(&s_Zip.name)},
        const SLibrarySymbol symbols[] = {ZIP_FUNCTIONS(ZIP_SYMBOL)};
#undef ZIP_SYMBOL
        return SharedLibrary_Load("libzip.so.4", "Unzipping", symbols, sizeof symbols / sizeof symbols[0]);
    }();
    return loaded;
}

// Extracts one entry; an entry whose name would leave the target folder is read but not written, as a
// failed write.
void ExtractEntry(zip_t* zip, const char* destDir, const char* entryName, bool inside)
{
    zip_stat_t stat;
    s_Zip.stat_init(&stat);
    zip_file_t* entry = entryName != nullptr ? s_Zip.fopen(zip, entryName, ZIP_FL_NOCASE) : nullptr;
    // An entry that does not open or tell its size is one of size 0: nothing is written.
    if (entry == nullptr || s_Zip.stat(zip, entryName, ZIP_FL_NOCASE, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size == 0 || stat.size > UNZIP_MAX_ENTRY_SIZE) {
        if (entry != nullptr) s_Zip.fclose(entry);
        return;
    }
    uint32_t size = static_cast<uint32_t>(stat.size);
    auto* buffer = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    // Every read that brings fewer bytes than asked is reported, one that brings none (the data ends early)
    // or fails included; those two end the loop.
    uint32_t got = 0;
    while (got < size) {
        zip_int64_t read = s_Zip.fread(entry, buffer + got, size - got);
        if (read < static_cast<zip_int64_t>(size - got)) g_Console.Output("read underflow detected");
        if (read <= 0) break;
        got += static_cast<uint32_t>(read);
    }
    s_Zip.fclose(entry);

    // An entry read short is written with the bytes read, the rest of the buffer zero.
    char path[1023];
    snprintf(path, sizeof path, "%s/%s", destDir, entryName);
    if (!inside || !LoadSave_WriteSaveFile(path, buffer, static_cast<int>(size)))
        g_Console.Output("UNZIP: Failed to write compressed file entry :o");
    MemoryManager::Free(buffer);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Room and game requests
// ---------------------------------------------------------------------------------------------------

void Command_RoomGoto(int room, int)
{
    New_Room = room;
    Run_TransitionKind = 0;
    if (!Room_Exists(room)) {
        char text[64];
        snprintf(text, sizeof text, "Unexisting room number: %d", room);
        FatalRoomError(text);
    }
}

void Command_RoomPrevious(int transition)
{
    if (Run_RoomIndex == Room_First()) {
        FatalRoomError("Moving to previous room before the first room.");
        return;
    }
    Command_RoomGoto(Room_Previous(Run_RoomIndex), transition);
}

void Command_RoomNext(int transition)
{
    if (Run_RoomIndex == Room_Last()) {
        FatalRoomError("Moving to next room after the last room.");
        return;
    }
    Command_RoomGoto(Room_Next(Run_RoomIndex), transition);
}

void Command_RoomRestart(int transition)
{
    Command_RoomGoto(Run_RoomIndex, transition);
}

void Command_GameEnd()
{
    New_Room = -100;
}

void Command_GameRestart()
{
    New_Room = -200;
}

void Run_InputStub() {}

// ---------------------------------------------------------------------------------------------------
// Screen save
// ---------------------------------------------------------------------------------------------------

void Command_ScreenSave(const char* fileName)
{
    if (fileName == nullptr || fileName[0] == '\0') {
        ShowErrorReport("Trying to save screen to empty image file name.", false);
        return;
    }
    int width = GR_Window_GetScreenWidth();
    int height = GR_Window_GetScreenHeight();
    uint8_t* pixels = Graphics::ReadScreenPixels(width, height, 0, 0, &width, &height);
    if (pixels == nullptr) return;
    write_png_file(fileName, pixels, width, height);
    MemoryManager::Free(pixels);
}

// ---------------------------------------------------------------------------------------------------
// Unzip
// ---------------------------------------------------------------------------------------------------

int Command_Unzip(const char* archive, const char* destDir, int maxNames, int nameSize, char* names)
{
    int error = 0;
    zip_t* zip = archive != nullptr && LoadZip() ? s_Zip.open(archive, ZIP_RDONLY, &error) : nullptr;
    if (zip == nullptr) {
        g_Console.Output("Unable to open %s for decompression", archive != nullptr ? archive : "");
        return 0;
    }
    if (destDir == nullptr) destDir = "";
    zip_int64_t count = s_Zip.get_num_entries(zip, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* entryName = s_Zip.get_name(zip, static_cast<zip_uint64_t>(index), 0);
        if (names != nullptr && nameSize > 0 && index < maxNames) {
            snprintf(names + index * nameSize, static_cast<size_t>(nameSize), "%s/%s", destDir,
                     entryName != nullptr ? entryName : "");
        }
        ExtractEntry(zip, destDir, entryName, EntryNameStaysInside(entryName));
    }
    s_Zip.close(zip);
    return static_cast<int>(count);
}

// ---------------------------------------------------------------------------------------------------
// Instance and collision commands
// ---------------------------------------------------------------------------------------------------

namespace {


// To the nearest, halves to even; NaN gives 0 and values past the int range its ends.
int32_t Nint(float value)
{
    return Real_NearestClamped(value);
}

// The first live instance of the target (self passed over with notme) that passes the test.
template <typename Test>
CInstance* CollisionSearch(CInstance* self, int target, bool notme, Test test)
{
    if (notme && target >= INSTANCE_ID_FIRST && self != nullptr && target == self->i_id) return nullptr;
    return Command_FindInTarget(target, [&](CInstance* inst) { return !(notme && inst == self) && test(inst); });
}

// The steps of a contact or outside move whose distance has no nearest whole number of steps (an infinity,
// or past the int range): beyond any room, and few enough that the move returns at once.
constexpr int MOVE_STEPS_UNBOUNDED = 100000;

// The number of steps of a contact or outside move: the distance to the nearest, 1000 when it is not
// positive.
int MoveSteps(float maxDistance)
{
    if (!(maxDistance > 0.0f)) return 1000;
    if (!(maxDistance < 2147483648.0f)) return MOVE_STEPS_UNBOUNDED;
    return Nint(maxDistance);
}

}  // namespace

void Command_ErrorWithNumber(const char* text, int number)
{
    static char s_Message[256];
    snprintf(s_Message, sizeof s_Message, "%s%d", text, number);
    ShowErrorReport(s_Message, false);
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int target, bool precise, bool notme)
{
    return CollisionSearch(self, target, notme, [&](CInstance* inst) { return inst->CollisionPoint(x, y, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                      bool precise, bool notme)
{
    return CollisionSearch(self, target, notme,
                           [&](CInstance* inst) { return inst->CollisionRectangle(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                    bool precise, bool notme)
{
    return CollisionSearch(self, target, notme,
                           [&](CInstance* inst) { return inst->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise,
                                 bool notme)
{
    return CollisionSearch(self, target, notme,
                           [&](CInstance* inst) { return inst->CollisionLine(x1, y1, x2, y2, precise); });
}

int Command_InstanceNumber(int target)
{
    if (target >= 0 && target < INSTANCE_ID_FIRST && !Object_Exists(target)) return 0;
    int count = 0;
    Command_FindInTarget(target, [&](CInstance*) {
        ++count;
        return false;
    });
    // Instances changed into the object during this step are not in its lists yet.
    if (target >= 0 && target < INSTANCE_ID_FIRST) {
        for (int32_t i = 0; i < Run_ChangedObjectList.GetCount(); ++i) {
            CInstance* inst = Run_ChangedObjectList.Get(i);
            if (inst->IsLive() && inst->i_objindex == target) ++count;
        }
    }
    return count;
}

CInstance* Command_InstancePosition(float x, float y, int target)
{
    return Command_FindInTarget(target, [&](CInstance* inst) { return inst->CollisionPoint(x, y, true); });
}

bool Command_PositionMeeting(float x, float y, int target)
{
    return Command_InstancePosition(x, y, target) != nullptr;
}

namespace {

// Nearest keeps the first strictly smaller squared distance, furthest the first strictly greater one.
CInstance* InstanceByDistance(float x, float y, int target, bool furthest)
{
    if (target >= INSTANCE_ID_FIRST) return nullptr;
    CInstance* best = nullptr;
    float bestValue = furthest ? -1.0f : 3.4028235e38f;
    Command_FindInTarget(target, [&](CInstance* inst) {
        float dx = inst->i_x - x, dy = inst->i_y - y;
        float value = dx * dx + dy * dy;
        if (furthest ? value > bestValue : value < bestValue) {
            bestValue = value;
            best = inst;
        }
        return false;
    });
    return best;
}

}  // namespace

CInstance* Command_InstanceNearest(float x, float y, int target)
{
    return InstanceByDistance(x, y, target, false);
}

CInstance* Command_InstanceFurthest(float x, float y, int target)
{
    return InstanceByDistance(x, y, target, true);
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int target)
{
    if (self == nullptr) return nullptr;
    const float oldX = self->i_x, oldY = self->i_y;
    self->SetPosition(x, y);
    CInstance* found = Command_FindInTarget(target, [&](CInstance* inst) { return Collision_Instance(inst, self, true); });
    self->SetPosition(oldX, oldY);
    return found;
}

bool Command_PlaceMeeting(CInstance* self, int target, float x, float y)
{
    return Command_InstancePlace(self, x, y, target) != nullptr;
}

namespace {

bool PlaceClear(CInstance* self, float x, float y, bool solidOnly)
{
    if (self == nullptr || Run_Room == nullptr) return true;
    const float oldX = self->i_x, oldY = self->i_y;
    self->SetPosition(x, y);
    bool clear = true;
    for (CInstance* inst = Run_Room->GetActiveList()->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
        if (solidOnly && !inst->i_solid) continue;
        if (Collision_Instance(inst, self, true)) {
            clear = false;
            break;
        }
    }
    self->SetPosition(oldX, oldY);
    return clear;
}

}  // namespace

bool Command_PlaceEmpty(CInstance* self, float x, float y)
{
    return PlaceClear(self, x, y, false);
}

bool Command_PlaceFree(CInstance* self, float x, float y)
{
    return PlaceClear(self, x, y, true);
}

bool Command_PlaceFreeTest(CInstance* self, float x, float y, bool all)
{
    return all ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
}

void Command_MoveSnap(CInstance* self, float hsnap, float vsnap)
{
    float x = self->i_x, y = self->i_y;
    // Rounded as reals: a quotient past the int range (a tiny snap, a far position) stays whole.
    if (hsnap > 0.0f) x = hsnap * std::nearbyint(x / hsnap);
    if (vsnap > 0.0f) y = vsnap * std::nearbyint(y / vsnap);
    self->SetPosition(x, y);
}

void Command_MoveWrap(CInstance* self, bool horizontal, bool vertical)
{
    if (Run_Room == nullptr) return;
    float w = 0.0f, h = 0.0f;
    if (const CSprite* sprite = Sprite_Get(self->i_spriteindex)) {
        w = static_cast<float>(sprite->GetWidth()) * self->i_imagescalex;
        h = static_cast<float>(sprite->GetHeight()) * self->i_imagescaley;
    }
    const float roomW = static_cast<float>(Run_Room->GetWidth()), roomH = static_cast<float>(Run_Room->GetHeight());
    float x = self->i_x, y = self->i_y;
    if (horizontal) {
        if (self->i_hspeed < 0.0f && x < 0.0f) x += roomW + w;
        else if (self->i_hspeed > 0.0f && x >= roomW) x -= roomW + w;
    }
    if (vertical) {
        if (self->i_vspeed < 0.0f && y < 0.0f) y += roomH + h;
        else if (self->i_vspeed > 0.0f && y >= roomH) y -= roomH + h;
    }
    self->SetPosition(x, y);
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    self->SetHSpeed(x - self->i_x);
    self->SetVSpeed(y - self->i_y);
    self->SetSpeed(speed);
}

void Command_MoveContact(CInstance* self, float direction, float maxDistance, bool all)
{
    const int steps = MoveSteps(maxDistance);
    const float d = direction * PI_SINGLE / 180.0f;
    const float dx = std::cos(d), dy = -std::sin(d);
    if (!Command_PlaceFreeTest(self, self->i_x, self->i_y, all)) return;
    for (int i = 0; i < steps; ++i) {
        const float x = self->i_x + dx, y = self->i_y + dy;
        if (!Command_PlaceFreeTest(self, x, y, all)) break;
        self->SetPosition(x, y);
    }
}

void Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool all)
{
    const int steps = MoveSteps(maxDistance);
    const double d = static_cast<double>(direction) * PI_DOUBLE / 180.0;
    const double dx = std::cos(d), dy = -std::sin(d);
    if (Command_PlaceFreeTest(self, self->i_x, self->i_y, all)) return;
    for (int i = 0; i < steps; ++i) {
        self->SetPosition(static_cast<float>(self->i_x + dx), static_cast<float>(self->i_y + dy));
        if (Command_PlaceFreeTest(self, self->i_x, self->i_y, all)) break;
    }
}

void Command_MoveBounce(CInstance* self, bool advanced, bool all)
{
    bool collided = false;
    if (!Command_PlaceFreeTest(self, self->i_x, self->i_y, all)) {
        self->SetPosition(self->i_xprevious, self->i_yprevious);
        collided = true;
    }
    const float x0 = self->i_x, y0 = self->i_y;
    if (advanced) {
        const double speed = self->i_speed;
        const double toRadians = PI_DOUBLE / 180.0;
        const int d0 = 10 * Nint(self->i_direction / 10.0f);
        // Turn each way in steps of 10 degrees until the position one speed ahead is free.
        auto turn = [&](int step) {
            int angle = d0;
            for (int i = 0; i < 35; ++i) {
                angle += step;
                const double a = angle * toRadians;
                if (Command_PlaceFreeTest(self, static_cast<float>(x0 + speed * std::cos(a)),
                                          static_cast<float>(y0 - speed * std::sin(a)), all))
                    break;
                collided = true;
            }
            return angle;
        };
        const int a = turn(-10);
        const int b = turn(10);
        if (collided) self->SetDirection(static_cast<float>(180 + a + b - d0));
        return;
    }
    const float hs = self->i_hspeed, vs = self->i_vspeed;
    const bool h = Command_PlaceFreeTest(self, x0 + hs, y0, all);
    const bool v = Command_PlaceFreeTest(self, x0, y0 + vs, all);
    const bool hv = Command_PlaceFreeTest(self, x0 + hs, y0 + vs, all);
    if ((!h && !v) || (h && v && !hv)) {
        self->SetHSpeed(-hs);
        self->SetVSpeed(-vs);
    } else if (!h) {
        self->SetHSpeed(-hs);
    } else if (!v) {
        self->SetVSpeed(-vs);
    }
}

CInstance* Command_InstanceCreate(int objectIndex, float x, float y)
{
    if (!Object_Exists(objectIndex)) {
        Command_ErrorWithNumber("Creating instance for non-existing object: ", objectIndex);
        return nullptr;
    }
    if (Run_Room == nullptr) return nullptr;
    CInstance* inst = Run_Room->CreateInstance(x, y, objectIndex);
    PerformInstanceEvent(inst, inst, EVENT_CREATE, 0);
    inst->i_created = true;
    return inst;
}

void Command_InstanceDestroy(CInstance* inst)
{
    if (inst == nullptr || inst->i_destroyed) return;
    inst->i_destroyed = true;
    PerformInstanceEvent(inst, inst, EVENT_DESTROY, 0);
    inst->i_marked = true;
}

void Command_InstanceChange(CInstance* inst, int objectIndex, bool performEvents)
{
    if (!Object_Exists(objectIndex)) {
        Command_ErrorWithNumber("Asking to change into non-existing object: ", objectIndex);
        return;
    }
    if (inst == nullptr || inst->i_objindex == objectIndex) return;
    if (performEvents && !inst->i_destroyed) PerformInstanceEvent(inst, inst, EVENT_DESTROY, 0);
    inst->ChangeObject(objectIndex);
    if (performEvents) PerformInstanceEvent(inst, inst, EVENT_CREATE, 0);
}

void Command_PositionDestroy(float x, float y)
{
    Command_FindInTarget(-3, [&](CInstance* inst) {
        if (inst->CollisionPoint(x, y, true)) Command_InstanceDestroy(inst);
        return false;
    });
}

void Command_PositionChange(float x, float y, int objectIndex, bool performEvents)
{
    if (!Object_Exists(objectIndex)) {
        Command_ErrorWithNumber("Asking to change into non-existing object: ", objectIndex);
        return;
    }
    Command_FindInTarget(-3, [&](CInstance* inst) {
        if (inst->CollisionPoint(x, y, true)) Command_InstanceChange(inst, objectIndex, performEvents);
        return false;
    });
}

void Command_SetSprite(CInstance* inst, int sprite)
{
    if (!Sprite_Exists(sprite)) {
        Command_ErrorWithNumber("Setting instance to non-existing sprite: ", sprite);
        return;
    }
    if (inst != nullptr) inst->SetSpriteIndex(sprite);
}
