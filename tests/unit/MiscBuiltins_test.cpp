// The miscellaneous builtin group: events run from scripts, variables by name, native-library errors and
// debug messages; and the date builtins in local time and UTC with the time zone set by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "BuiltinCall.h"
#include "DeathTest.h"
#include "Files/Base/Date.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "ObjectWorld.h"
#include "TestGameLink.h"

namespace {

// Calls script builtins by name, as a running script would, and checks their results, their
// console output and the state they change. Two fixtures share the one function table: each
// empties it, registers its own group of names, and empties it again afterwards. The first group
// works in a world of objects and instances, so calls can carry a self instance; the date group
// needs none, but depends on the TZ variable and the zone setting. Arguments go in as owned
// values, and failures are read from captured output or from a result left as it was.
class MiscBuiltins : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        // Drops names registered by an earlier test, so the lookups below see just this group.
        Builtin_FreeAll();
        // Must come before InitMiscFunctions, because registration decides by this flag whether
        // the external names exist at all.
        g_LoadedGame.externalCallsOff = false;
        InitMiscFunctions();
        InitBuiltinVariables();
        Variable_Init();
    }

    void TearDown() override
    {
        // Undoes the setup in reverse: variables first, then the function table, then the world
        // that holds the instances.
        Variable_Shutdown();
        Builtin_FreeAll();
        ObjectWorld::TearDown();
    }

    // Calls a builtin with self and other set.
    static OwnedValue CallOn(CInstance* self, const char* name, std::initializer_list<OwnedValue> arguments)
    {
        OwnedValue result;
        // Stays negative when the lookup fails. EXPECT does not leave the function, and ASSERT
        // cannot be used in one that returns a value, so the check on id is what stops a bad
        // index.
        int id = -1;
        EXPECT_TRUE(Function_FindId(name, &id)) << name;
        if (id < 0) return result;
        std::vector<Value> args(arguments.size());
        int i = 0;
        // The routine takes a plain contiguous array, so each argument is copied into one. The
        // copies belong to this call and are freed after it, while the originals stay with the
        // caller.
        for (const OwnedValue& a : arguments) Value_Copy(&args[i++], &a.v);
        // The same instance is passed as both self and other, and the routine writes straight into
        // the value that is returned.
        Builtin_GetFunction(id)->routine(&result.v, self, self, static_cast<int>(args.size()), args.data());
        for (Value& a : args) Value_Free(&a);
        return result;
    }

    static std::string Captured(std::initializer_list<OwnedValue> arguments, const char* name)
    {
        // Capturing starts just before the call, so the text holds this builtin's output alone.
        // The builtin's result is dropped; a test that needs both has to capture by itself.
        testing::internal::CaptureStdout();
        CallBuiltin(name, arguments);
        return testing::internal::GetCapturedStdout();
    }
};

// Kept outside the test so that the event lambdas can write to them without captures. The start
// value -1 matches none of the handlers, so it shows that no event has run.
int s_LastUserEvent = -1;
int s_ParentRuns = 0;

TEST_F(MiscBuiltins, EventUserRoundsHalvesToEvenAndInheritedRunsTheParent)
{
    int parent = AddObject();
    int child = AddObject(parent);
    CInstance* inst = AddInstance(child);
    // User event n is subtype 10 + n of type 7: event 2 is 12 and event 4 is 14. Nothing is
    // defined for 13, so a wrongly rounded number would leave the last value in place.
    Define(child, 7, 12, [](CInstance*, CInstance*) { s_LastUserEvent = 2; });
    Define(child, 7, 14, [](CInstance*, CInstance*) { s_LastUserEvent = 4; });
    Define(parent, 3, 0, [](CInstance*, CInstance*) { ++s_ParentRuns; });

    Define(child, 7, 10, [](CInstance*, CInstance*) { s_LastUserEvent = 0; });
    // 2.5 goes down to 2, but 3.5 goes up to 4. Rounding halves up would ask for 3 here, and
    // truncation would ask for 3 in the second call.
    CallOn(inst, "event_user", {Real(2.5)});
    EXPECT_EQ(s_LastUserEvent, 2);
    CallOn(inst, "event_user", {Real(3.5)});
    EXPECT_EQ(s_LastUserEvent, 4);
    // The number is the real payload whatever the kind: a string's text is not read.
    CallOn(inst, "event_user", {Text("4")});
    EXPECT_EQ(s_LastUserEvent, 0);

    // Inherited from inside the child's step: the parent's step runs.
    s_ParentRuns = 0;
    // event_inherited takes no arguments and learns which event to inherit from these globals, so
    // the test sets them as if the child's step were running.
    Event_CurrentObject = child;
    Event_CurrentType = 3;
    Event_CurrentNumber = 0;
    CallOn(inst, "event_inherited", {});
    EXPECT_EQ(s_ParentRuns, 1);
    // An object without a parent: nothing.
    Event_CurrentObject = parent;
    CallOn(inst, "event_inherited", {});
    EXPECT_EQ(s_ParentRuns, 1);

    // event_perform_object runs the parent's event on the child instance.
    CallOn(inst, "event_perform_object", {Real(parent), Real(3), Real(0)});
    EXPECT_EQ(s_ParentRuns, 2);
}

TEST_F(MiscBuiltins, VariablesByNameOnGlobalsAndSelf)
{
    CInstance* inst = AddInstance(AddObject());
    CallBuiltin("variable_global_set", {Text("mb_score"), Real(12)});
    EXPECT_EQ(CallBuiltin("variable_global_get", {Text("mb_score")}).Real(), 12.0);
    EXPECT_EQ(CallBuiltin("variable_global_exists", {Text("mb_score")}).Real(), 1.0);
    EXPECT_EQ(CallBuiltin("variable_global_exists", {Text("mb_never_set")}).Real(), 0.0);

    // Two-dimensional elements are i * 32000 + j.
    CallBuiltin("variable_global_array2_set", {Text("mb_grid"), Real(1), Real(2), Real(7)});
    Value element = Value_MakeReal(0.0);
    // Reads the element without going through the builtins: 1 * 32000 + 2 = 32002. Setter and
    // getter could otherwise agree on a wrong formula unnoticed.
    EXPECT_TRUE(Variable_GetGlobal(Variable_NameToId("mb_grid"), 32002, &element));
    EXPECT_EQ(element.real, 7.0);
    EXPECT_EQ(CallBuiltin("variable_global_array2_get", {Text("mb_grid"), Real(1), Real(2)}).Real(), 7.0);
    // The index is rounded before it is checked: 31999.5 becomes 32000, just past the last valid
    // index, while truncation would let it through as 31999.
    std::string console = Captured({Text("mb_grid"), Real(31999.5), Real(0)}, "variable_global_array2_get");
    EXPECT_NE(console.find("Array index >= 32000"), std::string::npos);
    // 1e10 does not fit a 32-bit int, and must still end in the same report.
    console = Captured({Text("mb_grid"), Real(1e10)}, "variable_global_array_get");
    EXPECT_NE(console.find("Array index >= 32000"), std::string::npos);
    // An index given as a string reads as 0: element 0, no report.
    CallBuiltin("variable_global_array_set", {Text("mb_grid"), Real(0), Real(5)});
    EXPECT_EQ(Captured({Text("mb_grid"), Text("40000")}, "variable_global_array_get"), "");
    // Returns the 5 stored in element 0, which proves where the text index landed.
    EXPECT_EQ(CallBuiltin("variable_global_array_get", {Text("mb_grid"), Text("40000")}).Real(), 5.0);

    // On self a builtin name reaches its getter and setter; a read-only one stays.
    CallOn(inst, "variable_local_set", {Text("x"), Real(40)});
    EXPECT_EQ(inst->i_x, 40.0f);
    EXPECT_EQ(CallOn(inst, "variable_local_get", {Text("x")}).Real(), 40.0);
    CallOn(inst, "variable_local_set", {Text("id"), Real(3)});
    EXPECT_EQ(inst->i_id, 100001);
    CallOn(inst, "variable_local_array_set", {Text("alarm"), Real(2), Real(9)});
    EXPECT_EQ(inst->GetAlarm(2), 9);
    CallOn(inst, "variable_local_set", {Text("mb_local"), Real(5)});
    EXPECT_EQ(CallOn(inst, "variable_local_exists", {Text("mb_local")}).Real(), 1.0);
    EXPECT_EQ(CallOn(inst, "variable_local_exists", {Text("mb_other")}).Real(), 0.0);
    // Builtin names count as existing although no script has set them.
    EXPECT_EQ(CallOn(inst, "variable_local_exists", {Text("speed")}).Real(), 1.0);
    // A name that is not text does nothing.
    EXPECT_EQ(CallOn(inst, "variable_local_get", {Real(3)}).Real(), 0.0);
}

// On an instance of the compiled game, the names of its instance slots reach those slots. Such an
// instance keeps no variable list of its own, so any other name has nowhere to go.
TEST_F(MiscBuiltins, VariablesByNameReachTheCompiledGameSlots)
{
    // Installed before the instance is added, since the test needs an instance that has slots.
    TestGameLink_Install();  // instance slots "counter" and "label"
    InitMiscFunctions();
    CInstance* inst = AddInstance(AddObject());
    // Fatal on purpose: the lines below index the slots.
    ASSERT_NE(inst->GetSlots(), nullptr);
    // Written directly into the slot, so the read by name is tested apart from the write by name.
    // Slot 0 is "counter" and slot 1 is "label".
    Value_SetReal(&inst->GetSlots()[0], 5.0);
    EXPECT_EQ(CallOn(inst, "variable_local_get", {Text("counter")}).Real(), 5.0);
    EXPECT_EQ(CallOn(inst, "variable_local_exists", {Text("label")}).Real(), 1.0);
    CallOn(inst, "variable_local_set", {Text("label"), Text("hi")});
    // The kind is checked first, because str may only be read when the value holds a string.
    ASSERT_TRUE(Value_IsString(&inst->GetSlots()[1]));
    EXPECT_STREQ(inst->GetSlots()[1].str, "hi");
    CallOn(inst, "variable_local_array_set", {Text("counter"), Real(2), Real(9)});
    EXPECT_EQ(CallOn(inst, "variable_local_array_get", {Text("counter"), Real(2)}).Real(), 9.0);
    // The indexed write also went to the slot, without a variable list being created on the way.
    EXPECT_EQ(inst->GetVariables(), nullptr);
    CallOn(inst, "variable_local_set", {Text("mb_loose"), Real(3)});
    EXPECT_EQ(CallOn(inst, "variable_local_get", {Text("mb_loose")}).Real(), 0.0);
    EXPECT_EQ(CallOn(inst, "variable_local_exists", {Text("mb_loose")}).Real(), 0.0);
    TestGameLink_Remove();
}

TEST_F(MiscBuiltins, ExternalDefinitionsReportTheirErrors)
{
    // Argument count that does not match n (a count given as a string reads as 0), too many arguments,
    // and any type but 0 beyond 4 arguments (a type 2, which would be taken as a real, too). The result
    // is left unwritten.
    const std::string wrongCount = "Wrong number of arguments to external_define()";
    const std::string strings = "DLL functions with more than 4 arguments cannot have string arguments";
    struct Case {
        std::vector<OwnedValue> args;
        // A reference to one of the two strings above, which outlive the table. In args, the count
        // n is at index 4 and the argument types follow it; the first case announces 2 but gives
        // one type.
        const std::string& message;
    } cases[] = {
        {{Text("lib.so"), Text("f"), Real(0), Real(0), Real(2), Real(0)}, wrongCount},
        {{Text("lib.so"), Text("f"), Real(0), Real(0), Text("1"), Real(0)}, wrongCount},
        {{Text("lib.so"), Text("f"), Real(0), Real(0), Real(5), Real(0), Real(0), Real(1), Real(0), Real(0)}, strings},
        {{Text("lib.so"), Text("f"), Real(0), Real(0), Real(5), Real(0), Real(0), Real(0), Real(0), Real(2)}, strings},
    };
    for (const Case& c : cases) {
        int id = -1;
        ASSERT_TRUE(Function_FindId("external_define", &id));
        std::vector<Value> args(c.args.size());
        for (size_t i = 0; i < args.size(); ++i) Value_Copy(&args[i], &c.args[i].v);
        // A recognisable start value, which shows that the routine leaves the result alone on an
        // error. This is why the routine is called directly and not through CallBuiltin.
        Value result = Value_MakeString("untouched");
        testing::internal::CaptureStdout();
        Builtin_GetFunction(id)->routine(&result, nullptr, nullptr, int(args.size()), args.data());
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.message), std::string::npos) << c.message;
        EXPECT_STREQ(Value_GetText(&result), "untouched");
        Value_Free(&result);
        for (Value& a : args) Value_Free(&a);
    }
    std::string console;
    {
        // Captured by hand, because both the output and the returned -1 are checked.
        testing::internal::CaptureStdout();
        OwnedValue id = CallBuiltin("external_define0", {Text("nowhere.so"), Text("f"), Real(0)});
        console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(id.Real(), -1.0);
    }
    EXPECT_NE(console.find("Error defining an external function."), std::string::npos);
    EXPECT_EQ(CallBuiltin("external_call1", {Real(0), Real(4)}).Real(), 0.0);

    // With external calls switched off the names are unknown.
    Builtin_FreeAll();
    g_LoadedGame.externalCallsOff = true;
    InitMiscFunctions();
    int id = 0;
    EXPECT_FALSE(Function_FindId("external_define", &id));
    // Shows that registration did take place, so the unknown name above is due to the switch.
    EXPECT_TRUE(Function_FindId("event_user", &id));
    g_LoadedGame.externalCallsOff = false;
}

TEST_F(MiscBuiltins, DebugMessagesPrintTextAndValues)
{
    EXPECT_EQ(Captured({Text("hello")}, "show_debug_message"), "hello\n");
    EXPECT_EQ(Captured({Real(3)}, "show_debug_message"), "3\n");
}

// ---------------------------------------------------------------------------------------------------
// Dates: each test sets TZ and restores it, and picks the zone setting.
// ---------------------------------------------------------------------------------------------------

class DateBuiltins : public testing::Test {
protected:
    void SetUp() override
    {
        // The text is copied because a later setenv may invalidate this pointer. The flag keeps an
        // unset TZ apart from an empty one, so that TearDown can restore either.
        const char* tz = getenv("TZ");
        m_hadTZ = tz != nullptr;
        if (m_hadTZ) m_savedTZ = tz;
        Builtin_FreeAll();
        InitDateFunctions();
        // Setting 1 means UTC and 0 means local time; tests start in UTC, so their results do not
        // depend on the machine's zone.
        Date_SetTimeZone(1);
    }

    void TearDown() override
    {
        if (m_hadTZ) {
            setenv("TZ", m_savedTZ.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library keeps its own copy of the zone, so it has to read TZ again after each
        // change.
        tzset();
        Date_SetTimeZone(0);
        Builtin_FreeAll();
    }

    static void SetZone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

    static double Create(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        // The result is a day number: whole days, with the time of day as the fraction.
        return CallBuiltin("date_create_datetime", {Real(y), Real(mo), Real(d), Real(h), Real(mi), Real(s)}).Real();
    }

    static double Call1(const char* name, double d) { return CallBuiltin(name, {Real(d)}).Real(); }
    static double Call2(const char* name, double a, double b) { return CallBuiltin(name, {Real(a), Real(b)}).Real(); }

    bool m_hadTZ = false;
    std::string m_savedTZ;
};

TEST_F(DateBuiltins, CreateAndReadFieldsInUTC)
{
    double d = Create(2000, 1, 1, 12, 0, 0);
    // 36526 is 1 January 2000 and .5 is noon. Created dates also carry an extra half second, which
    // does not show in the fields read back.
    EXPECT_DOUBLE_EQ(d, 36526.5 + 0.5 / 86400.0);
    EXPECT_EQ(Call1("date_get_year", d), 2000.0);
    EXPECT_EQ(Call1("date_get_month", d), 1.0);
    EXPECT_EQ(Call1("date_get_hour", d), 12.0);
    EXPECT_EQ(Call1("date_get_second", d), 0.0);
    EXPECT_EQ(Call1("date_get_weekday", d), 6.0);  // a Saturday
    // Days of the year count from 1, but hours of the year count from 0, hence 12 at noon on 1
    // January.
    EXPECT_EQ(Call1("date_get_day_of_year", d), 1.0);
    EXPECT_EQ(Call1("date_get_hour_of_year", d), 12.0);
    // Weeks are whole blocks of seven days since 1 January, not calendar weeks: 6 days later is
    // still week 0, and 7 days later is week 1.
    EXPECT_EQ(Call1("date_get_week", Create(2021, 1, 7)), 0.0);
    EXPECT_EQ(Call1("date_get_week", Create(2021, 1, 8)), 1.0);
    EXPECT_DOUBLE_EQ(Date_FromSeconds(0), DATE_EPOCH + 0.5 / 86400.0);

    double now = CallBuiltin("date_current_datetime", {}).Real();
    double same = CallBuiltin("date_current_date", {}).Real();
    // Both builtins include the time of day; the two seconds allow for the clock moving on between
    // the calls.
    EXPECT_NEAR(now, same, 2.0 / 86400.0);
    EXPECT_EQ(Call1("date_is_today", now), 1.0);
    EXPECT_EQ(Call1("date_is_today", now - 1.0), 0.0);

    // A time alone lies on day 1 (31 December 1899).
    double t = CallBuiltin("date_create_time", {Real(6), Real(0), Real(0)}).Real();
    EXPECT_DOUBLE_EQ(t, 1.25 + 0.5 / 86400.0);
}

TEST_F(DateBuiltins, LeapDaysAndMonthEnds)
{
    double leapDay = Create(2024, 2, 29);
    EXPECT_EQ(Call1("date_get_day", leapDay), 29.0);
    EXPECT_EQ(Call1("date_days_in_month", leapDay), 29.0);
    EXPECT_EQ(Call1("date_days_in_month", Create(2023, 2, 1)), 28.0);
    EXPECT_EQ(Call1("date_days_in_month", Create(2023, 4, 10)), 30.0);
    EXPECT_EQ(Call1("date_days_in_year", leapDay), 366.0);
    EXPECT_EQ(Call1("date_days_in_year", Create(2023, 6, 1)), 365.0);
    EXPECT_EQ(Call1("date_leap_year", Create(2000, 6, 1)), 1.0);
    EXPECT_EQ(Call1("date_get_day_of_year", Create(2024, 12, 31)), 366.0);

    // The day after a leap day, and month increments through the platform's normalisation.
    double next = Call2("date_inc_day", leapDay, 1.9);  // truncated: one day
    EXPECT_EQ(Call1("date_get_month", next), 3.0);
    EXPECT_EQ(Call1("date_get_day", next), 1.0);
    double jan31 = Create(2023, 1, 31);
    // 31 February does not exist, so it runs over into March: 31 - 28 gives day 3, and in the leap
    // year below 31 - 29 gives day 2.
    EXPECT_EQ(Call1("date_get_day", Call2("date_inc_month", jan31, 1)), 3.0);
    EXPECT_EQ(Call1("date_get_day", Call2("date_inc_month", Create(2024, 1, 31), 1)), 2.0);
    EXPECT_EQ(Call1("date_get_year", Call2("date_inc_year", leapDay, 1)), 2025.0);
    EXPECT_EQ(Call1("date_get_day", Call2("date_inc_year", leapDay, 1)), 1.0);  // 29 Feb 2025 is 1 March
    double hours = Call2("date_inc_hour", Create(2023, 5, 1), 2.5);  // halves to even: two hours
    EXPECT_EQ(Call1("date_get_hour", hours), 2.0);
    // 1.5 also becomes two hours. Hours are rounded, unlike the days above, where 1.9 counts as
    // one.
    EXPECT_EQ(Call1("date_get_hour", Call2("date_inc_hour", Create(2023, 5, 1), 1.5)), 2.0);

    struct Valid {
        int y, m, d;
        double expected;
    };
    // 2100 is divisible by 100 but not by 400, so it has no leap day. The 1969 date is a real one
    // but lies before 1970, and is therefore refused.
    const Valid valid[] = {{2000, 2, 29, 1}, {2100, 2, 29, 0}, {1969, 12, 31, 0}, {2023, 4, 31, 0}, {2023, 12, 31, 1}};
    for (const Valid& v : valid) {
        EXPECT_EQ(CallBuiltin("date_valid_date", {Real(v.y), Real(v.m), Real(v.d)}).Real(), v.expected)
            << v.y << "-" << v.m << "-" << v.d;
    }
    // A fractional hour is not a valid time, and neither is a call with too few arguments; both
    // answer 0 without an error.
    EXPECT_EQ(CallBuiltin("date_valid_time", {Real(12.5), Real(0), Real(0)}).Real(), 0.0);
    EXPECT_EQ(CallBuiltin("date_valid_time", {Real(12), Real(0)}).Real(), 0.0);
    EXPECT_EQ(CallBuiltin("date_valid_datetime", {Real(2020), Real(1), Real(1), Real(23), Real(59), Real(59)}).Real(),
              1.0);
}

TEST_F(DateBuiltins, SpansAndComparisonsAcrossAYearChange)
{
    double before = Create(2023, 12, 31, 18, 0, 0);
    double after = Create(2024, 1, 1, 6, 0, 0);
    EXPECT_NEAR(Call2("date_hour_span", before, after), 12.0, 1e-6);
    // Arguments in reverse order still give a positive span.
    EXPECT_NEAR(Call2("date_day_span", after, before), 0.5, 1e-9);
    EXPECT_NEAR(Call2("date_minute_span", before, after), 720.0, 1e-6);
    EXPECT_NEAR(Call2("date_week_span", Create(2023, 12, 25), Create(2024, 1, 8)), 2.0, 1e-9);
    // A year counts as 365.25 days, so the 365 days of 2023 come out slightly below 1.
    EXPECT_NEAR(Call2("date_year_span", Create(2023, 1, 1), Create(2024, 1, 1)), 365.0 / 365.25, 1e-9);
    EXPECT_EQ(Call2("date_compare_datetime", before, after), -1.0);
    EXPECT_EQ(Call2("date_compare_date", after, before), 1.0);
    // 18:00 plus 0.1 day is 20:24 on the same date, and date_compare_date ignores the time.
    EXPECT_EQ(Call2("date_compare_date", before, before + 0.1), 0.0);
    // Different days, same time of day.
    EXPECT_EQ(Call2("date_compare_time", Create(2023, 3, 1, 9), Create(2024, 7, 9, 9)), 0.0);
    EXPECT_EQ(Call1("date_date_of", after), 45292.0);
    // 06:00 is a quarter of a day; the tolerance leaves room for the extra half second, about
    // 0.0000058 of a day.
    EXPECT_NEAR(Call1("date_time_of", after), 0.25, 1e-5);
    // Six hours after 18:00 is midnight, which already belongs to the new year.
    EXPECT_EQ(Call1("date_get_year", Call2("date_inc_second", before, 6 * 3600)), 2024.0);
}

TEST_F(DateBuiltins, LocalTimeFollowsTheZoneAndUTCDoesNot)
{
    SetZone("JST-9");  // nine hours east of UTC, no daylight saving
    double utc = Create(2024, 3, 1, 0, 0, 0);
    EXPECT_EQ(CallBuiltin("date_get_timezone", {}).Real(), 1.0);
    CallBuiltin("date_set_timezone", {Real(0)});
    EXPECT_EQ(CallBuiltin("date_get_timezone", {}).Real(), 0.0);
    // The same moment read in local time is 09:00.
    EXPECT_EQ(Call1("date_get_hour", utc), 9.0);
    double local = Create(2024, 3, 1, 0, 0, 0);
    // Dates are stored in UTC: local midnight on 1 March is 15:00 UTC the day before, so the
    // number is 9/24 smaller.
    EXPECT_NEAR(utc - local, 9.0 / 24.0, 1e-9);
    // Increments work in UTC whatever the setting.
    EXPECT_NEAR(Call2("date_inc_day", local, 1) - local, 1.0, 1e-9);
    EXPECT_EQ(CallBuiltin("date_datetime_string", {Real(local)}).Text().empty(), false);

    SetZone("EST5");
    // The stored number is unchanged; only its reading follows the new zone. Five hours west of
    // UTC, midnight becomes 19:00.
    EXPECT_EQ(Call1("date_get_hour", utc), 19.0);
    EXPECT_EQ(Call1("date_get_day", utc), 29.0);  // the evening before, in a leap February
}

TEST_F(DateBuiltins, DatesBeforeTheSecondsRangeAreARuntimeError)
{
    // The conversion ends the process with exit code 1, so the call has to run as a death test.
    // date_valid_date, by contrast, just answers 0 for a date that early.
    RUNNER_EXPECT_EXIT(CallBuiltin("date_create_date", {Real(1900), Real(1), Real(1)}), 1,
                       "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
}

}  // namespace
