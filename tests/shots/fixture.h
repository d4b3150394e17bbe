#pragma once

// The database the review pictures start from: a full day on `today`, a week of plans with routines of
// every repeat kind, the days after today planned, and most of a year of finished work with time entries.

#include "shared/values.h"

#include <string>

namespace shots {

// The fixture's today, a Monday, and its time of day: the clock the pictures are taken at.
inline constexpr const char* now = "2026-12-14T14:20";
inline const shared::Day today { date::year { 2026 }, date::month { 12 }, date::day { 14 } };

// Writes the fixture into a new database file at `path` in the program's local zone; the error text, or
// empty when it worked.
std::string write_fixture(const std::string& path);

} // namespace shots
