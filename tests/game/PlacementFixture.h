// PlacementFixture: the fixture of the character placement tests: room 0 with the player held still
// where the test puts it, instances made at a point, and the builtin calls of one run of a draw event
// as text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/Code_GameLink.h"
#include "GameHarness.h"

class PlacementFixture : public GameHarness {
protected:
    void SetUp() override
    {
        GameHarness::SetUp();
        ASSERT_TRUE(Start(ROOM_Test_Level)) << Console();
        player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr);
        SetReal(player, "canmove", 0);
    }

    CInstance* Make(int object, double x, double y)
    {
        CInstance* inst = Variable_FindReadTarget(Instance_Create(float(x), float(y), object));
        EXPECT_NE(inst, nullptr);
        return inst;
    }

    void PlacePlayer(double x, double y)
    {
        SetReal(player, "x", x);
        SetReal(player, "y", y);
    }

    size_t Count(int object) const { return InstancesOf(object).size(); }

    bool Alive(CInstance* inst, int object) const
    {
        for (CInstance* i : InstancesOf(object)) {
            if (i == inst) return true;
        }
        return false;
    }

    static std::string Num(double v)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }

    // The builtin calls of one run of a draw event, each as name(arg,arg,...).
    std::vector<std::string> Drawn(CInstance* inst, void (*draw)(CInstance*, CInstance*))
    {
        size_t before = Calls().size();
        draw(inst, inst);
        std::vector<std::string> made;
        for (size_t i = before; i < Calls().size(); ++i) {
            const BuiltinCall& call = Calls()[i];
            std::string text = call.name + "(";
            for (size_t a = 0; a < call.args.size(); ++a) text += (a ? "," : "") + call.args[a];
            made.push_back(text + ")");
        }
        return made;
    }

    CInstance* player = nullptr;
};
