// Date: date values (real days since 30 December 1899 00:00, the time of day as the fraction), their making
// from seconds since 1970, the time-zone setting by which seconds are broken down into calendar fields,
// and the calendar's leap years, month lengths and valid dates.
#pragma once

#include <cstdint>
#include <ctime>

// 1 January 1970 00:00 as a date value.
constexpr double DATE_EPOCH = 25569.0;

// The time-zone setting: 0 local time (the start value), 1 UTC.
int Date_GetTimeZone();
void Date_SetTimeZone(int zone);

// (seconds + 0.5) / 86400 + 25569: the half second makes the way back land in the same second.
double Date_FromSeconds(int64_t seconds);
// Local time or UTC by the setting; false when the platform cannot break the seconds down.
bool Date_BreakDown(int64_t seconds, struct tm* out);
// The present moment broken down by Date_BreakDown.
bool Date_CurrentBrokenDown(struct tm* out);
bool Date_IsLeapYear(int year);
// The days of the month (1 to 12) in that year; 0 for another month number.
int Date_DaysInMonth(int month, int year);
// Year 1970 or later, month 1 to 12 and a day inside that month.
bool Date_IsValid(int day, int month, int year);
// Seconds from the start of the year to the moment (month 1 to 12); 0 for a negative year.
int64_t Date_SecondsOfYear(int year, int month, int day, int hour, int minute, int second);
