// Calendar dates: conversion between Julian dates (a double whose integer
// part counts days, a day beginning at noon) and broken-down calendar dates,
// the weekday of a date, and the field checks and name matching that the
// calendar groups of explicit formats use when reading.
#pragma once

#include <string>
#include <vector>

#include "jix_export.h"

namespace jix {

// The calendar field kinds whose range clip_numeric checks.
enum class CalField { Month, Day, Year, Hour, Minute, Second, SecondFraction };

// True when value is acceptable for the field. A year of 0 prints -371 and
// is refused.
bool calendar_field_in_range(CalField field, double value);

// The index of the first name whose beginning matches field (case folded)
// over the shorter of the two lengths after trimming white space from both;
// -1 when none matches.
int JIX_FmtMatchName(const std::string &field, const std::vector<std::string> &names);

// The default name tables, [case style][index]: styles upper, mixed, lower.
const char *const *calendar_default_months(int style);  // 12 names
const char *const *calendar_default_days(int style);    // 7 names, Sunday first
const char *const *calendar_default_am_pm(int style);   // 2 names

}  // namespace jix
