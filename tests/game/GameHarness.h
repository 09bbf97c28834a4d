// GameHarness: the fixture of every game test. It loads the real game.unx and the real compiled game
// in-process (no window: OpenGL is the recording driver of tests/unit), enters a room, steps frames
// with scripted keyboard and mouse input, reads instance, global and builtin variables by name, finds
// instances by object, and records the builtin calls made through the link block's builtin table and
// the draw calls of each step.
//
//   class PlayerWalks : public GameHarness {};
//   TEST_F(PlayerWalks, ForwardKeyMovesThePlayer)
//   {
//       ASSERT_TRUE(Start(ROOM_Road_To_Dunhollow));        // room constants from GameConstants.h
//       CInstance* player = First(OBJ_obj_player);
//       Step();                                            // input before the first frame is dropped
//       KeyDown('w', 'w');                                 // X keysym and, for letters, the character
//       Step(10);
//       EXPECT_GT(Real(player, "y"), ...);                 // builtin, instance or global variable
//       EXPECT_TRUE(Called("d3d_start"));
//   }
//
// Pixels: tests that need what a player sees run the real runner under Xvfb (tests/e2e/game_*.sh).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawCapture.h"
#include "Files/Code/Value.h"
#include "GameConstants.h"
#include "manifest/Manifest.h"

class CInstance;

class GameHarness : public DrawCapture::Fixture {
public:
    // One builtin call made through the builtin table: its name and its arguments as text.
    struct BuiltinCall {
        std::string name;
        std::vector<std::string> args;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // Loads game.unx and links the compiled game; false with the console in Console().
    bool Load();
    // Loads (when not loaded) and starts the game in room 0, then goes to room when it is not 0. The
    // game's own start (creation events, creation codes, game start, room start) has run on return.
    bool Start(int room = 0);
    // Moves to another room at once, as the end of a step would.
    void GotoRoom(int room);
    // Runs frames: every stage of a step, the draw stage included, and a pending room change. The
    // builtin and draw records hold what the last call to Step made.
    void Step(int frames = 1);

    // Input, as the window's event handlers deliver it between steps.
    void KeyDown(unsigned keysym, char ch = 0);
    void KeyUp(unsigned keysym, char ch = 0);
    // A key pressed before the next step and released after it.
    void Tap(unsigned keysym, char ch = 0);
    void MouseMove(int x, int y);
    void MouseDown(int button);  // 1 left, 2 right, 3 middle
    void MouseUp(int button);
    void Wheel(bool up);

    // Variables: a builtin variable (x, direction, alarm with index...), an instance variable of the
    // manifest, or a global. A name that is none of those fails the test.
    Value Get(CInstance* inst, const std::string& name, int arrayIndex = 0);
    double Real(CInstance* inst, const std::string& name, int arrayIndex = 0);
    Value Global(const std::string& name);
    double GlobalReal(const std::string& name);
    void SetGlobal(const std::string& name, double value);
    void SetReal(CInstance* inst, const std::string& name, double value);

    // Instances of the current room's active list whose object is object (exactly), in list order.
    std::vector<CInstance*> InstancesOf(int object) const;
    CInstance* First(int object) const;
    // The object indices of the room's instances in creation order (by id).
    std::vector<int> ObjectsByCreation() const;
    int RoomIndex() const;

    // Records of the last Step (or of Start, for the game's start).
    const std::vector<BuiltinCall>& Calls() const { return m_calls; }
    bool Called(const std::string& builtin) const;
    // Builtins of the game's table that the runner lacks are stand-ins that record their calls and
    // answer real 0. A value set here is the answer of that builtin from now on, whether the runner has
    // it or not (window size, mouse position, a dialog's answer, a gamepad axis...).
    void SetStandInResult(const std::string& builtin, double value);
    const std::vector<DrawCapture::Draw>& DrawsMade();
    // The recorded GL calls of the last Step (glClear, texture binds, draws...).
    std::vector<std::string> GLCalls() const;

    const std::string& Console() const { return m_console; }
    const Manifest::Game& Data() const { return m_manifest; }

private:
    static void RecordBuiltin(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
    void HookBuiltins();
    void ClearRecords();
    int VariableRow(const std::string& name) const;

    Manifest::Game m_manifest;
    std::string m_console;
    bool m_loaded = false;
    std::vector<BuiltinCall> m_calls;
};
