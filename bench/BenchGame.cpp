// BenchGame: the compiled code of the benchmark games that mkbench writes. Bunnies move by their speed
// and bounce off the window's edges; the controller times the frames, prints the figures and ends the
// game. BENCH_MODE=start ends it at the first step, printing the time since the process began.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Value.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "BenchLayout.h"
#include "Platform/MemoryManager.h"

namespace {

int64_t NowMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Taken while the program's static data is set up, before main runs.
const int64_t s_ProcessStart = NowMicroseconds();

SGameLinkBuiltin s_GameEnd{"game_end", -1};
SGameLinkBuiltin s_PartSystemCreate{"part_system_create", -1};
SGameLinkBuiltin s_PartTypeCreate{"part_type_create", -1};
SGameLinkBuiltin s_PartTypeSprite{"part_type_sprite", -1};
SGameLinkBuiltin s_PartTypeLife{"part_type_life", -1};
SGameLinkBuiltin s_PartTypeSpeed{"part_type_speed", -1};
SGameLinkBuiltin s_PartTypeDirection{"part_type_direction", -1};
SGameLinkBuiltin s_PartEmitterCreate{"part_emitter_create", -1};
SGameLinkBuiltin s_PartEmitterRegion{"part_emitter_region", -1};
SGameLinkBuiltin s_PartEmitterBurst{"part_emitter_burst", -1};
SGameLinkBuiltin s_ParticleSetRadius{"physics_particle_set_radius", -1};
SGameLinkBuiltin s_ParticleGroupBegin{"physics_particle_group_begin", -1};
SGameLinkBuiltin s_ParticleGroupBox{"physics_particle_group_box", -1};
SGameLinkBuiltin s_ParticleGroupEnd{"physics_particle_group_end", -1};
SGameLinkBuiltin s_ParticleCount{"physics_particle_count", -1};
SGameLinkBuiltin* s_Builtins[] = {&s_GameEnd,         &s_PartSystemCreate, &s_PartTypeCreate,    &s_PartTypeSprite,
                                  &s_PartTypeLife,    &s_PartTypeSpeed,    &s_PartTypeDirection, &s_PartEmitterCreate,
                                  &s_PartEmitterRegion, &s_PartEmitterBurst, &s_ParticleSetRadius, &s_ParticleGroupBegin,
                                  &s_ParticleGroupBox, &s_ParticleGroupEnd, &s_ParticleCount,    nullptr};
SGameLinkVariable* s_Variables[] = {nullptr};

uint32_t s_Seed = 12345;
float Random(float range)
{
    s_Seed = s_Seed * 1664525u + 1013904223u;
    return float(s_Seed >> 8) / float(1u << 24) * range;
}

void EndGame(CInstance* self, CInstance* other)
{
    Value result;
    Builtin_CallByIndex(self, other, &result, 0, s_GameEnd.slot, nullptr);
}

void qvl_Object_obj_bunny_Create_0(CInstance* self, CInstance*)
{
    self->SetHSpeed(Random(10.0f) - 5.0f);
    self->SetVSpeed(Random(10.0f) - 5.0f);
}

void qvl_Object_obj_bunny_Step_0(CInstance* self, CInstance*)
{
    float x = self->GetX(), y = self->GetY();
    if ((x < 0.0f && self->i_hspeed < 0.0f) || (x > BENCH_WIDTH - BENCH_SPRITE && self->i_hspeed > 0.0f))
        self->SetHSpeed(-self->i_hspeed);
    if ((y < 0.0f && self->i_vspeed < 0.0f) || (y > BENCH_HEIGHT - BENCH_SPRITE && self->i_vspeed > 0.0f))
        self->SetVSpeed(-self->i_vspeed);
}

// Calls a builtin with real arguments; gives its real result.
double Call(CInstance* self, CInstance* other, const SGameLinkBuiltin& builtin, std::initializer_list<double> values)
{
    Value args[16];
    Value* pointers[16];
    int argc = 0;
    for (double v : values) {
        args[argc] = Value_MakeReal(v);
        pointers[argc] = &args[argc];
        argc++;
    }
    Value result = Value_MakeReal(0.0);
    Builtin_CallByIndex(self, other, &result, argc, builtin.slot, pointers);
    return result.real;
}

// Ten systems of N particles of the bunny sprite (N from BENCH_PARTICLES, default 10,000), spread over the
// room and drifting in every direction; they live for the whole run.
void qvl_Object_obj_control_Create_0(CInstance* self, CInstance* other)
{
    const char* text = std::getenv("BENCH_PARTICLES");
    double count = text != nullptr ? std::atof(text) : 10000.0;
    double type = Call(self, other, s_PartTypeCreate, {});
    Call(self, other, s_PartTypeSprite, {type, 0, 0, 0, 0});
    Call(self, other, s_PartTypeLife, {type, 1e9, 1e9});
    Call(self, other, s_PartTypeSpeed, {type, 0.2, 1.0, 0, 0});
    Call(self, other, s_PartTypeDirection, {type, 0, 360, 0, 0});
    for (int i = 0; i < BENCH_PARTICLE_SYSTEMS; i++) {
        double ps = Call(self, other, s_PartSystemCreate, {});
        double emitter = Call(self, other, s_PartEmitterCreate, {ps});
        Call(self, other, s_PartEmitterRegion, {ps, emitter, 0, BENCH_WIDTH - BENCH_SPRITE, 0, BENCH_HEIGHT - BENCH_SPRITE, 0, 0});
        Call(self, other, s_PartEmitterBurst, {ps, emitter, type, count});
    }
}

int s_Frames = 0;
int64_t s_WindowStart = 0;

// The check of a sprite or particle frame: the window's back buffer, still holding the frame last shown,
// is read and its pixels that differ from the room's colour (32, 32, 32) are counted, with their mean
// level (the mean of all channels over the whole frame); the peer's scenes and the fill-rate floor print
// the same of their frame 30.
void PrintPixelCheck()
{
    int width = BENCH_WIDTH, height = BENCH_HEIGHT;
    uint8_t* pixels = Graphics::ReadScreenPixels(BENCH_WIDTH, BENCH_HEIGHT, 0, 0, &width, &height);
    if (pixels == nullptr) return;
    long covered = 0;
    double level = 0.0;
    for (size_t i = 0; i < size_t(width) * size_t(height) * 4; i += 4) {
        int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        if (std::abs(r - 32) > 2 || std::abs(g - 32) > 2 || std::abs(b - 32) > 2) ++covered;
        level += r + g + b;
    }
    MemoryManager::Free(pixels);
    std::printf("bench: check %ld pixels covered, mean level %.1f\n", covered, level / double(width * height * 3));
    std::fflush(stdout);
}

void qvl_Object_obj_control_Step_0(CInstance* self, CInstance* other)
{
    const char* mode = std::getenv("BENCH_MODE");
    if (mode != nullptr && mode[0] == 's') {
        timespec cpu;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("bench: first step %.1f ms after the process started (%.1f ms of processor time)\n",
                    double(NowMicroseconds() - s_ProcessStart) / 1000.0,
                    double(cpu.tv_sec) * 1000.0 + double(cpu.tv_nsec) / 1e6);
        std::fflush(stdout);
        EndGame(self, other);
        return;
    }
    // Frames 1..30 warm up; the 31st step reads back frame 30 for the check; then frames are counted for
    // BENCH_SECONDS (default 3).
    ++s_Frames;
    if (s_Frames == 31) {
        PrintPixelCheck();
        s_WindowStart = NowMicroseconds();
    }
    if (s_Frames <= 31) return;
    const char* text = std::getenv("BENCH_SECONDS");
    double seconds = text != nullptr ? std::atof(text) : 3.0;
    int64_t elapsed = NowMicroseconds() - s_WindowStart;
    if (elapsed >= int64_t(seconds * 1e6)) {
        std::printf("bench: %.2f fps\n", double(s_Frames - 31) * 1e6 / double(elapsed));
        std::fflush(stdout);
        EndGame(self, other);
    }
}

// The physics benchmarks: the steps from the first (the bodies made, at rest) through BENCH_STEPS
// (default 600) more are timed; "bench: physics T ms per step" is printed with the processor time of the
// process a step (all its threads; what a loaded machine disturbs least) and the check of the work the steps
// did, and the game ends.
int s_PhysicsSteps = 0;
int64_t s_PhysicsStart = 0, s_PhysicsCpuStart = 0;

int64_t CpuMicroseconds()
{
    timespec cpu;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return int64_t(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000;
}

// The check of a pile: how many dynamic bodies rest (slower than 0.5 metres a second) with their centre
// between the walls and above the floor, and how many contacts touch. Free fall through everything leaves
// no body above the floor and no contact. The tank's check is its particle count.
void PrintPhysicsCheck(CInstance* self, CInstance* other)
{
    CPhysicsWorld* world = Run_Room != nullptr ? Run_Room->GetPhysicsWorld() : nullptr;
    if (world == nullptr) return;
    b2World* b2 = world->GetB2World();
    const float k = world->GetPixelToMetreScale();
    int bodies = 0, resting = 0, touching = 0;
    for (b2Body* b = b2->GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (b->GetType() != b2_dynamicBody) continue;
        ++bodies;
        b2Vec2 c = b->GetWorldCenter();
        bool inside = c.x > BENCH_PHYSICS_BOX * k && c.x < (BENCH_WIDTH - BENCH_PHYSICS_BOX) * k && c.y > 0.0f &&
                      c.y < BENCH_PHYSICS_FLOOR * k;
        if (inside && b->GetLinearVelocity().Length() < 0.5f) ++resting;
    }
    for (b2Contact* c = b2->GetContactList(); c != nullptr; c = c->GetNext())
        if (c->IsTouching()) ++touching;
    if (bodies > 0)
        std::printf("bench: check %d of %d bodies at rest above the floor, %d touching contacts\n", resting, bodies, touching);
    else
        std::printf("bench: check %.0f particles\n", Call(self, other, s_ParticleCount, {}));
}

void qvl_Object_obj_control_Physics_Step_0(CInstance* self, CInstance* other)
{
    const char* text = std::getenv("BENCH_STEPS");
    int steps = text != nullptr ? std::atoi(text) : 600;
    if (s_PhysicsSteps == 0) {
        s_PhysicsStart = NowMicroseconds();
        s_PhysicsCpuStart = CpuMicroseconds();
    }
    if (s_PhysicsSteps++ < steps) return;
    std::printf("bench: physics %.3f ms per step (%d steps, %.3f ms of processor time a step)\n",
                double(NowMicroseconds() - s_PhysicsStart) / 1000.0 / double(steps), steps,
                double(CpuMicroseconds() - s_PhysicsCpuStart) / 1000.0 / double(steps));
    PrintPhysicsCheck(self, other);
    std::fflush(stdout);
    EndGame(self, other);
}

// A 600 x 300 pixel box of water particles of radius 2 pixels (a grid 3 pixels apart: 20,000 particles)
// resting on the floor of the tank.
void qvl_Object_obj_control_Tank_Create_0(CInstance* self, CInstance* other)
{
    Call(self, other, s_ParticleSetRadius, {2});
    Call(self, other, s_ParticleGroupBegin, {0, 0, BENCH_WIDTH / 2, BENCH_PHYSICS_FLOOR - 150, 0, 0, 0, 0, 0xFFFFFF, 1, 0, 0});
    Call(self, other, s_ParticleGroupBox, {300, 150, 0});
    Call(self, other, s_ParticleGroupEnd, {});
    std::printf("bench: %.0f particles\n", Call(self, other, s_ParticleCount, {}));
    std::fflush(stdout);
}

void qvl_Object_nothing(CInstance*, CInstance*) {}

SGameLinkFunction s_Functions[BENCH_FUNCTIONS] = {
    {"qvl_Object_obj_bunny_Create_0", qvl_Object_obj_bunny_Create_0},
    {"qvl_Object_obj_bunny_Step_0", qvl_Object_obj_bunny_Step_0},
    {"qvl_Object_obj_control_Step_0", qvl_Object_obj_control_Step_0},
    {"qvl_Object_nothing", qvl_Object_nothing},
    {"qvl_Object_obj_control_Create_0", qvl_Object_obj_control_Create_0},
    {"qvl_Object_obj_control_Physics_Step_0", qvl_Object_obj_control_Physics_Step_0},
    {"qvl_Object_obj_control_Tank_Create_0", qvl_Object_obj_control_Tank_Create_0},
};

}  // namespace

void GameLink_Fill(SGameLink* link)
{
    link->globalCount = 0;
    link->instanceVariableCount = 0;
    link->functionCount = BENCH_FUNCTIONS;
    link->variables = s_Variables;
    link->builtins = s_Builtins;
    link->functions = s_Functions;
}
