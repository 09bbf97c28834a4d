// Murkwell, Tobrin, Ashfeld, Nivella and Wickfern: their story placements answer the talk key within 48
// and open their conversation once at a time, their idle figures never take a talk request, the models
// are written and drawn as their rows say, and the idle figures turn 0.2 a step.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Fixtures.h"
#include "lib/TownModels.h"

using namespace ModelDraws;

namespace {

// A shape row as the model's table lists it: the columns that a draw reads.
struct Quoted {
    int row;
    int background;
    int type;
    double x, y, z, xsize, ysize, zsize, xrot;
};

struct Story {
    const char* name;
    int object;
    int chat;
};

const Story STORIES[] = {
    {"Murkwell", OBJ_Murkwell_1, OBJ_Murkwell_1_Chat},
    {"Tobrin", OBJ_Tobrin_1_Object, OBJ_Tobrin_1_Chat},
    {"Ashfeld", OBJ_Ashfeld_1, OBJ_Ashfeld_1_Chat},
    {"Nivella", OBJ_Nivella_1_Object, OBJ_Nivella_1_Chat},
    {"Wickfern", OBJ_Wickfern_1, OBJ_Wickfern_1_Chat},
};

}  // namespace

class TownCharacters : public TestLevelFixture {
protected:
    void SetUp() override
    {
        TestLevelFixture::SetUp();
        if (HasFatalFailure()) return;
        // The game start leaves the player at z -1; it stands on z 0 where the test puts it.
        SetReal(player, "z", 0);
        px = Real(player, "x");
        py = Real(player, "y");
        Step();  // input before the first frame is dropped
    }

    // The talk key, with the player free to move beforehand.
    void Talk()
    {
        SetReal(player, "canmove", 1);
        Tap('e', 'e');
    }

    // A conversation that has run to its end: it is gone and the player moves again.
    void EndConversation(int chat)
    {
        for (CInstance* c : InstancesOf(chat)) Instance_Destroy(c);
        SetReal(player, "canmove", 1);
        Step();
    }

    // A drawn model: the colour and alpha saved, then ten calls per row, no row turned about its own axis.
    static constexpr size_t CALLS_PER_ROW = 10;

    // Checks the calls of the quoted rows against a whole draw of maxshape rows at (x, y, 0) with a heading.
    void ExpectRows(const std::vector<std::string>& made, size_t rows, const std::vector<Quoted>& quoted,
                    double facing, double x, double y)
    {
        ASSERT_EQ(made.size(), 2 + CALLS_PER_ROW * rows);
        EXPECT_EQ(made[0], "draw_get_color()");
        EXPECT_EQ(made[1], "draw_get_alpha()");
        for (const Quoted& r : quoted) {
            size_t at = 2 + CALLS_PER_ROW * (r.row - 1);
            const Row row{double(r.background), r.x, r.y, r.z, r.xsize, r.ysize, r.zsize, 0, r.xrot, 0, r.type,
                          CellClosed(r)};
            const std::vector<std::string> expected = Expected(row, {.turn = false}, facing, x, y, Handle(made[at + 8]));
            for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(made[at + k], expected[k]) << "row " << r.row;
        }
    }

    // Murkwell's horn is the one open cone.
    static double CellClosed(const Quoted& r) { return r.xrot == 135 ? 0 : 1; }

    double px = 0, py = 0;
};

TEST_F(TownCharacters, EachStoryPlacementOpensItsConversationOnceWithinReach)
{
    for (const Story& s : STORIES) {
        SCOPED_TRACE(s.name);
        // 40 beyond the edge of the player's box (16 from her centre): within 48.
        CInstance* character = Make(s.object, px + 16 + 40, py);
        Talk();
        EXPECT_EQ(Count(s.chat), 1u);
        EXPECT_EQ(Real(player, "canmove"), 0);
        // A second press while the conversation runs opens nothing more.
        Tap('e', 'e');
        EXPECT_EQ(Count(s.chat), 1u);
        EXPECT_EQ(Real(player, "canmove"), 0);
        // Once it has ended, the talk opens it anew.
        EndConversation(s.chat);
        Talk();
        EXPECT_EQ(Count(s.chat), 1u);
        EXPECT_EQ(Real(player, "canmove"), 0);
        EndConversation(s.chat);
        // Out of reach, nothing happens.
        SetReal(character, "x", px + 16 + 60);
        Talk();
        EXPECT_EQ(Count(s.chat), 0u);
        EXPECT_EQ(Real(player, "canmove"), 1);
        Instance_Destroy(character);
        Step();
    }
}

TEST_F(TownCharacters, QSkipsMurkwellsConversationAndHeCanBeAskedAgain)
{
    Make(OBJ_Murkwell_1, px + 40, py);
    Talk();
    ASSERT_EQ(Count(OBJ_Murkwell_1_Chat), 1u);
    Tap(XK_q, 'q');
    EXPECT_EQ(Count(OBJ_Murkwell_1_Chat), 0u);
    EXPECT_EQ(Real(player, "canmove"), 1);
    Tap('e', 'e');
    EXPECT_EQ(Count(OBJ_Murkwell_1_Chat), 1u);
    EXPECT_EQ(Real(player, "canmove"), 0);
}

TEST_F(TownCharacters, IdleFiguresNeverTakeATalkRequest)
{
    const int idle[] = {OBJ_Murkwell_NPC, OBJ_Tobrin_NPC, OBJ_Ashfeld_NPC, OBJ_Nivella_NPC, OBJ_Wickfern_NPC};
    for (int figure : idle) {
        SCOPED_TRACE(figure);
        // Alone beside the player, the figure answers nothing and leaves the player free.
        CInstance* near = Make(figure, px + 20, py);
        Talk();
        for (const BuiltinCall& call : Calls()) EXPECT_NE(call.name, "event_user");
        EXPECT_EQ(Real(player, "canmove"), 1);
        // Nearer than a story placement, it does not stand in the placement's way.
        CInstance* wickfern = Make(OBJ_Wickfern_1, px + 16 + 40, py);
        Talk();
        EXPECT_EQ(Count(OBJ_Wickfern_1_Chat), 1u);
        EndConversation(OBJ_Wickfern_1_Chat);
        Instance_Destroy(near);
        Instance_Destroy(wickfern);
        Step();
    }
}

TEST_F(TownCharacters, NivellaFallsSilentOnceTheGemIsGiven)
{
    Make(OBJ_Nivella_1_Object, px + 40, py);
    SetGlobal("gavegem", 0);
    Talk();
    EXPECT_EQ(Count(OBJ_Nivella_1_Chat), 1u);
    EndConversation(OBJ_Nivella_1_Chat);
    // After the handover the second conversation is Barrok's to offer; hers opens no more.
    SetGlobal("gavegem", 1);
    Talk();
    EXPECT_EQ(Count(OBJ_Nivella_1_Chat), 0u);
    EXPECT_EQ(Count(OBJ_Nivella_2_Chat), 0u);
    EXPECT_EQ(Real(player, "canmove"), 1);
    // A flag within the epsilon of 0, bounds included, counts as not given.
    double saved = g_MathEpsilon;
    g_MathEpsilon = 0.5;
    SetGlobal("gavegem", 0.5);
    Talk();
    g_MathEpsilon = saved;
    EXPECT_EQ(Count(OBJ_Nivella_1_Chat), 1u);
}

TEST_F(TownCharacters, AshfeldsTalkWaitsForAConversationTheGateOpened)
{
    Make(OBJ_Ashfeld_1, px + 40, py);
    // The gate's trigger opened the conversation without stopping the player.
    Make(OBJ_Ashfeld_1_Chat, 0, 0);
    Talk();
    EXPECT_EQ(Count(OBJ_Ashfeld_1_Chat), 1u);
    EXPECT_EQ(Real(player, "canmove"), 1);
}

TEST_F(TownCharacters, ModelRecordsHoldTheirRows)
{
    CInstance* ashfeld = Make(OBJ_Ashfeld_1, 500, 500);
    EXPECT_EQ(Real(ashfeld, "direction"), 270);
    EXPECT_EQ(Real(ashfeld, "maxshape"), 13);
    EXPECT_EQ(CellText(ashfeld, 0, 2), "all");
    EXPECT_EQ(CellText(ashfeld, 0, 4), "");
    EXPECT_EQ(CellReal(ashfeld, 10, 28), 1024);
    EXPECT_EQ(CellReal(ashfeld, 12, 29), -22.5);
    EXPECT_EQ(CellReal(ashfeld, 9, 24), 2);
    // The idle figure: the same record, its heading left as it was.
    CInstance* idle = Variable_FindReadTarget(Instance_Create(500, 500, OBJ_Ashfeld_NPC));
    EXPECT_EQ(Real(idle, "direction"), 0);
    for (int row = 0; row <= 13; ++row) {
        for (int column = 0; column <= 31; ++column) {
            const Value* a = Cell(ashfeld, row, column);
            const Value* b = Cell(idle, row, column);
            ASSERT_TRUE(a != nullptr && b != nullptr) << row << "," << column;
            EXPECT_TRUE(Value_Equal(a, b)) << row << "," << column;
        }
    }
    EXPECT_EQ(Cell(idle, 14, 0), nullptr);

    CInstance* murkwell = Make(OBJ_Murkwell_1, 500, 500);
    CInstance* murkwellIdle = Make(OBJ_Murkwell_NPC, 500, 500);
    EXPECT_EQ(Real(murkwell, "maxshape"), 14);
    EXPECT_EQ(Real(murkwell, "tex_pony_body"), 120);
    EXPECT_EQ(Real(murkwellIdle, "tex_pony_body"), 119);
    EXPECT_EQ(CellReal(murkwell, 9, 5), 120);
    EXPECT_EQ(CellReal(murkwellIdle, 9, 5), 119);
    EXPECT_EQ(CellReal(murkwellIdle, 10, 5), 119);
    EXPECT_EQ(CellText(murkwell, 2, 2), "pony horn");
    EXPECT_EQ(CellReal(murkwell, 2, 6), 0);
    EXPECT_EQ(CellReal(murkwell, 13, 6), 1);
    EXPECT_EQ(CellText(murkwell, 14, 2), "pony cutie mark");

    CInstance* wickfern = Make(OBJ_Wickfern_1, 500, 500);
    CInstance* wickfernIdle = Make(OBJ_Wickfern_NPC, 500, 500);
    SetReal(wickfernIdle, "direction", 33);
    EXPECT_EQ(Real(wickfern, "direction"), 90);
    EXPECT_EQ(CellReal(wickfern, 8, 29), 67.5);
    EXPECT_EQ(CellReal(wickfernIdle, 6, 24), 6.65);
    for (int row = 0; row <= 13; ++row) EXPECT_EQ(CellReal(wickfern, row, 12), 0) << row;

    CInstance* nivella = Make(OBJ_Nivella_1_Object, 500, 500);
    EXPECT_EQ(Real(nivella, "tex_pony_head"), 110);
    EXPECT_EQ(CellReal(nivella, 10, 28), 0);
    EXPECT_FALSE(CellText(nivella, 11, 4).empty());
    EXPECT_EQ(CellText(nivella, 13, 2), "pony tail 2");
}

TEST_F(TownCharacters, OneFrameOfEachModelDrawsItsRows)
{
    // Murkwell: rows 2 (the open horn), 9 (the body) and 13 (the tail cone), facing 180 whatever direction says.
    CInstance* murkwell = Make(OBJ_Murkwell_1, 320, 640);
    SetReal(murkwell, "direction", 45);
    ExpectRows(DrawCalls(murkwell, qvl_Object_Murkwell_1_Draw_0), 14,
               {{2, 120, 6, 0, -5.5, 10.9, 1.5, 1.5, 2.2, 135}, {9, 120, 3, 0, 0, 3, 4, 6, 3, 0},
                {13, 119, 6, 0, 3.1, 3.15, 2, 2, 5, 88}, {14, 121, 3, 0, -2.3, 4.05, 1.5, 1.5, 1.5, 0}},
               180, 320, 640);
    CInstance* murkwellIdle = Make(OBJ_Murkwell_NPC, 100, 200);
    SetReal(murkwellIdle, "direction", 45);
    ExpectRows(DrawCalls(murkwellIdle, qvl_Object_Murkwell_NPC_Draw_0), 14, {{9, 119, 3, 0, 0, 3, 4, 6, 3, 0}}, 45,
               100, 200);

    // Tobrin: facing 270; the idle figure by its direction.
    const std::vector<Quoted> tobrin = {{2, 104, 3, 0, -4, 8.5, 4, 5, 4, 0},
                                        {10, 105, 3, 1.75, -3.45, 8.05, 2, 6, 5, 0},
                                        {12, 105, 3, 0, 3.1, 6.4, 1, 5, 1, -22.5}};
    CInstance* tobrinStory = Make(OBJ_Tobrin_1_Object, 320, 640);
    SetReal(tobrinStory, "direction", 45);
    ExpectRows(DrawCalls(tobrinStory, qvl_Object_Tobrin_1_Object_Draw_0), 13, tobrin, 270, 320, 640);
    CInstance* tobrinIdle = Make(OBJ_Tobrin_NPC, 320, 640);
    SetReal(tobrinIdle, "direction", 45);
    ExpectRows(DrawCalls(tobrinIdle, qvl_Object_Tobrin_NPC_Draw_0), 13, tobrin, 45, 320, 640);

    // Ashfeld: the story placement turned to 270 by its create event; the idle figure by its direction.
    const std::vector<Quoted> ashfeld = {{2, 102, 3, 0, -4, 8.5, 4, 5, 4, 0},
                                         {9, 95, 3, 0.25, -3.45, 11.05, 5, 6, 2, 0},
                                         {13, 95, 3, 0, 6.75, 1.35, 3, 3, 7, 0}};
    ExpectRows(DrawCalls(Make(OBJ_Ashfeld_1, 64, 96), qvl_Object_Ashfeld_1_Draw_0), 13, ashfeld, 270, 64, 96);
    CInstance* ashfeldIdle = Make(OBJ_Ashfeld_NPC, 64, 96);
    SetReal(ashfeldIdle, "direction", 10);
    ExpectRows(DrawCalls(ashfeldIdle, qvl_Object_Ashfeld_NPC_Draw_0), 13, ashfeld, 10, 64, 96);

    // Nivella: both placements by their direction.
    const std::vector<Quoted> nivella = {{3, 112, 3, 0, -3.45, 8.45, 4.05, 4, 4.1, 0},
                                         {9, 111, 3, 0.25, -2.9, 11.05, 5, 5, 2, 0},
                                         {12, 111, 3, 0, 3.1, 6.4, 1, 5, 1, -22.5}};
    CInstance* nivellaStory = Make(OBJ_Nivella_1_Object, 200, 300);
    SetReal(nivellaStory, "direction", 120);
    ExpectRows(DrawCalls(nivellaStory, qvl_Object_Nivella_1_Object_Draw_0), 13, nivella, 120, 200, 300);
    ExpectRows(DrawCalls(Make(OBJ_Nivella_NPC, 200, 300), qvl_Object_Nivella_NPC_Draw_0), 13, nivella, 0, 200, 300);

    // Wickfern: the story placement facing 90; an idle figure turned to 90 draws the same calls.
    const std::vector<Quoted> wickfern = {{4, 101, 3, -1.25, 0.25, 0, 1.5, 2.75, 2.25, 0},
                                          {8, 101, 3, 0, -0.9, 3, 4, 6, 3, 67.5},
                                          {13, 100, 3, 0, 6.05, 0, 3, 3, 4.6, 0}};
    auto story = DrawCalls(Make(OBJ_Wickfern_1, 200, 300), qvl_Object_Wickfern_1_Draw_0);
    ExpectRows(story, 13, wickfern, 90, 200, 300);
    CInstance* wickfernIdle = Make(OBJ_Wickfern_NPC, 200, 300);
    SetReal(wickfernIdle, "direction", 90);
    EXPECT_EQ(DrawCalls(wickfernIdle, qvl_Object_Wickfern_NPC_Draw_0), story);
}

TEST_F(TownCharacters, IdleFiguresTurnAFifthOfADegreeEachStep)
{
    struct Case {
        int object;
        double turn;
    };
    const Case cases[] = {{OBJ_Murkwell_NPC, 2},   {OBJ_Tobrin_NPC, 2},     {OBJ_Ashfeld_NPC, 2},
                          {OBJ_Nivella_NPC, 2},    {OBJ_Wickfern_NPC, 0},   {OBJ_Ashfeld_1, 0},
                          {OBJ_Murkwell_1, 0},     {OBJ_Tobrin_1_Object, 0}};
    SetReal(player, "canmove", 0);
    for (const Case& c : cases) {
        CInstance* inst = Make(c.object, 900, 900);
        SetReal(inst, "direction", 359.9);
        Step(10);
        double expected = std::fmod(359.9 + c.turn, 360);
        EXPECT_NEAR(Real(inst, "direction"), expected, 1e-3) << c.object;
        EXPECT_EQ(Real(inst, "frame"), 0) << c.object;
        EXPECT_EQ(Real(inst, "x"), 900) << c.object;
        Instance_Destroy(inst);
    }
}

TEST_F(TownCharacters, TheEasedStyleShapesYSizeBetweenKeysByTheEarlierKeysFlags)
{
    // Tobrin's, Ashfeld's and Barrok's figures all draw in the eased style.
    struct Eased {
        const char* name;
        int object;
        void (*draw)(CInstance*, CInstance*);
    };
    const Eased figures[] = {
        {"Tobrin", OBJ_Tobrin_NPC, qvl_Object_Tobrin_NPC_Draw_0},
        {"Tobrin placed", OBJ_Tobrin_1_Object, qvl_Object_Tobrin_1_Object_Draw_0},
        {"Ashfeld", OBJ_Ashfeld_NPC, qvl_Object_Ashfeld_NPC_Draw_0},
        {"Ashfeld placed", OBJ_Ashfeld_1, qvl_Object_Ashfeld_1_Draw_0},
        {"Barrok", OBJ_Barrok_NPC, qvl_Object_Barrok_NPC_Draw_0},
        {"Barrok placed", OBJ_Barrok_1_Object, qvl_Object_Barrok_1_Object_Draw_0},
    };
    for (const Eased& figure : figures) {
        SCOPED_TRACE(figure.name);
        CInstance* figureInst = Make(figure.object, 0, 0);
        SetReal(figureInst, "direction", 0);
        // Row 10 ("pony hair 2") gets a second key at frame 10: ysize 2 -> 6, xsize 2 -> 6, zsize 5 -> 9.
        auto secondKey = [&](Value flags) {
            Put(figureInst, 10, 8, 1);
            for (int column = 16; column < 32; ++column) Put(figureInst, 10, column + 16, CellReal(figureInst, 10, column));
            Put(figureInst, 10, 32, 10);
            Put(figureInst, 10, 23, 2);
            Put(figureInst, 10, 38, 6);
            Put(figureInst, 10, 39, 6);
            Put(figureInst, 10, 40, 9);
            Value* cell = Value_ArrayWriteSlot(Shapes(figureInst), 10 * STRIDE + 28);
            Value_Free(cell);
            *cell = flags;
        };
        SetReal(figureInst, "frame", 5);
        struct Case {
            Value flags;
            double ysize;
        };
        const double out = 2 + 4 * std::sin(0.25 * 3.14159265358979);
        const double in = 2 + 4 * (1 - std::cos(0.25 * 3.14159265358979));
        const Case cases[] = {
            {Value_MakeReal(0), 4},
            {Value_MakeReal(1024), out},
            {Value_MakeReal(2048), in},
            {Value_MakeReal(3072), out},
            {Value_MakeReal(-1), out},
            {Value_MakeReal(1023.9), 4},
            {Value_MakeReal(1024.9), out},
            {Value_MakeReal(2048.7), in},
            {Value_MakeReal(4096), 4},
            {Value_MakeReal(6144), in},
            // Every value truncates to 64 bits up to the type's own bounds; near them reals lie 1024 apart.
            {Value_MakeReal(9200000000000001024.0), out},
            {Value_MakeReal(-9200000000000001024.0), out},
            {Value_MakeReal(9223372036854774784.0), out},
            {Value_MakeReal(9223372036854775808.0), 4},
            // The payload is read as a real whatever the kind: the integer 1024's bits are a tiny real.
            {Value_MakeInt64(1024), 4},
            {Value_MakeInt32(2048), 4},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << c.flags.kind << " payload " << c.flags.real);
            secondKey(c.flags);
            auto made = DrawCalls(figureInst, figure.draw);
            // The eased fraction takes one call of the script's sine.
            bool eased = c.ysize != 4;
            ASSERT_EQ(made.size(), 2 + CALLS_PER_ROW * 13 + (eased ? 1 : 0));
            std::vector<std::string> blocks;
            for (const std::string& call : made) {
                if (call.rfind("d3d_draw_block(", 0) == 0) blocks.push_back(call);
            }
            ASSERT_EQ(blocks.size(), 13u);
            double x1, y1, z1, x2, y2;
            ASSERT_EQ(std::sscanf(blocks[9].c_str(), "d3d_draw_block(%lf,%lf,%lf,%lf,%lf", &x1, &y1, &z1, &x2, &y2), 5)
                << blocks[9];
            EXPECT_NEAR(y2, c.ysize / 2, 1e-5);
            EXPECT_NEAR(y1, -c.ysize / 2, 1e-5);
            // The other sizes stay linear: halfway.
            EXPECT_EQ(x2, 2);
            EXPECT_EQ(z1, 7);
        }
        Instance_Destroy(figureInst);
    }
    // The plain renderer never eases: the story placement of Nivella draws the same key linearly.
    CInstance* nivella = Make(OBJ_Nivella_NPC, 0, 0);
    Put(nivella, 10, 8, 1);
    for (int column = 16; column < 32; ++column) Put(nivella, 10, column + 16, CellReal(nivella, 10, column));
    Put(nivella, 10, 32, 10);
    Put(nivella, 10, 23, 2);
    Put(nivella, 10, 39, 6);
    Put(nivella, 10, 28, 1024);
    SetReal(nivella, "frame", 5);
    auto made = DrawCalls(nivella, qvl_Object_Nivella_NPC_Draw_0);
    ASSERT_EQ(made.size(), 2 + CALLS_PER_ROW * 13);
    EXPECT_EQ(made[2 + CALLS_PER_ROW * 9 + 8].rfind("d3d_draw_block(-1,-2,5,1,2,0,", 0), 0u)
        << made[2 + CALLS_PER_ROW * 9 + 8];
}
