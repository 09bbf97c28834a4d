// HostileArguments: builtins of the full registration called with NaN, infinities, reals far past the int
// range and far-out ids, one call for each kind of fault such arguments caused: cell walks past a grid,
// conversions of such reals to int, int arithmetic after them, and loops or allocations of their size.
// Under the sanitizers of the test tree each fault ends the test; the checks give the defined results.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Linux/Runner.h"
#include "ReportCapture.h"
#include "RunnerWorld.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Every builtin group registered, as the runner registers them.
class HostileArguments : public RunnerWorld {
protected:
    static void SetUpTestSuite()
    {
        Builtin_FreeAll();
        testing::internal::CaptureStdout();
        InitQVLFunctions();
        testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite()
    {
        Ds_FreeAll();
        Builtin_FreeAll();
    }

    void SetUp() override
    {
        RunnerWorld::SetUp();
        m_object = AddObject();
        m_self = AddInstance(m_object);
        m_self->SetPosition(16.0f, 16.0f);
        AddInstance(m_object)->SetPosition(40.0f, 16.0f);
        // Fatal reports return to the test.
        Run_ChainedGame = true;
    }

    int m_object = -1;
    CInstance* m_self = nullptr;
};

// A call by name with reals or texts, reports and console lines swallowed; its real result.
struct Call {
    const char* name;
    std::vector<double> reals;
    const char* text = nullptr;  // when set, the first argument
};

double Hostile(CInstance* self, const Call& call)
{
    int id = -1;
    EXPECT_TRUE(Function_FindId(call.name, &id)) << call.name;
    SBuiltinFunction* entry = Builtin_GetFunction(id);
    if (entry == nullptr) return 0.0;
    std::vector<Value> args;
    if (call.text != nullptr) args.push_back(Value_MakeString(call.text));
    for (double d : call.reals) args.push_back(Value_MakeReal(d));
    Value result = Value_MakeReal(0.0);
    ReportOf([&] { Builtin_Call(entry, &result, self, self, int(args.size()), args.data()); });
    double real = Value_IsReal(&result) ? result.real : 0.0;
    Value_Free(&result);
    for (Value& a : args) Value_Free(&a);
    return real;
}

// Disk walks whose bounds come out NaN (an infinite centre with an infinite radius) visit no cell.
TEST_F(HostileArguments, DiskWalksStayInsideTheGrid)
{
    double grid = Hostile(m_self, {"ds_grid_create", {4, 3}});
    Hostile(m_self, {"ds_grid_set_region", {grid, 0, 0, 3, 2, 1}});
    EXPECT_EQ(Hostile(m_self, {"ds_grid_get_disk_sum", {grid, -INF, 1e7, INF}}), 0.0);
    EXPECT_EQ(Hostile(m_self, {"ds_grid_value_disk_exists", {grid, INF, -INF, INF, 1}}), 0.0);
    EXPECT_EQ(Hostile(m_self, {"ds_grid_value_disk_exists", {grid, NaN, 1, 1, 1}}), 0.0);
    // A disk that covers the grid still counts every cell.
    EXPECT_EQ(Hostile(m_self, {"ds_grid_get_disk_sum", {grid, 1, 1, 100}}), 12.0);
    Hostile(m_self, {"ds_grid_destroy", {grid}});
}

// Reals outside the int range reach whole numbers only through the bounded readers, and the arithmetic
// after them cannot overflow.
TEST_F(HostileArguments, RealsPastTheIntRangeAreBounded)
{
    const Call calls[] = {
        {"collision_circle", {NaN, NaN, NaN, -3, 0, 0}},
        {"collision_ellipse", {NaN, 0, NaN, 10, -3, 0, 0}},
        {"move_outside_all", {1e308, 1e308}},
        {"move_snap", {1e-30, 1e-30}},
        {"object_set_depth", {0, 1e308}},
        {"object_set_parent", {1e308, 0}},
        {"room_instance_add", {1e308, 0, 0, 0}},
        {"mouse_clear", {1e308}},
        {"show_message", {2147483648.0}},
        {"virtual_key_add", {-1e308, -1e308, -1e308, -1e308, 65}},
        {"virtual_key_delete", {-1e308}},
        {"virtual_key_show", {-1e308}},
        {"audio_free_buffer_sound", {1e308}},
        {"audio_free_play_queue", {-1e308}},
        {"audio_queue_sound", {-1e308, 0, 0, 0}},
        {"date_create_date", {1e308, -1e308, 1}},
        {"date_create_datetime", {-1e308, -1e308, 1, 0, 0, 0}},
        {"date_inc_week", {1e9, 1e9}},
        {"date_inc_year", {40000, 2e9}},
        {"string_delete", {-1e308, 1}, "abc"},
        {"variable_global_array2_get", {-1e308, 0}, "hostile"},
        {"variable_global_array2_set", {-1e308, -1e308, 1}, "hostile"},
    };
    for (const Call& call : calls) Hostile(m_self, call);
    // The defined results: a far-out position deletes nothing; a whole number past the int range keeps its
    // digits in a message.
    EXPECT_EQ(CallBuiltin("string_delete", {Text("abc"), Real(-1e308), Real(1)}).Text(), "abc");
    EXPECT_EQ(CallBuiltin("string_delete", {Text("abc"), Real(2), Real(1)}).Text(), "ac");
}

// An ellipse or circle reaching past the int range on every side, with its centre beside an instance's
// corner: the corner test works on edges at the range's ends and still finds the instance inside.
TEST_F(HostileArguments, FarOutEllipsesHoldTheCornersTheyCover)
{
    const double far = 9007199254740992.0;  // 2^53
    EXPECT_NE(Hostile(m_self, {"collision_circle", {0, 2147483648.0, far, -3, 0, 0}}), -4.0);
    EXPECT_NE(Hostile(m_self, {"collision_ellipse", {-far, -far, far, 2147483648.0 * 3, -3, 0, 0}}), -4.0);
    EXPECT_NE(Hostile(m_self, {"collision_ellipse", {far, far, -far, -far, -3, 1, 0}}), -4.0);
}

// Sizes and counts that only NaN, an infinity or a far-out number asks for are held to sane limits:
// every call returns at once.
TEST_F(HostileArguments, HugeCountsReturnAtOnce)
{
    double path = Hostile(m_self, {"path_add", {}});
    const Call calls[] = {
        {"ds_grid_create", {3, 1e9}},
        {"move_contact_all", {0, INF}},
        {"move_outside_solid", {0, 1e10}},
        {"action_move_contact", {0, INF, 1}},
        {"vertex_create_buffer_ext", {3e9}},
    };
    // The processor time of this thread, which other work on a busy machine does not lengthen.
    auto threadSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    };
    for (const Call& call : calls) {
        double start = threadSeconds();
        Hostile(m_self, call);
        EXPECT_LT(threadSeconds() - start, 5.0) << call.name;
    }
    EXPECT_EQ(Hostile(m_self, {"ds_grid_create", {3, 1e9}}), -1.0);
    // A contact move of no whole number of steps took the bounded number of one-pixel steps.
    m_self->SetPosition(16.0f, 16.0f);
    for (CInstance* other = m_room.GetActiveList()->GetHead(); other != nullptr; other = other->GetListNext())
        other->i_solid = false;
    Hostile(m_self, {"move_contact_solid", {0, INF}});
    EXPECT_FLOAT_EQ(m_self->i_x, 16.0f + 100000.0f);
    Hostile(m_self, {"path_delete", {path}});
}

}  // namespace
