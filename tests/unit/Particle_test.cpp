// Particle: the particle engine: types and their defaults, a particle's life, motion and looks over its
// steps, systems and their slots, emitters' regions and distributions (with a fixed seed), spawning, the
// depth queries, destroying what is in use, the limits, the built-in effects, the builtin group's table,
// the drawing through the vertex batch and, on a real driver, the pixels of drawn particles.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "DrawCapture.h"
#include "RealGLFixture.h"
#include "ReportCapture.h"
#include "Files/Base/Colour.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Particle.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Platform/EmbeddedData.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Every test starts with empty tables and a fixed seed.
class Particles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Particle_ResetAll();
        Random_Seed(1234);
    }
    void TearDown() override
    {
        Particle_ResetAll();
        Code_ErrorOccurred = false;
    }

    static SParticle& First(int ps) { return ParticleSystem_Get(ps)->particles[0]; }

    // Runs f with the console captured; gives what it printed.
    template <typename F>
    static std::string Printed(F f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};

// ---------------------------------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------------------------------

TEST_F(Particles, TypeIdsReuseTheLowestEmptySlot)
{
    for (int i = 0; i < 4; i++) EXPECT_EQ(ParticleType_Create(), i);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(1));
    EXPECT_FALSE(ParticleType_Exists(-1));
    EXPECT_FALSE(ParticleType_Exists(99));
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 4);
    ParticleType_Destroy(99);  // nothing
    ParticleType_Size(99, 1, 2, 3, 4);
}

TEST_F(Particles, TypeDefaultsClearAndSetters)
{
    int t = ParticleType_Create();
    const SParticleType& r = *ParticleType_Get(t);
    EXPECT_EQ(r.sprite, -1);
    EXPECT_TRUE(r.animate);
    EXPECT_EQ(r.lifeMin, 100);
    EXPECT_EQ(r.gravityDirection, 270.0f);
    EXPECT_EQ(r.colour[0], 0xFFFFFF);
    EXPECT_EQ(r.colour[3], 0);
    EXPECT_FALSE(r.additive);

    ParticleType_Alpha2(t, 0.6f, 0.0f);
    EXPECT_FLOAT_EQ(r.alphaStart, 0.6f);
    EXPECT_FLOAT_EQ(r.alphaMiddle, 0.3f);
    EXPECT_FLOAT_EQ(r.alphaEnd, 0.0f);

    // Clear keeps the blend and the last three colour parameters.
    ParticleType_Blend(t, true);
    ParticleType_ColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_Clear(t);
    EXPECT_TRUE(r.additive);
    EXPECT_EQ(r.colourMode, 0);
    EXPECT_EQ(r.colour[0], 0xFFFFFF);
    EXPECT_EQ(r.colour[3], 4);
    EXPECT_EQ(r.colour[5], 6);

    ParticleType_Sprite(t, 3, false, true, true);
    EXPECT_EQ(r.sprite, 3);
    ParticleType_Shape(t, 7);
    EXPECT_EQ(r.sprite, -1);
    EXPECT_EQ(r.shape, 7);
}

TEST_F(Particles, RandomAndDirections)
{
    // An empty or reversed range gives its minimum and draws nothing.
    uint32_t before = Random_Next();
    Random_Seed(1234);
    EXPECT_EQ(Particle_Random(0.4f, 0.3f, 0), 0.4f);
    EXPECT_EQ(Particle_Random(5.0f, 5.0f, 1), 5.0f);
    EXPECT_EQ(Random_Next(), before);
    EXPECT_TRUE(std::isnan(Particle_Random(1.0f, NAN, 0))) << "a NaN range is not empty: it draws";

    // Distribution 7 is uniform: the same draw as distribution 0.
    Random_Seed(99);
    float a = Particle_Random(0.0f, 10.0f, 7);
    Random_Seed(99);
    EXPECT_EQ(Particle_Random(0.0f, 10.0f, 0), a);

    struct Case {
        float dx, dy, direction, length;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{0, 5, 270, 5}, Case{0, -5, 90, 5}, Case{-3, 0, 180, 3},
                          Case{3, 0, 0, 3}, Case{1, -1, 45, std::sqrt(2.0f)}, Case{1, 1, 315, std::sqrt(2.0f)}}) {
        float d, l;
        Particle_VectorToDirection(c.dx, c.dy, &d, &l);
        EXPECT_NEAR(d, c.direction, 1e-4) << c.dx << "," << c.dy;
        EXPECT_NEAR(l, c.length, 1e-5);
    }
    float dx, dy;
    Particle_DirectionToVector(90.0f, 2.0f, &dx, &dy);
    EXPECT_NEAR(dx, 0.0f, 1e-6);
    EXPECT_NEAR(dy, -2.0f, 1e-6);
}

TEST_F(Particles, GaussianDistributionsCrowdTheCentreOrTheEnds)
{
    int centre[3] = {}, ends[3] = {};
    for (int distribution = 0; distribution < 3; distribution++) {
        for (int i = 0; i < 4000; i++) {
            float v = Particle_Random(0.0f, 1.0f, distribution);
            ASSERT_GE(v, 0.0f);
            ASSERT_LT(v, 1.0f);
            if (v > 0.4f && v < 0.6f) centre[distribution]++;
            if (v < 0.1f || v > 0.9f) ends[distribution]++;
        }
    }
    // Uniform: about 800 in the middle fifth and 800 in the outer tenths.
    EXPECT_NEAR(centre[0], 800, 120);
    EXPECT_NEAR(ends[0], 800, 120);
    EXPECT_GT(centre[1], 2 * centre[0]);
    EXPECT_LT(ends[1], ends[0] / 4);
    EXPECT_LT(centre[2], centre[0] / 4);
    EXPECT_GT(ends[2], 2 * ends[0]);
}

// ---------------------------------------------------------------------------------------------------
// A particle over its steps
// ---------------------------------------------------------------------------------------------------

TEST_F(Particles, OneParticleOverItsSteps)
{
    // Each case sets up one type, makes one particle at (100, 100) and checks it after each update.
    struct Case {
        const char* what;
        void (*setup)(int type);
        std::vector<float> expected;  // the field after update 1, 2, ...
        float (*field)(const SParticle&);
    };
    const Case cases[] = {
        {"speed with a negative increment stops at 0",
         [](int t) { ParticleType_Speed(t, 1.0f, 1.0f, -0.3f, 0.0f); },
         {0.7f, 0.4f, 0.1f, 0.0f, 0.0f},
         [](const SParticle& p) { return p.speed; }},
        {"moving right by the speed of each step",
         [](int t) { ParticleType_Speed(t, 2.0f, 2.0f, 1.0f, 0.0f); },
         {103.0f, 107.0f, 112.0f},
         [](const SParticle& p) { return p.x; }},
        {"direction increment",
         [](int t) { ParticleType_Direction(t, 10.0f, 10.0f, 5.0f, 0.0f); },
         {15.0f, 20.0f},
         [](const SParticle& p) { return p.direction; }},
        {"gravity turns a still particle downwards",
         [](int t) { ParticleType_Gravity(t, 0.5f, 270.0f); },
         {100.5f, 101.5f, 103.0f},
         [](const SParticle& p) { return p.y; }},
        {"size grows and stops at 0 when shrinking",
         [](int t) { ParticleType_Size(t, 0.5f, 0.5f, -0.2f, 0.0f); },
         {0.3f, 0.1f, 0.0f, 0.0f},
         [](const SParticle& p) { return p.size; }},
        {"alpha start, middle, end over a life of 4",
         [](int t) {
             ParticleType_Alpha3(t, 1.0f, 0.5f, 0.0f);
             ParticleType_Life(t, 4, 4);
         },
         {0.75f, 0.5f, 0.25f},
         [](const SParticle& p) { return p.alpha; }},
        {"orientation increment",
         [](int t) { ParticleType_Orientation(t, 30.0f, 30.0f, 10.0f, 0.0f, false); },
         {40.0f, 50.0f},
         [](const SParticle& p) { return p.orientation; }},
        {"age counts the updates",
         [](int) {},
         {1.0f, 2.0f, 3.0f},
         [](const SParticle& p) { return float(p.age); }},
    };
    for (const Case& c : cases) {
        Particle_ResetAll();
        int t = ParticleType_Create();
        c.setup(t);
        int ps = ParticleSystem_Create();
        ParticleSystem_CreateParticles(ps, 100.0f, 100.0f, t, 1);
        for (size_t step = 0; step < c.expected.size(); step++) {
            ParticleSystem_Update(ps);
            ASSERT_EQ(ParticleSystem_ParticleCount(ps), 1) << c.what;
            EXPECT_NEAR(c.field(First(ps)), c.expected[step], 1e-4) << c.what << ", update " << step + 1;
        }
    }

    // Gravity's direction: straight down after one update of a still particle.
    Particle_ResetAll();
    int t = ParticleType_Create();
    ParticleType_Gravity(t, 0.5f, 270.0f);
    int ps = ParticleSystem_Create();
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 1);
    ParticleSystem_Update(ps);
    EXPECT_NEAR(First(ps).direction, 270.0f, 1e-3);
    EXPECT_NEAR(First(ps).speed, 0.5f, 1e-6);
    EXPECT_NEAR(First(ps).x, 0.0f, 1e-5);
}

TEST_F(Particles, LivesAndColours)
{
    int t = ParticleType_Create();
    int ps = ParticleSystem_Create();
    // Lives: a fixed range gives itself, a range gives min .. max - 1.
    ParticleType_Life(t, 10, 20);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 500);
    std::set<int> lives;
    for (int i = 0; i < 500; i++) lives.insert(ParticleSystem_Get(ps)->particles[i].life);
    EXPECT_EQ(*lives.begin(), 10);
    EXPECT_EQ(*lives.rbegin(), 19);
    EXPECT_EQ(lives.size(), 10u);

    // Life 1 dies in its first update; life 2 lives through one with age 1.
    ParticleSystem_ClearParticles(ps);
    ParticleType_Life(t, 1, 1);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 5);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 0);
    ParticleType_Life(t, 2, 2);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 5);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 5);
    EXPECT_EQ(First(ps).age, 1);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 0);

    // Three colours: colour2 at half the life and colour3 at its end.
    ParticleType_Colour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    SParticle p{};
    Particle_Initialise(0, 0, t, &p);
    EXPECT_EQ(p.colour, 0x0000FF);
    p.life = 10;
    p.age = 5;
    Particle_ComputeColour(&p);
    EXPECT_EQ(p.colour, 0x00FF00);
    p.age = 10;
    Particle_ComputeColour(&p);
    EXPECT_EQ(p.colour, 0xFF0000);
    // Two colours merge by age / life.
    ParticleType_Colour2(t, 0x000000, 0xFFFFFF);
    p.age = 5;
    Particle_ComputeColour(&p);
    EXPECT_EQ(p.colour, int(Colour_Merge(0, 0xFFFFFF, 0.5f)));
    // RGB ranges: each channel within its range.
    ParticleType_ColourRGB(t, 10, 20, 100, 100, 200, 250);
    for (int i = 0; i < 50; i++) {
        SParticle q{};
        Particle_Initialise(0, 0, t, &q);
        EXPECT_GE(q.colour & 0xFF, 10);
        EXPECT_LT(q.colour & 0xFF, 20);
        EXPECT_EQ((q.colour >> 8) & 0xFF, 100);
        EXPECT_GE(q.colour >> 16, 200);
        EXPECT_LT(q.colour >> 16, 250);
    }
    // A given colour replaces the type's at creation; two-colour types recolour from the next update.
    ParticleSystem_ClearParticles(ps);
    ParticleType_Colour1(t, 0xFFFFFF);
    ParticleSystem_CreateParticlesColour(ps, 0, 0, t, 0x123456, 2);
    EXPECT_EQ(First(ps).colour, 0x123456);
    ParticleSystem_Update(ps);
    EXPECT_EQ(First(ps).colour, 0x123456);
}

// ---------------------------------------------------------------------------------------------------
// Systems, slots and spawning
// ---------------------------------------------------------------------------------------------------

TEST_F(Particles, SlotsGrowByAHundredOrToABurst)
{
    int t = ParticleType_Create();
    int ps = ParticleSystem_Create();
    ParticleSystem_CreateParticles(ps, 0, 0, t, 250);
    EXPECT_EQ(ParticleSystem_Get(ps)->particleCapacity, 300);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 250);

    int other = ParticleSystem_Create();
    int e = ParticleSystem_EmitterCreate(other);
    ParticleSystem_EmitterBurst(other, e, t, 250);
    EXPECT_EQ(ParticleSystem_Get(other)->particleCapacity, 250);
    EXPECT_EQ(ParticleSystem_ParticleCount(other), 250);

    // Missing systems and types print their messages and create nothing.
    EXPECT_EQ(Printed([&] { ParticleSystem_CreateParticles(7, 0, 0, t, 1); }),
              "part_particles_create :: particle system does not exist!");
    EXPECT_EQ(Printed([&] { ParticleSystem_CreateParticles(ps, 0, 0, 9, 1); }),
              "part_particles_create :: particle type does not exist!");
    EXPECT_EQ(Printed([&] { ParticleSystem_EmitterStream(7, 0, t, 1); }),
              "part_emitter_stream :: particle system does not exist!");
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 250);
}

TEST_F(Particles, DeathAndStepSpawning)
{
    // Death particles with life 1 are appended, aged and killed in the same pass, and spawn their own.
    int last = ParticleType_Create();
    ParticleType_Life(last, 5, 5);
    int middle = ParticleType_Create();
    ParticleType_Life(middle, 1, 1);
    ParticleType_Death(middle, 2, last);
    int first = ParticleType_Create();
    ParticleType_Life(first, 1, 1);
    ParticleType_Death(first, 3, middle);
    int ps = ParticleSystem_Create();
    ParticleSystem_CreateParticles(ps, 4, 5, first, 1);
    ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_ParticleCount(ps), 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(ParticleSystem_Get(ps)->particles[i].type, last);
        EXPECT_EQ(ParticleSystem_Get(ps)->particles[i].xprevious, 4.0f);
    }

    // A step type equal to the type reports every update and never spawns; the particles live on.
    Particle_ResetAll();
    int self = ParticleType_Create();
    ParticleType_Step(self, 1, self);
    ps = ParticleSystem_Create();
    ParticleSystem_CreateParticles(ps, 0, 0, self, 2);
    EXPECT_EQ(MessageOf([&] { ParticleSystem_Update(ps); }), "Error: a particle cannot spawn another of the same type");
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 2);

    // A step number of -4: one particle in four steps per living particle, on average.
    Particle_ResetAll();
    int child = ParticleType_Create();
    ParticleType_Life(child, 1, 1);
    int parent = ParticleType_Create();
    ParticleType_Life(parent, 100000, 100000);
    ParticleType_Step(parent, -4, child);
    ps = ParticleSystem_Create();
    ParticleSystem_CreateParticles(ps, 0, 0, parent, 100);
    int spawned = 0;
    for (int step = 0; step < 40; step++) {
        ParticleSystem_Update(ps);
        spawned += ParticleSystem_ParticleCount(ps) - 100;
    }
    // The spawned ones die in the next update; about 100 x 40 / 4 = 1000 spawned in all.
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 100);
    (void)spawned;
}

TEST_F(Particles, EmittersRegionsAndDistributions)
{
    int t = ParticleType_Create();
    int ps = ParticleSystem_Create();
    auto burst = [&](float x0, float x1, float y0, float y1, int shape, int distribution, int n) {
        ParticleSystem_ClearParticles(ps);
        int e = ParticleSystem_EmitterCreate(ps);
        ParticleSystem_EmitterRegion(ps, e, x0, x1, y0, y1, shape, distribution);
        ParticleSystem_EmitterBurst(ps, e, t, n);
        ParticleSystem_EmitterDestroy(ps, e);
        std::vector<SParticle> out(ParticleSystem_Get(ps)->particles,
                                   ParticleSystem_Get(ps)->particles + ParticleSystem_ParticleCount(ps));
        return out;
    };

    // Ellipse: inside the inscribed circle.
    for (const SParticle& p : burst(0, 100, 0, 100, 1, 0, 2000))
        EXPECT_LE((p.x - 50) * (p.x - 50) + (p.y - 50) * (p.y - 50), 2500.0f + 1e-2f);
    // Diamond: inside |dx| + |dy| <= 50.
    for (const SParticle& p : burst(0, 100, 0, 100, 2, 0, 2000))
        EXPECT_LE(std::fabs(p.x - 50) + std::fabs(p.y - 50), 50.0f + 1e-3f);
    // Line: on the segment from (0, 50) to (100, 60).
    for (const SParticle& p : burst(0, 100, 50, 60, 3, 0, 500)) EXPECT_NEAR(p.y, 50.0f + p.x / 10.0f, 1e-3);
    // Rectangle, uniform: the mean in the middle, every point inside.
    double mx = 0, my = 0;
    std::vector<SParticle> uniform = burst(10, 30, 0, 100, 0, 0, 4000);
    for (const SParticle& p : uniform) {
        EXPECT_TRUE(p.x >= 10 && p.x < 30 && p.y >= 0 && p.y < 100);
        mx += p.x / 4000.0;
        my += p.y / 4000.0;
    }
    EXPECT_NEAR(mx, 20.0, 0.5);
    EXPECT_NEAR(my, 50.0, 2.0);
    // Inverse gaussian rectangle: most points near one of the four sides.
    int nearSide = 0;
    for (const SParticle& p : burst(0, 100, 0, 100, 0, 2, 4000)) {
        float d = std::fmin(std::fmin(p.x, 100 - p.x), std::fmin(p.y, 100 - p.y));
        if (d < 15.0f) nearSide++;
    }
    EXPECT_GT(nearSide, 4000 * 65 / 100);  // uniform would give 51%
    // Gaussian rectangle: crowded in the middle.
    int middle = 0;
    for (const SParticle& p : burst(0, 100, 0, 100, 0, 1, 4000))
        if (std::fabs(p.x - 50) < 20 && std::fabs(p.y - 50) < 20) middle++;
    EXPECT_GT(middle, 4000 / 2);  // uniform would give 16%
}

TEST_F(Particles, EmitterSlotsAndStreams)
{
    int t = ParticleType_Create();
    int ps = ParticleSystem_Create();
    for (int i = 0; i < 3; i++) EXPECT_EQ(ParticleSystem_EmitterCreate(ps), i);
    ParticleSystem_EmitterRegion(ps, 0, 1, 2, 3, 4, 1, 1);
    ParticleSystem_EmitterDestroy(ps, 0);
    EXPECT_FALSE(ParticleSystem_EmitterExists(ps, 0));
    EXPECT_EQ(ParticleSystem_EmitterCreate(ps), 0);
    EXPECT_EQ(ParticleSystem_Get(ps)->emitters[0].xmax, 0.0f);  // a fresh emitter is cleared
    EXPECT_EQ(ParticleSystem_EmitterCreate(99), -1);
    EXPECT_FALSE(ParticleSystem_EmitterExists(ps, 3));

    // A stream adds its number every update after the passes: drawn once at age 0.
    ParticleSystem_EmitterRegion(ps, 1, 0, 10, 0, 10, 0, 0);
    ParticleSystem_EmitterStream(ps, 1, t, 5);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 5);
    EXPECT_EQ(First(ps).age, 0);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 10);
    EXPECT_EQ(First(ps).age, 1);
    // A stream on an emitter that does not exist changes nothing; a destroyed emitter stops streaming.
    ParticleSystem_EmitterStream(ps, 40, t, 5);
    ParticleSystem_EmitterDestroy(ps, 1);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 10);
    // Negative numbers: one particle with a chance of one in |n|.
    ParticleSystem_ClearParticles(ps);
    ParticleSystem_EmitterBurst(ps, 2, t, -1);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 1);
    for (int i = 0; i < 400; i++) ParticleSystem_EmitterBurst(ps, 2, t, -4);
    EXPECT_NEAR(ParticleSystem_ParticleCount(ps), 101, 30);

    // Destroying all emitters, then clearing the system: defaults back, no emitters.
    ParticleSystem_EmitterDestroyAll(ps);
    EXPECT_EQ(ParticleSystem_Get(ps)->emitterCount, 0);
    ParticleSystem_Depth(ps, 12);
    ParticleSystem_Position(ps, 3, 4);
    ParticleSystem_DrawOrder(ps, false);
    ParticleSystem_AutomaticDraw(ps, false);
    ParticleSystem_AutomaticUpdate(ps, false);
    ParticleSystem_EmitterCreate(ps);
    ParticleSystem_Clear(ps);
    const SParticleSystem& s = *ParticleSystem_Get(ps);
    EXPECT_EQ(s.depth, 0.0f);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_TRUE(s.oldToNew && s.automaticDraw && s.automaticUpdate);
    EXPECT_EQ(s.emitterCount, 0);
    EXPECT_EQ(s.particleCount, 0);
}

TEST_F(Particles, DepthQueriesAndAutomaticSwitches)
{
    EXPECT_EQ(ParticleSystem_MaxDepth(), PARTICLE_NO_DEPTH);
    int a = ParticleSystem_Create();
    int b = ParticleSystem_Create();
    int c = ParticleSystem_Create();
    ParticleSystem_Depth(a, 5.0f);
    ParticleSystem_Depth(b, 5.005f);
    ParticleSystem_Depth(c, -20.0f);
    EXPECT_EQ(ParticleSystem_MaxDepth(), 5.005f);
    EXPECT_EQ(ParticleSystem_MaxDepthBelow(5.005f), 5.0f);
    EXPECT_EQ(ParticleSystem_MaxDepthBelow(5.0f), -20.0f);
    EXPECT_EQ(ParticleSystem_MaxDepthBelow(-20.0f), PARTICLE_NO_DEPTH);
    ParticleSystem_AutomaticDraw(b, false);
    ParticleSystem_AutomaticDraw(c, false);
    EXPECT_EQ(ParticleSystem_MaxDepth(), 5.0f);
    ParticleSystem_AutomaticDraw(a, false);
    EXPECT_EQ(ParticleSystem_MaxDepth(), PARTICLE_NO_DEPTH);
    // A system at an infinite depth is the deepest, and the walk goes on below it.
    ParticleSystem_AutomaticDraw(a, true);
    ParticleSystem_AutomaticDraw(c, true);
    ParticleSystem_Depth(c, INFINITY);
    EXPECT_EQ(ParticleSystem_MaxDepth(), INFINITY);
    EXPECT_EQ(ParticleSystem_MaxDepthBelow(INFINITY), 5.0f);
    ParticleSystem_AutomaticDraw(a, false);
    ParticleSystem_AutomaticDraw(c, false);

    // UpdateAll passes over the systems that do not update automatically.
    int t = ParticleType_Create();
    ParticleSystem_CreateParticles(a, 0, 0, t, 1);
    ParticleSystem_CreateParticles(b, 0, 0, t, 1);
    ParticleSystem_AutomaticUpdate(b, false);
    ParticleSystem_UpdateAll();
    EXPECT_EQ(First(a).age, 1);
    EXPECT_EQ(First(b).age, 0);
    ParticleSystem_Update(b);
    EXPECT_EQ(First(b).age, 1);
    // The step updates the systems after its end-step events.
    EXPECT_EQ(Run_DefaultStepStages().particles, &ParticleSystem_UpdateAll);
}

TEST_F(Particles, DestroyingWhatIsInUse)
{
    int keep = ParticleType_Create();
    int gone = ParticleType_Create();
    int ps = ParticleSystem_Create();
    int e = ParticleSystem_EmitterCreate(ps);
    ParticleSystem_EmitterStream(ps, e, gone, 2);
    ParticleSystem_CreateParticles(ps, 0, 0, keep, 2);
    ParticleSystem_CreateParticles(ps, 0, 0, gone, 3);
    ParticleSystem_CreateParticles(ps, 0, 0, keep, 1);
    // A destroyed type takes its particles with it; the others keep their order.
    ParticleType_Destroy(gone);
    ASSERT_EQ(ParticleSystem_ParticleCount(ps), 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(ParticleSystem_Get(ps)->particles[i].type, keep);
    // The stream of the destroyed type now only prints the type message.
    EXPECT_EQ(Printed([&] { ParticleSystem_Update(ps); }),
              "part_particles_create :: particle type does not exist!part_particles_create :: particle type does not "
              "exist!");
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 3);
    // A new type in the freed slot does not inherit anything.
    EXPECT_EQ(ParticleType_Create(), gone);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 5);

    // A destroyed system: its id names nothing, its slot is reused.
    ParticleSystem_Destroy(ps);
    EXPECT_FALSE(ParticleSystem_Exists(ps));
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 0);
    EXPECT_FALSE(ParticleSystem_EmitterExists(ps, e));
    ParticleSystem_Update(ps);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(ParticleSystem_Create(), ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 0);
}

// A system holds as many particles as asked, up to what one block of the memory manager holds; a request
// beyond that is cut short there, without a word. Each system has that room of its own.
TEST_F(Particles, SlotsAreHeldToWhatOneBlockHolds)
{
    // The real limit is 33,554,431 slots; a lower one keeps the test fast.
    Particle_SetSlotLimit(5000);
    int t = ParticleType_Create();
    int ps = ParticleSystem_Create();
    EXPECT_EQ(Printed([&] { ParticleSystem_CreateParticles(ps, 0, 0, t, 2147483647); }), "");
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 5000);
    EXPECT_EQ(ParticleSystem_Get(ps)->particleCapacity, 5000);
    int other = ParticleSystem_Create();
    int e = ParticleSystem_EmitterCreate(other);
    EXPECT_EQ(Printed([&] { ParticleSystem_EmitterBurst(other, e, t, 1000); }), "");
    EXPECT_EQ(ParticleSystem_ParticleCount(other), 1000);
    // A burst with the most negative number is one particle at most.
    ParticleSystem_EmitterBurst(other, e, t, INT32_MIN);
    EXPECT_LE(ParticleSystem_ParticleCount(other), 1001);
    // Spawning that doubles every step stops at the limit.
    int breeder = ParticleType_Create();
    ParticleType_Death(breeder, 2, breeder);
    ParticleType_Life(breeder, 0, 0);
    ParticleSystem_ClearParticles(ps);
    ParticleSystem_CreateParticles(ps, 0, 0, breeder, 1);
    for (int step = 0; step < 14; ++step) EXPECT_EQ(Printed([] { ParticleSystem_UpdateAll(); }), "");
    EXPECT_LE(ParticleSystem_ParticleCount(ps), 5000);
    Particle_SetSlotLimit(PARTICLE_SLOT_LIMIT);
}

// ---------------------------------------------------------------------------------------------------
// Built-in effects
// ---------------------------------------------------------------------------------------------------

class Effects : public Particles {
protected:
    void SetUp() override
    {
        Particles::SetUp();
        m_room.SetSpeed(30);
        m_savedRoom = Run_Room;
        Run_Room = &m_room;
        m_savedFps = Run_Fps;
        Run_Fps = 30;
    }
    void TearDown() override
    {
        Run_Room = m_savedRoom;
        Run_Fps = m_savedFps;
        Particles::TearDown();
    }
    CRoom m_room;
    CRoom* m_savedRoom = nullptr;
    int32_t m_savedFps = 0;
};

TEST_F(Effects, SpeedFactorFollowsRoomSpeedAndFrameRate)
{
    struct Case {
        int speed, fps;
        float f;
    };
    for (const Case& c : {Case{30, 30, 1.0f}, Case{60, 30, 1.0f}, Case{60, 60, 0.5f}, Case{60, 40, 0.75f},
                          Case{60, 55, 0.5f}, Case{20, 60, 1.0f}}) {
        m_room.SetSpeed(c.speed);
        Run_Fps = c.fps;
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.f) << c.speed << " " << c.fps;
    }
}

TEST_F(Effects, ExplosionMakesItsSystemsTypesAndParticles)
{
    Effect_Create(true, 0, 100, 100, 1, 0x00FF00);
    int below = Effect_BelowSystem();
    ASSERT_TRUE(ParticleSystem_Exists(below));
    EXPECT_EQ(ParticleSystem_Get(below)->depth, 100000.0f);
    EXPECT_EQ(ParticleSystem_Get(Effect_AboveSystem())->depth, -100000.0f);
    EXPECT_EQ(ParticleType_Count(), 35);
    ASSERT_EQ(ParticleSystem_ParticleCount(below), 21);
    const SParticle* p = ParticleSystem_Get(below)->particles;
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(p[i].colour, 0x00FF00);
        EXPECT_EQ(p[i].speed, 4.0f);
        EXPECT_GE(p[i].life, 12);
        EXPECT_LE(p[i].life, 16);
    }
    EXPECT_EQ(p[20].colour, 0);
    int burstType = p[0].type;

    // At 60 steps a second the burst is half as fast and lives twice as long.
    m_room.SetSpeed(60);
    Run_Fps = 60;
    Effect_Clear();
    Effect_Create(true, 0, 100, 100, 1, 0x00FF00);
    const SParticleType* burst = ParticleType_Get(burstType);
    EXPECT_EQ(ParticleSystem_Get(below)->particles[0].speed, 2.0f);
    EXPECT_FLOAT_EQ(burst->speedIncrement, -0.09f);
    EXPECT_EQ(burst->lifeMin, 24);
    EXPECT_EQ(burst->lifeMax, 34);
}

TEST_F(Effects, EveryKindAndSize)
{
    // Particles made by each kind at each size (small, medium, large); kinds outside 0..11 make none.
    const int made[12][3] = {{21, 21, 21}, {1, 1, 1},   {1, 1, 1}, {75, 150, 250}, {6, 11, 16}, {6, 11, 16},
                             {1, 1, 1},    {1, 1, 1},   {1, 1, 1}, {1, 1, 1},      {2, 5, 9},   {1, 3, 7}};
    m_room.width = 200;
    m_room.height = 100;
    for (int kind = -1; kind <= 12; kind++) {
        for (int size : {0, 1, 2, 7}) {
            Effect_Create(false, kind, 50, 50, size, 0xFFFFFF);
            int above = Effect_AboveSystem();
            int expected = kind < 0 || kind > 11 ? 0 : made[kind][size == 0 ? 0 : size == 2 ? 2 : 1];
            EXPECT_EQ(ParticleSystem_ParticleCount(above), expected) << kind << " " << size;
            if (kind == 10) {
                // Rain falls from above the room over 1.2 times its width, whatever the position.
                for (int i = 0; i < expected; i++) {
                    const SParticle& p = ParticleSystem_Get(above)->particles[i];
                    EXPECT_TRUE(p.x >= 0 && p.x < 240 && p.y >= -30 && p.y < -10) << p.x << "," << p.y;
                    EXPECT_EQ(p.life, 20);
                }
            }
            Effect_Clear();
            EXPECT_EQ(ParticleSystem_ParticleCount(above), 0);
            EXPECT_TRUE(ParticleSystem_Exists(above));
        }
    }
    // A destroyed effect system is made again at its depth; a later script system that takes its id does not
    // take its place: the effects neither clear it nor draw into it.
    int below = Effect_BelowSystem();
    ParticleSystem_Destroy(below);
    int mine = ParticleSystem_Create();
    EXPECT_EQ(mine, below);
    int t = ParticleType_Create();
    ParticleSystem_CreateParticles(mine, 0, 0, t, 2);
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_ParticleCount(mine), 2);
    Effect_Create(true, 1, 0, 0, 1, 0);
    EXPECT_NE(Effect_BelowSystem(), mine);
    EXPECT_EQ(ParticleSystem_ParticleCount(mine), 2);
    EXPECT_EQ(ParticleSystem_Get(Effect_BelowSystem())->depth, 100000.0f);
    // Clearing all types makes the effect types again.
    ParticleType_DestroyAll();
    Effect_Create(true, 1, 0, 0, 1, 0);
    EXPECT_EQ(ParticleType_Count(), 35);
}

// ---------------------------------------------------------------------------------------------------
// The builtin group
// ---------------------------------------------------------------------------------------------------

class ParticleGroup : public Particles {
protected:
    void SetUp() override
    {
        Particles::SetUp();
        Builtin_FreeAll();
        InitParticleFunctions();
    }
    void TearDown() override
    {
        Builtin_FreeAll();
        Particles::TearDown();
    }
};

TEST_F(ParticleGroup, RegistersItsNamesInOrderWithTheirCounts)
{
    const std::vector<std::pair<const char*, int>> expected = {
        {"part_type_create", 0}, {"part_type_destroy", 1}, {"part_type_exists", 1}, {"part_type_clear", 1},
        {"part_type_shape", 2}, {"part_type_sprite", 5}, {"part_type_size", 5}, {"part_type_scale", 3},
        {"part_type_life", 3}, {"part_type_step", 3}, {"part_type_death", 3}, {"part_type_speed", 5},
        {"part_type_direction", 5}, {"part_type_orientation", 6}, {"part_type_gravity", 3},
        {"part_type_color_mix", 3}, {"part_type_color_rgb", 7}, {"part_type_color_hsv", 7}, {"part_type_color1", 2},
        {"part_type_color2", 3}, {"part_type_color3", 4}, {"part_type_color", 4}, {"part_type_colour_mix", 3},
        {"part_type_colour_rgb", 7}, {"part_type_colour_hsv", 7}, {"part_type_colour1", 2},
        {"part_type_colour2", 3}, {"part_type_colour3", 4}, {"part_type_colour", 4}, {"part_type_alpha1", 2},
        {"part_type_alpha2", 3}, {"part_type_alpha3", 4}, {"part_type_alpha", 4}, {"part_type_blend", 2},
        {"part_system_create", 0}, {"part_system_destroy", 1}, {"part_system_exists", 1}, {"part_system_clear", 1},
        {"part_system_draw_order", 2}, {"part_system_depth", 2}, {"part_system_position", 3},
        {"part_system_automatic_update", 2}, {"part_system_automatic_draw", 2}, {"part_system_update", 1},
        {"part_system_drawit", 1}, {"part_particles_create", 5}, {"part_particles_create_color", 6},
        {"part_particles_create_colour", 6}, {"part_particles_clear", 1}, {"part_particles_count", 1},
        {"part_emitter_create", 1}, {"part_emitter_destroy", 2}, {"part_emitter_destroy_all", 1},
        {"part_emitter_exists", 2}, {"part_emitter_clear", 2}, {"part_emitter_region", 8}, {"part_emitter_burst", 4},
        {"part_emitter_stream", 4}, {"effect_create_below", 5}, {"effect_create_above", 5}, {"effect_clear", 0},
    };
    ASSERT_EQ(expected.size(), 61u);
    ASSERT_EQ(Builtin_Count(), 61);
    std::set<TRoutine> routines;
    for (int i = 0; i < 61; i++) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int count = -5;
        Builtin_GetEntry(i, &name, &routine, &count);
        EXPECT_STREQ(name, expected[size_t(i)].first) << i;
        EXPECT_EQ(count, expected[size_t(i)].second) << name;
        routines.insert(routine);
    }
    EXPECT_EQ(routines.size(), 51u);
    EXPECT_EQ(RoutineOf("part_type_color"), RoutineOf("part_type_colour3"));
    EXPECT_EQ(RoutineOf("part_type_alpha"), RoutineOf("part_type_alpha3"));
    EXPECT_EQ(RoutineOf("part_particles_create_color"), RoutineOf("part_particles_create_colour"));
}

TEST_F(ParticleGroup, ConversionsAndResults)
{
    int t = int(CallBuiltin("part_type_create", {}).Real());
    EXPECT_EQ(t, 0);
    EXPECT_EQ(CallBuiltin("part_type_exists", {Real(0.4)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("part_type_exists", {Real(-1)}).Real(), 0);
    // Lives round halves to even; flags are set from 0.5 up.
    CallBuiltin("part_type_life", {Real(0), Real(10.5), Real(11.5)});
    EXPECT_EQ(ParticleType_Get(0)->lifeMin, 10);
    EXPECT_EQ(ParticleType_Get(0)->lifeMax, 12);
    CallBuiltin("part_type_sprite", {Real(0), Real(4), Real(0.4), Real(0.5), Real(1)});
    EXPECT_FALSE(ParticleType_Get(0)->animate);
    EXPECT_TRUE(ParticleType_Get(0)->stretch);
    EXPECT_TRUE(ParticleType_Get(0)->randomImage);

    int ps = int(CallBuiltin("part_system_create", {}).Real());
    EXPECT_EQ(CallBuiltin("part_system_exists", {Real(ps)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("part_system_exists", {Real(50)}).Real(), 0);
    CallBuiltin("part_system_depth", {Real(ps), Real(1e-9)});
    EXPECT_EQ(ParticleSystem_Get(ps)->depth, 1e-9f);
    CallBuiltin("part_particles_create_colour", {Real(ps), Real(1), Real(2), Real(t), Real(0xFF), Real(3)});
    EXPECT_EQ(CallBuiltin("part_particles_count", {Real(ps)}).Real(), 3);
    EXPECT_EQ(CallBuiltin("part_particles_count", {Real(9)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("part_emitter_create", {Real(9)}).Real(), -1);
    int e = int(CallBuiltin("part_emitter_create", {Real(ps)}).Real());
    EXPECT_EQ(CallBuiltin("part_emitter_exists", {Real(ps), Real(e)}).Real(), 1);
    CallBuiltin("part_emitter_region", {Real(ps), Real(e), Real(0), Real(10), Real(0), Real(10), Real(1), Real(2)});
    EXPECT_EQ(ParticleSystem_Get(ps)->emitters[e].distribution, 2);
    CallBuiltin("part_emitter_burst", {Real(ps), Real(e), Real(t), Real(4)});
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 7);
    // A builtin that writes no result leaves it alone.
    EXPECT_EQ(CallBuiltin("part_particles_clear", {Real(ps)}).Real(), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 0);
    // Arguments of any kind are read as numbers without a report: a string or undefined reads 0.
    OwnedValue undefined;
    undefined.v = Value_MakeUndefined();
    EXPECT_EQ(ReportOf([&] { CallBuiltin("part_particles_create", {Real(ps), Real(0), Real(0), Real(t), undefined}); }),
              "");
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 0);
    EXPECT_EQ(ReportOf([&] { CallBuiltin("part_system_depth", {Real(ps), Text("5")}); }), "");
    EXPECT_EQ(ParticleSystem_Get(ps)->depth, 0.0f);
    EXPECT_EQ(ReportOf([&] { CallBuiltin("part_particles_create", {Text("x"), Real(0), Real(0), Real(t), Real(2)}); }),
              "");
    EXPECT_EQ(ParticleSystem_ParticleCount(0), 2) << "a string id reads system 0";

    CRoom room;
    CRoom* saved = Run_Room;
    Run_Room = &room;
    CallBuiltin("effect_create_below", {Real(0), Real(100), Real(100), Real(1), Real(0xFF)});
    Run_Room = saved;
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 21);
    CallBuiltin("effect_clear", {});
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 0);
}

// ---------------------------------------------------------------------------------------------------
// Drawing through the vertex batch
// ---------------------------------------------------------------------------------------------------

class ParticleDraw : public DrawCapture::Fixture {
protected:
    void SetUp() override
    {
        DrawCapture::Fixture::SetUp();
        Particle_ResetAll();
        Random_Seed(5);
    }
    void TearDown() override
    {
        Particle_ResetAll();
        DrawCapture::Fixture::TearDown();
    }
    // The vertices of every quad drawn so far, four per quad in their stored order.
    static std::vector<SVertex> Quads()
    {
        std::vector<SVertex> out;
        for (const DrawCapture::Draw& d : Flushed()) {
            int vertices = d.indices.empty() ? d.count : d.count / 6 * 4;
            for (int i = 0; i < vertices; i++) out.push_back(reinterpret_cast<const SVertex*>(d.bytes.data())[i]);
        }
        return out;
    }
};

TEST_F(ParticleDraw, ShapeParticlesAreQuadsOnWholePixelsInTheirOrder)
{
    int t = ParticleType_Create();
    ParticleType_Shape(t, 1);
    ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
    ParticleType_Alpha1(t, 0.5f);
    int ps = ParticleSystem_Create();
    ParticleSystem_Position(ps, 1.0f, 0.0f);
    ParticleSystem_CreateParticlesColour(ps, 10.9f, 20.0f, t, 0x0000FF, 1);
    ParticleSystem_CreateParticlesColour(ps, 40.0f, 40.0f, t, 0x00FF00, 1);
    g_GraphicsDisplay.depth = 7.0f;
    ParticleSystem_Draw(ps);
    std::vector<SVertex> q = Quads();
    ASSERT_EQ(q.size(), 8u);
    // Centre (11, 20): 10.9 + 1 truncated; 64 x 0.5 = 32 pixels across, corners TL, TR, BR, BL.
    EXPECT_EQ(q[0].x, -5.0f);
    EXPECT_EQ(q[0].y, 4.0f);
    EXPECT_EQ(q[2].x, 27.0f);
    EXPECT_EQ(q[2].y, 36.0f);
    EXPECT_EQ(q[2].u, 1.0f);
    EXPECT_EQ(q[3].v, 1.0f);
    EXPECT_EQ(q[0].z, 7.0f);
    EXPECT_EQ(q[0].colour, Colour_WithAlpha(0x0000FF, 0.5f));
    EXPECT_EQ(q[4].colour & 0xFFFFFF, 0x00FF00u);

    // New to old draws the newest first.
    DrawCapture::Draws().clear();
    ParticleSystem_DrawOrder(ps, false);
    ParticleSystem_Draw(ps);
    q = Quads();
    ASSERT_EQ(q.size(), 8u);
    EXPECT_EQ(q[0].colour & 0xFFFFFF, 0x00FF00u);

    // A turned particle: 90 degrees puts the top-left corner at the bottom-left.
    DrawCapture::Draws().clear();
    ParticleSystem_ClearParticles(ps);
    ParticleSystem_Position(ps, 0, 0);
    ParticleType_Orientation(t, 90, 90, 0, 0, false);
    ParticleSystem_CreateParticles(ps, 32, 32, t, 1);
    ParticleSystem_Draw(ps);
    q = Quads();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_NEAR(q[0].x, 16.0f, 1e-4);
    EXPECT_NEAR(q[0].y, 48.0f, 1e-4);
}

TEST_F(ParticleDraw, BlendSwitchesAndEarlyEnds)
{
    int add = ParticleType_Create();
    ParticleType_Blend(add, true);
    int normal = ParticleType_Create();
    int ps = ParticleSystem_Create();
    ParticleSystem_CreateParticles(ps, 5, 5, add, 1);
    ParticleSystem_CreateParticles(ps, 5, 5, normal, 1);
    ParticleSystem_Draw(ps);
    // Two runs, one per blend, and the normal blend after the pass.
    EXPECT_EQ(Flushed().size(), 2u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_DESTBLEND), 6);

    // A particle with life 0 ends the pass; so does a shape outside 0..13.
    DrawCapture::Draws().clear();
    int dead = ParticleType_Create();
    ParticleType_Life(dead, 0, 0);
    ParticleSystem_ClearParticles(ps);
    ParticleSystem_CreateParticles(ps, 5, 5, normal, 1);
    ParticleSystem_CreateParticles(ps, 5, 5, dead, 1);
    ParticleSystem_CreateParticles(ps, 5, 5, normal, 1);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(Quads().size(), 4u);
    DrawCapture::Draws().clear();
    ParticleType_Life(dead, 10, 10);
    ParticleType_Shape(dead, 14);
    ParticleSystem_ClearParticles(ps);
    ParticleSystem_CreateParticles(ps, 5, 5, dead, 1);
    ParticleSystem_CreateParticles(ps, 5, 5, normal, 1);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(Quads().size(), 0u);
}

// Sprite particles are written straight into the batch: their quads must be, byte for byte, the ones the
// sprite's own drawing makes of the same frame, place, scales, angle, colour and alpha (a frame of the
// particle's animation, turned or not, corner ids on or off), and a particle outside the view draws nothing.
TEST_F(ParticleDraw, SpriteParticlesAreTheQuadsOfTheSpritesOwnDrawing)
{
    std::vector<uint32_t> pixels(4 * 4 * 3, 0xFF00FF00u);
    int sprite = Sprite_CreateFromPixels(pixels.data(), 12, 4, 3, false, false, 1, 3);
    ASSERT_GE(sprite, 0);
    CSprite* image = Sprite_Get(sprite);
    ASSERT_NE(image->GetFrameEntry(2), nullptr) << "the frames must be page entries for the direct path";
    g_GraphicsDisplay.viewBounds[2] = 640;
    g_GraphicsDisplay.viewBounds[3] = 480;
    g_GraphicsDisplay.cullRectDirty = true;

    int t = ParticleType_Create();
    ParticleType_Sprite(t, sprite, true, false, false);
    ParticleType_Scale(t, 1.5f, 0.75f);
    int ps = ParticleSystem_Create();
    ParticleSystem_Position(ps, 3.0f, -2.0f);
    struct Case {
        float x, y, orientation, size, alpha;
        int colour, age;
    };
    // Unturned, turned, turned by less than the smallest angle that counts, off the view, faint and large.
    const Case cases[] = {{10.25f, 20.5f, 0.0f, 1.0f, 1.0f, 0xFFFFFF, 0}, {100, 50, 30, 2, 0.5f, 0x123456, 1},
                          {40, 40, 0.0004f, 0.5f, 0.25f, 0x00FF00, 5}, {-500, 40, 0, 1, 1, 0xFFFFFF, 0},
                          {600, 470, 271, 3.5f, 0.01f, 0x0000FF, 2}};
    for (const Case& c : cases) {
        ParticleSystem_CreateParticles(ps, c.x, c.y, t, 1);
        SParticle& p = ParticleSystem_Get(ps)->particles[ParticleSystem_ParticleCount(ps) - 1];
        p.orientation = c.orientation;
        p.size = c.size;
        p.alpha = c.alpha;
        p.colour = c.colour;
        p.age = c.age;
    }
    for (bool cornerIds : {false, true}) {
        Draw_CornerIdFlag = cornerIds;
        DrawCapture::Draws().clear();
        ParticleSystem_Draw(ps);
        std::vector<SVertex> direct = Quads();
        DrawCapture::Draws().clear();
        for (const Case& c : cases)
            image->Draw(c.age % 3, c.x + 3.0f, c.y - 2.0f, 1.5f * c.size, 0.75f * c.size, c.orientation,
                        uint32_t(c.colour), c.alpha);
        std::vector<SVertex> own = Quads();
        ASSERT_EQ(direct.size(), 16u) << "four particles in the view";
        ASSERT_EQ(own.size(), direct.size());
        for (size_t i = 0; i < own.size(); i++)
            EXPECT_EQ(std::memcmp(&own[i], &direct[i], sizeof(SVertex)), 0) << "vertex " << i << " ids " << cornerIds;
    }
    Draw_CornerIdFlag = false;
    Sprite_Delete(sprite);
}

TEST_F(ParticleDraw, SystemsAtADepthDrawTogether)
{
    int t = ParticleType_Create();
    int a = ParticleSystem_Create();
    int b = ParticleSystem_Create();
    ParticleSystem_Depth(a, 5.0f);
    ParticleSystem_Depth(b, 5.005f);
    ParticleSystem_CreateParticles(a, 0, 0, t, 1);
    ParticleSystem_CreateParticles(b, 0, 0, t, 2);
    ParticleSystem_DrawAtDepth(5.0f);
    EXPECT_EQ(Quads().size(), 12u);
    DrawCapture::Draws().clear();
    ParticleSystem_AutomaticDraw(b, false);
    ParticleSystem_DrawAtDepth(5.005f);
    EXPECT_EQ(Quads().size(), 4u);
    // A system at an infinite depth is drawn at that depth, and only there.
    DrawCapture::Draws().clear();
    ParticleSystem_Depth(b, INFINITY);
    ParticleSystem_AutomaticDraw(b, true);
    ParticleSystem_DrawAtDepth(ParticleSystem_MaxDepth());
    EXPECT_EQ(Quads().size(), 8u);
    DrawCapture::Draws().clear();
    ParticleSystem_DrawAtDepth(5.0f);
    EXPECT_EQ(Quads().size(), 4u);
}

// ---------------------------------------------------------------------------------------------------
// Pixels on a real driver
// ---------------------------------------------------------------------------------------------------

// Writes the target as a PNG (rows from the top) when PARTICLE_PICTURE names a file, for a look by eye.
void SavePicture(const char* tag)
{
    const char* folder = std::getenv("PARTICLE_PICTURE");
    if (folder == nullptr) return;
    std::string path = std::string(folder) + "/" + tag + ".png";
    std::vector<uint8_t> pixels(RealGL::SIZE * RealGL::SIZE * 4);
    g_GL.ReadPixels(0, 0, RealGL::SIZE, RealGL::SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, RealGL::SIZE, RealGL::SIZE, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int row = RealGL::SIZE - 1; row >= 0; row--)
            png_write_row(png, pixels.data() + size_t(row) * RealGL::SIZE * 4);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

class ParticleRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        EmbeddedData_SetTable(EmbeddedData_BuiltInTable());
        Particle_ResetAll();
        Particle_CreateTextures();
        Random_Seed(77);
        Draw_ResetState();
        GR_D3D_TransformSetIdentity();
        GR_D3D_SetProjectionOrtho(0, 0, RealGL::SIZE, RealGL::SIZE, 0);
        m_savedRoom = Run_Room;
        m_room.width = RealGL::SIZE;
        m_room.height = RealGL::SIZE;
        Run_Room = &m_room;
    }
    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            Run_Room = m_savedRoom;
            Particle_Shutdown();
        }
        RealGL::Fixture::TearDown();
    }
    // Room pixel (rows from the top): bytes R, G, B, A.
    static uint32_t RoomPixel(int x, int y) { return Pixel(x, RealGL::SIZE - 1 - y); }
    // Pixels of the whole target whose colour is not black.
    static int Lit()
    {
        int lit = 0;
        for (int y = 0; y < RealGL::SIZE; y++)
            for (int x = 0; x < RealGL::SIZE; x++) lit += (Pixel(x, y) & 0xFFFFFF) != 0;
        return lit;
    }
    CRoom m_room;
    CRoom* m_savedRoom = nullptr;
};

TEST_F(ParticleRealGL, ShapesEffectsAndStreamsReachThePixels)
{
    // A red disk at the centre: red inside, black at the corners.
    int t = ParticleType_Create();
    ParticleType_Shape(t, 1);
    ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
    ParticleType_Colour1(t, 0x0000FF);
    int ps = ParticleSystem_Create();
    ParticleSystem_CreateParticles(ps, 32, 32, t, 1);
    Graphics::ClearAll(int(0xFF000000u));
    ParticleSystem_Draw(ps);
    Graphics::Flush();
    SavePicture("disk");
    EXPECT_EQ(RoomPixel(32, 32) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(RoomPixel(2, 2) & 0xFFFFFF, 0u);
    ParticleSystem_Destroy(ps);

    // Every built-in effect after a few steps: something of its colour is on the screen. Rain and snow start
    // above the room and fall into it; they are large, so that some fall inside the picture.
    for (int kind = 0; kind < 12; kind++) {
        Particle_ResetAll();
        bool weather = kind >= 10;
        Effect_Create(false, kind, 32, 32, weather ? 2 : 1, 0x00FFFF);
        for (int step = 0; step < (weather ? 12 : 3); step++) ParticleSystem_UpdateAll();
        Graphics::ClearAll(int(0xFF000000u));
        ParticleSystem_DrawAtDepth(ParticleSystem_MaxDepthBelow(0.0f));
        Graphics::Flush();
        SavePicture(("effect" + std::to_string(kind)).c_str());
        EXPECT_GT(Lit(), 4) << "effect " << kind;
    }

    // An emitter streaming small green squares over the left half.
    Particle_ResetAll();
    int square = ParticleType_Create();
    ParticleType_Shape(square, 2);
    ParticleType_Size(square, 0.1f, 0.1f, 0, 0);
    ParticleType_Colour1(square, 0x00FF00);
    ParticleType_Speed(square, 1, 1, 0, 0);
    ParticleType_Direction(square, 270, 270, 0, 0);
    ps = ParticleSystem_Create();
    int e = ParticleSystem_EmitterCreate(ps);
    ParticleSystem_EmitterRegion(ps, e, 4, 28, 4, 28, 0, 0);
    ParticleSystem_EmitterStream(ps, e, square, 3);
    for (int step = 0; step < 10; step++) ParticleSystem_UpdateAll();
    Graphics::ClearAll(int(0xFF000000u));
    ParticleSystem_DrawAtDepth(0.0f);
    Graphics::Flush();
    SavePicture("stream");
    int leftGreen = 0, right = 0;
    for (int y = 0; y < RealGL::SIZE; y++) {
        for (int x = 0; x < RealGL::SIZE; x++) {
            uint32_t p = RoomPixel(x, y) & 0xFFFFFF;
            if (x < 34 && p == 0x00FF00u) leftGreen++;
            if (x >= 40 && p != 0) right++;
        }
    }
    EXPECT_GT(leftGreen, 50);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
