// Function_Date: the date builtins (see the header).
#include "Files/Function/Function_Date.h"

#include <clocale>
#include <cmath>
#include <cstring>

#include "Files/Base/Date.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"

namespace {

// Seconds counts are signed 32-bit: a conversion that leaves that range fails as the platform's would.
bool FitsSeconds(int64_t seconds)
{
    // Both ends of the range count as valid. The count arrives as 64 bits, so it is tested before
    // anything narrows it.
    return seconds >= INT32_MIN && seconds <= INT32_MAX;
}

// Calendar fields to seconds in the zone of the setting; -1 when the moment leaves the seconds range.
int64_t FieldsToSeconds(struct tm* fields)
{
    // -1 lets mktime work out for itself whether daylight saving applies. The callers pass zeroed
    // fields, and that zero would mean "standard time", so a local summer time would come out an
    // hour off.
    fields->tm_isdst = -1;
    // Setting 0 reads the fields as local time, any other setting as UTC. Both calls carry fields
    // that are out of range into the next larger one: tm_mon 13 of 2020 becomes February 2021.
    time_t seconds = Date_GetTimeZone() == 0 ? mktime(fields) : timegm(fields);
    // The platform's own failure value, -1, passes the range test and reaches the caller as the
    // same -1.
    return FitsSeconds(seconds) ? static_cast<int64_t>(seconds) : -1;
}

// Calendar fields to a date value (date_create_*); a failed conversion is the runtime error.
double FieldsToDate(struct tm* fields)
{
    int64_t seconds = FieldsToSeconds(fields);
    // Moments past 19 January 2038 end here too, because they exceed 32 bits, while dates from
    // late 1901 up to 1970 give negative seconds and convert without this report.
    if (seconds == -1) RuntimeError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return Date_FromSeconds(seconds);
}

// Goes through whole 32-bit seconds, so a fraction of a second is lost. Callers read the fields
// only when this returns true.
bool BreakDownDate(double date, struct tm* out)
{
    return Date_BreakDown(Date_ToSeconds(date), out);
}

// ---------------------------------------------------------------------------------------------------
// Present moment and creation
// ---------------------------------------------------------------------------------------------------

void F_DateCurrentDateTime(Value* r, CInstance*, CInstance*, int, Value*)
{
    // This one routine also serves date_current_date and date_current_time, so both return the
    // full moment, day and time of day together.
    Value_SetReal(r, Date_FromSeconds(time(nullptr)));
}

// A field plus an offset, held at the int range's ends: a far-out number cannot overflow it.
int ShiftedField(int32_t field, double offset)
{
    // The sum is formed as a double, because the smallest int minus 1900 would already overflow as
    // an int. An ordinary year 2024 with offset -1900 gives 124.
    return Real_TruncClamped(double(field) + offset);
}

void F_DateCreateDateTime(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, 0.0);
    struct tm fields = {};
    int year = ShiftedField(Arg_NumberNearest(a, 0), -1900);
    // Years before 1900 are held at 1900: 1850 gives -50 and then 0. date_create_date has no such
    // floor.
    fields.tm_year = year < 0 ? 0 : year;
    fields.tm_mon = ShiftedField(Arg_NumberTrunc(a, 1), -1);
    fields.tm_mday = Arg_NumberTrunc(a, 2);
    fields.tm_hour = Arg_NumberTrunc(a, 3);
    fields.tm_min = Arg_NumberTrunc(a, 4);
    fields.tm_sec = Arg_NumberTrunc(a, 5);
    Value_SetReal(r, FieldsToDate(&fields));
}

// Gives the start of the day, as the time fields keep the zeros of the initialiser. Unlike in
// date_create_datetime, the month and day are rounded to nearest: month 2.6 is March here.
void F_DateCreateDate(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, 0.0);
    struct tm fields = {};
    fields.tm_year = ShiftedField(Arg_NumberNearest(a, 0), -1900);
    fields.tm_mon = ShiftedField(Arg_NumberNearest(a, 1), -1);
    fields.tm_mday = Arg_NumberNearest(a, 2);
    Value_SetReal(r, FieldsToDate(&fields));
}

// A time alone lies on 31 December 1899 (day 1), before the seconds range, so it is built here from the
// time of day instead of through the platform, which would refuse it.
void F_DateCreateTime(Value* r, CInstance*, CInstance*, int, Value* a)
{
    // Widened to 64 bits before multiplying, since a large hour times 3600 would overflow an int.
    // 1:30:00 gives 5400.
    int64_t seconds = int64_t(Arg_NumberNearest(a, 0)) * 3600 + int64_t(Arg_NumberNearest(a, 1)) * 60 + Arg_NumberNearest(a, 2);
    // The half second puts the value in the middle of its second, away from the neighbouring ones:
    // 5400 gives about 1.0625058. Hours are not limited, so hour 25 falls on day 2.
    Value_SetReal(r, 1.0 + (static_cast<double>(seconds) + 0.5) / 86400.0);
}

// Whole reals that fit a signed 32-bit integer.
bool WholeArguments(int argc, const Value* args, int count, int32_t* out)
{
    // Must come first: these builtins are registered with -1 for any argument count, so args[i]
    // may be read only once the count is known.
    if (argc != count) return false;
    for (int i = 0; i < count; ++i) {
        // Other kinds of value make the answer "invalid"; nothing is converted, not even a string
        // that holds a number.
        if (Value_GetKind(&args[i]) != VALUE_REAL) return false;
        double d = args[i].real;
        // Written as a negated range test so that NaN, which fails every comparison, is refused as
        // well. It also has to precede the cast, which is undefined for a double outside the int
        // range.
        if (!(d >= INT32_MIN && d <= INT32_MAX) || d != std::trunc(d)) return false;
        out[i] = static_cast<int32_t>(d);
    }
    return true;
}

// Second 60, which struct tm allows for leap seconds, is not accepted.
bool ValidTime(int hour, int minute, int second)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// The order of the && chain matters: f is uninitialised until WholeArguments has returned true.
// Scripts give the year first, while Date_IsValid is passed the day first, hence the reversed
// indices.
void F_DateValidDateTime(Value* r, CInstance*, CInstance*, int argc, Value* a)
{
    int32_t f[6];
    bool valid = WholeArguments(argc, a, 6, f) && Date_IsValid(f[2], f[1], f[0]) && ValidTime(f[3], f[4], f[5]);
    Value_SetReal(r, valid ? 1.0 : 0.0);
}

// A fractional field is not rounded but makes the date invalid: a day of 2.5 answers 0.
void F_DateValidDate(Value* r, CInstance*, CInstance*, int argc, Value* a)
{
    int32_t f[3];
    Value_SetReal(r, WholeArguments(argc, a, 3, f) && Date_IsValid(f[2], f[1], f[0]) ? 1.0 : 0.0);
}

// 23, 59, 59 answers 1 and 24, 0, 0 answers 0.
void F_DateValidTime(Value* r, CInstance*, CInstance*, int argc, Value* a)
{
    int32_t f[3];
    Value_SetReal(r, WholeArguments(argc, a, 3, f) && ValidTime(f[0], f[1], f[2]) ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Increments: always in UTC, so that a change of daylight saving does not shift the time of day.
// ---------------------------------------------------------------------------------------------------

enum class Field { YEAR, MONTH, WEEK, DAY, HOUR, MINUTE, SECOND };

// Breaks the date into UTC fields, shifts the one chosen by F and lets timegm carry the excess. A
// month added to 31 January 2023 makes 31 February, which comes out as 3 March.
template <Field F>
void F_DateInc(Value* r, CInstance*, CInstance*, int, Value* a)
{
    // Stays the result when the date cannot be broken down or the sum leaves the seconds range.
    Value_SetReal(r, -1.0);
    time_t seconds = Date_ToSeconds(Arg_Number(a, 0));
    struct tm fields;
    if (gmtime_r(&seconds, &fields) == nullptr) return;
    // Only days are truncated; the other units round to nearest. Adding 1.7 days adds 1, adding
    // 1.7 hours adds 2.
    int32_t amount = F == Field::DAY ? Arg_NumberTrunc(a, 1) : Arg_NumberNearest(a, 1);
    switch (F) {
    case Field::YEAR: fields.tm_year = ShiftedField(fields.tm_year, amount); break;
    case Field::MONTH: fields.tm_mon = ShiftedField(fields.tm_mon, amount); break;
    // 7.0 keeps the product in double; as an int it would overflow from about 307 million weeks
    // on. Two weeks add 14 to the day of the month.
    case Field::WEEK: fields.tm_mday = ShiftedField(fields.tm_mday, 7.0 * amount); break;
    case Field::DAY: fields.tm_mday = ShiftedField(fields.tm_mday, amount); break;
    case Field::HOUR: fields.tm_hour = ShiftedField(fields.tm_hour, amount); break;
    case Field::MINUTE: fields.tm_min = ShiftedField(fields.tm_min, amount); break;
    case Field::SECOND: fields.tm_sec = ShiftedField(fields.tm_sec, amount); break;
    }
    time_t result = timegm(&fields);
    if (!FitsSeconds(result)) return;
    Value_SetReal(r, Date_FromSeconds(result));
}

// ---------------------------------------------------------------------------------------------------
// Fields of a date
// ---------------------------------------------------------------------------------------------------

enum class Part { YEAR, MONTH, WEEK, DAY, HOUR, MINUTE, SECOND, WEEKDAY };

template <Part P>
void F_DateGet(Value* r, CInstance*, CInstance*, int, Value* a)
{
    // -1 is the answer for a date that cannot be broken down.
    Value_SetReal(r, -1.0);
    struct tm t;
    if (!BreakDownDate(Arg_Number(a, 0), &t)) return;
    int value = 0;
    switch (P) {
    case Part::YEAR: value = t.tm_year + 1900; break;
    case Part::MONTH: value = t.tm_mon + 1; break;
    // Weeks are blocks of seven days from 1 January, whatever the weekday: 1 to 7 January are week
    // 0, 8 January starts week 1, and the last days of the year fall in week 52.
    case Part::WEEK: value = t.tm_yday / 7; break;
    case Part::DAY: value = t.tm_mday; break;
    case Part::HOUR: value = t.tm_hour; break;
    case Part::MINUTE: value = t.tm_min; break;
    case Part::SECOND: value = t.tm_sec; break;
    // 0 is Sunday, 6 is Saturday.
    case Part::WEEKDAY: value = t.tm_wday; break;
    }
    Value_SetReal(r, value);
}

// Day (1 on 1 January), hour, minute or second of the year.
template <int64_t Unit>
void F_DateOfYear(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, 0.0);
    struct tm t;
    if (!BreakDownDate(Arg_Number(a, 0), &t)) return;
    // Only the day count starts at 1, so it asks for the following day: 1 January is passed as day
    // 2, one full day into the year. Hours, minutes and seconds count from 0.
    int day = Unit == 86400 ? t.tm_mday + 1 : t.tm_mday;
    int64_t seconds = Date_SecondsOfYear(t.tm_year + 1900, t.tm_mon + 1, day, t.tm_hour, t.tm_min, t.tm_sec);
    // The integer division drops the unfinished unit: 5400 seconds are hour 1.
    Value_SetReal(r, static_cast<double>(seconds / Unit));
}

// ---------------------------------------------------------------------------------------------------
// Spans and comparisons
// ---------------------------------------------------------------------------------------------------

template <int Scale>
void F_DateSpan(Value* r, CInstance*, CInstance*, int, Value* a)
{
    // Units per day, indexed by Scale: a year is 365.25 days and a month a twelfth of that. Entry
    // 2 only holds the place of weeks, which are divided below. Dates 1.5 days apart give 36
    // hours.
    static const double FACTORS[] = {0.0027378507871321013, 0.03285420944558522, 1.0 / 7.0, 24.0, 1440.0, 86400.0};
    double span = std::fabs(Arg_Number(a, 0) - Arg_Number(a, 1));
    // Weeks divide (as the others multiply) so that whole weeks stay whole.
    Value_SetReal(r, Scale == 2 ? span / 7.0 : span * FACTORS[Scale]);
}

// Needs no factor, as date values already count days. The fraction is kept: 6 hours apart gives
// 0.25.
void F_DateDaySpan(Value* r, CInstance*, CInstance*, int, Value* a)
{
    double d1 = Arg_GetReal(a, 0);
    double d2 = Arg_GetReal(a, 1);
    Value_SetReal(r, d1 > d2 ? d1 - d2 : d2 - d1);
}

// Equality is exact, with no tolerance, so two dates a fraction of a second apart differ. A NaN is
// neither equal nor less and gives 1.
template <typename T>
double Compare(T a, T b)
{
    return a == b ? 0.0 : (a < b ? -1.0 : 1.0);
}

// modf keeps the sign: 2.75 gives 0.75, but -1.25 gives -0.25.
double FractionOf(double d)
{
    double whole;
    return std::modf(d, &whole);
}

void F_DateCompareDateTime(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, Compare(Arg_Number(a, 0), Arg_Number(a, 1)));
}

// Whole parts are day numbers, so two moments of one day are equal: 45000.2 and 45000.9 both
// compare as 45000.
void F_DateCompareDate(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, Compare(Arg_NumberTrunc(a, 0), Arg_NumberTrunc(a, 1)));
}

// The day is ignored: 100.5 against 200.25 compares 0.5 with 0.25 and gives 1.
void F_DateCompareTime(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, Compare(FractionOf(Arg_Number(a, 0)), FractionOf(Arg_Number(a, 1))));
}

void F_DateDateOf(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, Arg_NumberTrunc(a, 0));
}

// 45000.75 gives 0.75, which is 18:00 on day 0, whereas date_create_time puts its times on day 1.
// Compare the two with date_compare_time, which looks at the fraction alone.
void F_DateTimeOf(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, FractionOf(Arg_Number(a, 0)));
}

// ---------------------------------------------------------------------------------------------------
// Text in the user's locale
// ---------------------------------------------------------------------------------------------------

template <char Conversion>
void F_DateString(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, 0.0);
    struct tm t;
    // Here a failure is a text and not a number, because scripts expect a string from these
    // builtins.
    if (!BreakDownDate(Arg_Number(a, 0), &t)) {
        Value_SetString(r, "invalid time");
        return;
    }
    // c, x and X are strftime's date with time, date alone and time alone, each in the form of the
    // current locale.
    const char format[3] = {'%', Conversion, '\0'};
    char text[1024];
    // The empty name selects the locale of the user's environment. It applies to the whole
    // process, so it is held only for the one strftime call.
    setlocale(LC_ALL, "");
    size_t length = strftime(text, sizeof text, format, &t);
    // Back to "C" at once; otherwise number formatting and parsing elsewhere could use a decimal
    // comma.
    setlocale(LC_ALL, "C");
    // strftime returns 0 when the text does not fit and leaves the buffer undefined, so the
    // terminator at position 0 turns that case into an empty string.
    text[length < sizeof text ? length : sizeof text - 1] = '\0';
    Value_SetString(r, text);
}

// ---------------------------------------------------------------------------------------------------
// Months, years and today
// ---------------------------------------------------------------------------------------------------

void F_DateDaysInMonth(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, 0.0);
    struct tm t;
    if (BreakDownDate(Arg_Number(a, 0), &t)) Value_SetReal(r, Date_DaysInMonth(t.tm_mon + 1, t.tm_year + 1900));
}

// A date that cannot be broken down counts as a common year and gives 365.
void F_DateDaysInYear(Value* r, CInstance*, CInstance*, int, Value* a)
{
    struct tm t;
    bool leap = BreakDownDate(Arg_Number(a, 0), &t) && Date_IsLeapYear(t.tm_year + 1900);
    Value_SetReal(r, leap ? 366.0 : 365.0);
}

void F_DateLeapYear(Value* r, CInstance*, CInstance*, int, Value* a)
{
    struct tm t;
    bool leap = BreakDownDate(Arg_Number(a, 0), &t) && Date_IsLeapYear(t.tm_year + 1900);
    Value_SetReal(r, leap ? 1.0 : 0.0);
}

void F_DateIsToday(Value* r, CInstance*, CInstance*, int, Value* a)
{
    struct tm t, now;
    // now is filled only after the date itself could be broken down, and the fields are compared
    // only when both calls succeeded.
    bool today = BreakDownDate(Arg_Number(a, 0), &t) && Date_CurrentBrokenDown(&now) && t.tm_year == now.tm_year &&
                 t.tm_mon == now.tm_mon && t.tm_yday == now.tm_yday;
    Value_SetReal(r, today ? 1.0 : 0.0);
}

// The number is rounded first, so 0.4 still selects local time; whatever does not round to 0
// selects UTC. date_inc_* works in UTC under either setting.
void F_DateSetTimeZone(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Date_SetTimeZone(Arg_NumberNearest(a, 0) == 0 ? 0 : 1);
    Value_SetReal(r, 0.0);
}

void F_DateGetTimeZone(Value* r, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(r, Date_GetTimeZone());
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Date values from scripts
// ---------------------------------------------------------------------------------------------------

int32_t Date_ToSeconds(double date)
{
    // 25570.5 is 1.5 days after the epoch and gives 129600. Truncation toward zero moves a
    // fraction of a second before 1970 forward, not back.
    return Real_ToInt32((date - DATE_EPOCH) * 86400.0);
}

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord DATE_BUILTINS[] = {
    {"date_current_datetime", F_DateCurrentDateTime, 0},
    {"date_current_date", F_DateCurrentDateTime, 0},
    {"date_current_time", F_DateCurrentDateTime, 0},
    {"date_create_datetime", F_DateCreateDateTime, 6},
    {"date_create_date", F_DateCreateDate, 3},
    {"date_create_time", F_DateCreateTime, 3},
    // The validity tests answer 0 for a wrong argument count themselves.
    {"date_valid_datetime", F_DateValidDateTime, -1},
    {"date_valid_date", F_DateValidDate, -1},
    {"date_valid_time", F_DateValidTime, -1},
    {"date_inc_year", F_DateInc<Field::YEAR>, 2},
    {"date_inc_month", F_DateInc<Field::MONTH>, 2},
    {"date_inc_week", F_DateInc<Field::WEEK>, 2},
    {"date_inc_day", F_DateInc<Field::DAY>, 2},
    {"date_inc_hour", F_DateInc<Field::HOUR>, 2},
    {"date_inc_minute", F_DateInc<Field::MINUTE>, 2},
    {"date_inc_second", F_DateInc<Field::SECOND>, 2},
    {"date_get_year", F_DateGet<Part::YEAR>, 1},
    {"date_get_month", F_DateGet<Part::MONTH>, 1},
    {"date_get_week", F_DateGet<Part::WEEK>, 1},
    {"date_get_day", F_DateGet<Part::DAY>, 1},
    {"date_get_hour", F_DateGet<Part::HOUR>, 1},
    {"date_get_minute", F_DateGet<Part::MINUTE>, 1},
    {"date_get_second", F_DateGet<Part::SECOND>, 1},
    {"date_get_weekday", F_DateGet<Part::WEEKDAY>, 1},
    {"date_get_day_of_year", F_DateOfYear<86400>, 1},
    {"date_get_hour_of_year", F_DateOfYear<3600>, 1},
    {"date_get_minute_of_year", F_DateOfYear<60>, 1},
    {"date_get_second_of_year", F_DateOfYear<1>, 1},
    {"date_year_span", F_DateSpan<0>, 2},
    {"date_month_span", F_DateSpan<1>, 2},
    {"date_week_span", F_DateSpan<2>, 2},
    {"date_day_span", F_DateDaySpan, 2},
    {"date_hour_span", F_DateSpan<3>, 2},
    {"date_minute_span", F_DateSpan<4>, 2},
    {"date_second_span", F_DateSpan<5>, 2},
    {"date_compare_datetime", F_DateCompareDateTime, 2},
    {"date_compare_date", F_DateCompareDate, 2},
    {"date_compare_time", F_DateCompareTime, 2},
    {"date_date_of", F_DateDateOf, 1},
    {"date_time_of", F_DateTimeOf, 1},
    {"date_datetime_string", F_DateString<'c'>, 1},
    {"date_date_string", F_DateString<'x'>, 1},
    {"date_time_string", F_DateString<'X'>, 1},
    {"date_days_in_month", F_DateDaysInMonth, 1},
    {"date_days_in_year", F_DateDaysInYear, 1},
    {"date_leap_year", F_DateLeapYear, 1},
    {"date_is_today", F_DateIsToday, 1},
    {"date_set_timezone", F_DateSetTimeZone, 1},
    {"date_get_timezone", F_DateGetTimeZone, 0},
};

// A row inserted in the middle of the table shifts the index of every row after it.
void InitDateFunctions()
{
    Builtin_AddTable(DATE_BUILTINS);
}
