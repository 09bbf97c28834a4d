// mkbench: writes the benchmark games' data files.
//   mkbench sprites N FILE   N bunnies (32 x 32 soft-edged sprites) that move and bounce, and a controller
//                            that times the frames; the room runs as fast as it can (speed 1,000,000)
//   mkbench objects N FILE   N objects in parent chains with step, alarm, key and collision events, and
//                            a controller that ends the game at its first step
//   mkbench large MB FILE    a data file of about MB megabytes, nearly all of it sound data
//   mkbench particles 0 FILE a controller that fills 10 particle systems with BENCH_PARTICLES particles
//                            of a 32 x 32 sprite each (default 10,000) and times the frames
//   mkbench physics N FILE   a physics room: N boxes of 1 x 1 metre in a grid (50 a row) over a floor
//                            between two walls, falling into a pile (the boxes have empty collision
//                            events with boxes and walls, so they touch); a controller times
//                            BENCH_STEPS steps (default 600) at 60 steps a second
//   mkbench tank 0 FILE      the same room without boxes; the controller pours a 600 x 300 pixel box of
//                            water particles of radius 2 pixels (20,000 of them) into it and times
//                            the steps
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchLayout.h"
#include "datafile/DataFile.h"

namespace {

uint32_t s_Seed = 2024;
uint32_t Next(uint32_t range)
{
    s_Seed = s_Seed * 1664525u + 1013904223u;
    return (s_Seed >> 8) % range;
}

DataFile::Event Event(uint32_t type, uint32_t subtype, int code)
{
    DataFile::Event event;
    event.type = type;
    event.subtype = subtype;
    event.actions.push_back(DataFile::Action{code, {}});
    return event;
}

void AddCode(DataFile::Game& game)
{
    static const char* const names[BENCH_FUNCTIONS] = {"qvl_Object_obj_bunny_Create_0", "qvl_Object_obj_bunny_Step_0",
                                                       "qvl_Object_obj_control_Step_0", "qvl_Object_nothing",
                                                       "qvl_Object_obj_control_Create_0",
                                                       "qvl_Object_obj_control_Physics_Step_0",
                                                       "qvl_Object_obj_control_Tank_Create_0"};
    for (const char* name : names) game.code.push_back(DataFile::CodeEntry{name, {}});
}

// A room speed no frame reaches: the frame wait never waits, so a frame's time is its own cost (at 1000
// an empty frame would be held to a millisecond).
constexpr int UNPACED_SPEED = 1000000;

DataFile::Room MakeRoom(int speed)
{
    DataFile::Room room;
    room.name = "rm_bench";
    room.width = BENCH_WIDTH;
    room.height = BENCH_HEIGHT;
    room.speed = speed;
    room.colour = 0x202020;
    return room;
}

void Place(DataFile::Game& game, DataFile::Room& room, int object, int x, int y)
{
    DataFile::RoomInstance inst;
    inst.id = int32_t(game.header.lastInstanceId + 1);
    inst.object = object;
    inst.x = x;
    inst.y = y;
    room.instances.push_back(inst);
    game.header.lastInstanceId++;
}

// One 32 x 32 sprite as games draw them: a disc with a soft edge (BenchLayout's BenchSpritePixel), drawn
// from a RAW texture page with blending.
void AddBunnySprite(DataFile::Game& game)
{
    const int side = BENCH_SPRITE, kind = 0;
    std::vector<uint8_t> page(16 + size_t(side) * side * 4);
    std::memcpy(page.data(), "RAW ", 4);
    std::memcpy(&page[4], &side, 4);
    std::memcpy(&page[8], &side, 4);
    std::memcpy(&page[12], &kind, 4);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) BenchSpritePixel(x, y, &page[16 + (size_t(y) * side + x) * 4]);
    game.texturePages.push_back({0, page});
    DataFile::TexturePageEntry entry;
    entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = side;
    game.pageEntries.push_back(entry);
    DataFile::Sprite sprite;
    sprite.name = "spr_bunny";
    sprite.width = sprite.height = side;
    sprite.right = sprite.bottom = side - 1;
    sprite.precise = false;
    sprite.transparent = false;
    sprite.frames = {0};
    sprite.masks = {std::vector<uint8_t>(size_t(side) * side, 1)};
    game.sprites = {sprite};
}

void Sprites(DataFile::Game& game, int count)
{
    AddBunnySprite(game);
    DataFile::Object bunny;
    bunny.name = "obj_bunny";
    bunny.sprite = 0;
    bunny.events = {Event(0, 0, BENCH_BUNNY_CREATE), Event(3, 0, BENCH_BUNNY_STEP)};
    DataFile::Object control;
    control.name = "obj_control";
    control.visible = false;
    control.events = {Event(3, 0, BENCH_CONTROL_STEP)};
    game.objects = {bunny, control};
    DataFile::Room room = MakeRoom(UNPACED_SPEED);
    // x before y, as the peer's scene and the fill-rate floor draw them (two draws in one call's arguments
    // would come in the compiler's order).
    for (int i = 0; i < count; i++) {
        int x = int(Next(BENCH_WIDTH - BENCH_SPRITE));
        int y = int(Next(BENCH_HEIGHT - BENCH_SPRITE));
        Place(game, room, 0, x, y);
    }
    Place(game, room, 1, 0, 0);
    game.rooms = {room};
}

// The controller alone: its create event fills the particle systems, N particles each (BENCH_PARTICLES).
void Particles(DataFile::Game& game)
{
    AddBunnySprite(game);
    DataFile::Object control;
    control.name = "obj_control";
    control.visible = false;
    control.events = {Event(0, 0, BENCH_PARTICLES_CREATE), Event(3, 0, BENCH_CONTROL_STEP)};
    game.objects = {control};
    DataFile::Room room = MakeRoom(UNPACED_SPEED);
    Place(game, room, 0, 0, 0);
    game.rooms = {room};
}

// A physics object over a square sprite of the box's side whose origin is its top left corner.
DataFile::Object PhysicsBody(const char* name, float density)
{
    DataFile::Object object;
    object.name = name;
    object.sprite = 0;
    object.visible = false;
    object.physics.enabled = true;
    object.physics.shape = 1;
    object.physics.density = density;
    object.physics.restitution = 0.1f;
    object.physics.friction = 0.2f;
    const float side = float(BENCH_PHYSICS_BOX);
    object.physics.points = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    return object;
}

// The physics room: objects 0 box, 1 wall, 2 controller; the floor and the walls placed, then the
// controller, then (for the pile) the boxes.
void Physics(DataFile::Game& game, int boxes, bool tank)
{
    const int side = BENCH_PHYSICS_BOX, kind = 0;
    std::vector<uint8_t> page(16 + size_t(side) * side * 4, 0xFF);
    std::memcpy(page.data(), "RAW ", 4);
    std::memcpy(&page[4], &side, 4);
    std::memcpy(&page[8], &side, 4);
    std::memcpy(&page[12], &kind, 4);
    game.texturePages.push_back({0, page});
    DataFile::TexturePageEntry entry;
    entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = side;
    game.pageEntries.push_back(entry);
    DataFile::Sprite sprite;
    sprite.name = "spr_box";
    sprite.width = sprite.height = side;
    sprite.right = sprite.bottom = side - 1;
    sprite.precise = false;
    sprite.frames = {0};
    sprite.masks = {std::vector<uint8_t>(size_t(side) * side, 1)};
    game.sprites = {sprite};
    DataFile::Object control;
    control.name = "obj_control";
    control.visible = false;
    control.events = {Event(3, 0, BENCH_PHYSICS_STEP)};
    if (tank) control.events.insert(control.events.begin(), Event(0, 0, BENCH_TANK_CREATE));
    game.objects = {PhysicsBody("obj_box", 0.5f), PhysicsBody("obj_wall", 0.0f), control};
    // Empty collision events with boxes and walls: physics objects touch only where one has a collision
    // event for the other.
    game.objects[0]->events = {Event(4, 0, BENCH_NOTHING), Event(4, 1, BENCH_NOTHING)};
    DataFile::Room room = MakeRoom(60);
    room.physics = true;
    room.gravityY = 10.0f;
    room.pixelToMetre = 0.1f;
    auto place = [&](int object, int x, int y, float xscale, float yscale) {
        Place(game, room, object, x, y);
        room.instances.back().xscale = xscale;
        room.instances.back().yscale = yscale;
    };
    place(1, 0, BENCH_PHYSICS_FLOOR, float(BENCH_WIDTH / side), 1.0f);
    place(1, 0, 0, 1.0f, float(BENCH_PHYSICS_FLOOR / side));
    place(1, BENCH_WIDTH - side, 0, 1.0f, float(BENCH_PHYSICS_FLOOR / side));
    Place(game, room, 2, 0, 0);
    // Rows of 50 boxes 15 pixels apart, every other row shifted by half a box, from just above the floor up.
    for (int i = 0; i < boxes; i++) {
        int row = i / 50, column = i % 50;
        Place(game, room, 0, 25 + column * 15 + (row % 2) * 5, BENCH_PHYSICS_FLOOR - 20 - row * 15);
    }
    game.rooms = {room};
}

void Objects(DataFile::Game& game, int count)
{
    DataFile::Object control;
    control.name = "obj_control";
    control.visible = false;
    control.events = {Event(3, 0, BENCH_CONTROL_STEP)};
    game.objects.push_back(control);
    for (int i = 1; i <= count; i++) {
        DataFile::Object object;
        object.name = "obj_" + std::to_string(i);
        object.visible = false;
        // Chains of up to eight objects: each object but every eighth has the one before as parent.
        if (i % 8 != 1) object.parent = i - 1;
        if (Next(2) == 0) object.events.push_back(Event(3, Next(3), BENCH_NOTHING));
        if (Next(4) == 0) object.events.push_back(Event(2, Next(12), BENCH_NOTHING));
        if (Next(4) == 0) object.events.push_back(Event(9, 32 + Next(90), BENCH_NOTHING));
        if (Next(3) == 0) object.events.push_back(Event(4, 1 + Next(uint32_t(count)), BENCH_NOTHING));
        if (Next(4) == 0) object.events.push_back(Event(7, Next(20), BENCH_NOTHING));
        game.objects.push_back(object);
    }
    DataFile::Room room = MakeRoom(60);
    Place(game, room, 0, 0, 0);
    game.rooms = {room};
}

void Large(DataFile::Game& game, int megabytes)
{
    // Sound data of one megabyte per entry, and a hundred thousand strings.
    for (int i = 0; i < megabytes; i++) {
        std::vector<uint8_t> data(1u << 20);
        for (size_t k = 0; k < data.size(); k += 4096) data[k] = uint8_t(i + k);
        game.soundData.push_back(data);
    }
    for (int i = 0; i < 100000; i++) game.strings.push_back("string number " + std::to_string(i));
    Objects(game, 100);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkbench sprites|objects|large|particles|physics|tank N FILE\n");
        return 2;
    }
    std::string mode = argv[1];
    int n = std::atoi(argv[2]);
    if (n < 0 || n > 1000000) {
        std::fprintf(stderr, "mkbench: N out of range\n");
        return 2;
    }
    DataFile::Game game;
    game.header.windowWidth = BENCH_WIDTH;
    game.header.windowHeight = BENCH_HEIGHT;
    game.header.windowFlags = 0;
    game.header.caption = "Bench";
    game.header.roomOrder = {0};
    AddCode(game);
    if (mode == "sprites") {
        Sprites(game, n);
    } else if (mode == "objects") {
        Objects(game, n);
    } else if (mode == "particles") {
        Particles(game);
    } else if (mode == "physics") {
        Physics(game, n, false);
    } else if (mode == "tank") {
        Physics(game, 0, true);
    } else if (mode == "large") {
        Large(game, n);
    } else {
        std::fprintf(stderr, "mkbench: unknown kind %s\n", mode.c_str());
        return 2;
    }
    std::string error;
    if (!DataFile::WriteFile(game, argv[3], error)) {
        std::fprintf(stderr, "mkbench: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
