#pragma once
// Reading and writing numbers in scripts and "sensor.ini", independent of the process locale
// (a desktop application runs under the user's locale, whose decimal separator may be a comma,
// while the logger and the files always use a point).
//
// The readers behave like the C library's decimal readers: leading white space is skipped, an
// optional sign, then digits (for floating point also a point and an exponent); reading stops at
// the first other character, and text without digits gives 0.

#include <cstdint>
#include <string>
#include <string_view>

namespace strandix {

// The leading integer of text; values beyond the 32-bit range are held at its limits.
std::int32_t ReadInteger(std::string_view text);

// Like ReadInteger, and tells whether any digit was read.
bool TryReadInteger(std::string_view text, std::int32_t& value);

// The leading floating-point number of text narrowed to a float (values beyond the float range
// become infinities).
float ReadFloat(std::string_view text);

// The leading floating-point number of text as a double, and as ReadFloat reads it; both tell
// whether any number was read.
bool TryReadDouble(std::string_view text, double& value);
bool TryReadFloat(std::string_view text, float& value);

// printf-style formatting in the C locale: "%d", "%1.3f" / "%4.3f" (three decimals),
// "%1.7g" (seven significant digits) and "%g" (six significant digits: 1, 0.5, 1e-07).
std::string FormatInteger(std::int64_t value);
std::string FormatFixed3(double value);
std::string FormatGeneral7(double value);
std::string FormatGeneral6(double value);

// A float as the pages show it: the shortest of printf's "%.6g" to "%.9g" texts that reads
// back (ReadFloat) as exactly the same float, so that a field the user does not touch stores back
// what it was loaded with: 0.1, 2500, 1e-07, 123456.8, 0.1234567, 1039440.
std::string FormatGeneralExact(float value);

}  // namespace strandix
