#pragma once

#include <cstdint>

namespace px {

// Paradox counts days from 0001-01-01 = day 1 in the proleptic Gregorian
// calendar (Python's date.toordinal()). Valid for every int32 day number.
struct CivilDate {
  int64_t year = 1;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// Days since 1970-01-01 are shifted by the day number of 1970-01-01.
constexpr int64_t kDayNumberOf1970 = 719163;

constexpr CivilDate CivilFromDayNumber(int64_t day_number) {
  // H. Hinnant's days_from_civil inverse, on days relative to 0000-03-01.
  const int64_t z = day_number - kDayNumberOf1970 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = yoe + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

constexpr int64_t DayNumberFromCivil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + kDayNumberOf1970;
}

static_assert(DayNumberFromCivil(1, 1, 1) == 1);
static_assert(DayNumberFromCivil(1996, 5, 4) == 728783);

}  // namespace px
