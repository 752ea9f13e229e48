#pragma once
// Date-time values are doubles counting days since 1899-12-30; the fraction is the time of day.
#include <optional>
#include <string>
#include <string_view>

#include "sw/core/Export.h"

namespace sw {

using TDateTime = double;

struct SW_CORE_EXPORT DateParts {
  int year = 1899, month = 12, day = 30;
};
struct SW_CORE_EXPORT TimeParts {
  int hour = 0, minute = 0, second = 0, msec = 0;
};

SW_CORE_EXPORT bool IsValidDate(int year, int month, int day);
SW_CORE_EXPORT bool IsValidTime(int hour, int minute, int second, int msec = 0);
SW_CORE_EXPORT bool IsLeapYear(int year);
SW_CORE_EXPORT int DaysInMonth(int year, int month);

// Throws sw::Error on an invalid date or time.
SW_CORE_EXPORT TDateTime EncodeDate(int year, int month, int day);
SW_CORE_EXPORT TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
SW_CORE_EXPORT TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                        int msec = 0);
SW_CORE_EXPORT DateParts DecodeDate(TDateTime dt);
SW_CORE_EXPORT TimeParts DecodeTime(TDateTime dt);
// Day of the week, 1 = Sunday to 7 = Saturday.
SW_CORE_EXPORT int DayOfWeek(TDateTime dt);

SW_CORE_EXPORT TDateTime Now();
SW_CORE_EXPORT TDateTime Today();

// Reads a date and/or time the way the user's locale does here: "YYYY-MM-DD", "YYYY/MM/DD", "YYYY.MM.DD"
// (month and day of one or two digits), optionally followed by a time; a time "HH:NN", "HH:NN:SS" or
// "HH:NN:SS.ZZZ".
SW_CORE_EXPORT std::optional<TDateTime> TryStrToDateTime(std::string_view text);
SW_CORE_EXPORT std::optional<TDateTime> TryStrToDate(std::string_view text);
SW_CORE_EXPORT std::optional<TDateTime> TryStrToTime(std::string_view text);

// Whether the text is a date (with or without a time of day) / a time of day, as the conversions above
// accept.
SW_CORE_EXPORT bool IsDate(std::string_view text);
SW_CORE_EXPORT bool IsTime(std::string_view text);

// "YYYY-MM-DD", with " HH:NN:SS" when the time part is not zero; just the time when the date part is zero.
SW_CORE_EXPORT std::string DateTimeToStr(TDateTime dt);
SW_CORE_EXPORT std::string DateToStr(TDateTime dt);
SW_CORE_EXPORT std::string TimeToStr(TDateTime dt);

}  // namespace sw
