// Date: date values, the time-zone setting and the calendar (see the header).
#include "Files/Base/Date.h"

namespace {

int s_TimeZone = 0;  // 0 local, 1 UTC

constexpr int DAYS_IN_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

int Date_GetTimeZone()
{
    return s_TimeZone;
}

void Date_SetTimeZone(int zone)
{
    // Every value other than 0 is stored as 1, so the getter returns only 0 or 1.
    s_TimeZone = zone == 0 ? 0 : 1;
}

double Date_FromSeconds(int64_t seconds)
{
    return (static_cast<double>(seconds) + 0.5) / 86400.0 + DATE_EPOCH;
}

bool Date_BreakDown(int64_t seconds, struct tm* out)
{
    time_t t = static_cast<time_t>(seconds);
    // The _r forms fill the caller's struct instead of a static one shared between calls.
    return (s_TimeZone == 0 ? localtime_r(&t, out) : gmtime_r(&t, out)) != nullptr;
}

bool Date_CurrentBrokenDown(struct tm* out)
{
    return Date_BreakDown(time(nullptr), out);
}

bool Date_IsLeapYear(int year)
{
    // Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Date_DaysInMonth(int month, int year)
{
    // Keeps the table index within 0 to 11.
    if (month < 1 || month > 12) return 0;
    return month == 2 && Date_IsLeapYear(year) ? 29 : DAYS_IN_MONTH[month - 1];
}

bool Date_IsValid(int day, int month, int year)
{
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= Date_DaysInMonth(month, year);
}

int64_t Date_SecondsOfYear(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 0) return 0;
    int64_t days = day - 1;
    // Adds the whole months before the given one. For 1 March 2024, 31 + 29 days make 60, or
    // 5,184,000 seconds at midnight.
    for (int m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(m, year);
    return days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}
