/*
 * Checks the conversions between text and bytes and between text and numbers. Reading is held to
 * the C library's habits: leading blanks are skipped, reading stops at the first character that
 * doesn't fit, and values too large are clamped or become infinite. Writing is compared with fixed
 * printf-style results, and the exact float format is also checked by reading its text back over a
 * wide sweep of bit patterns. The last test changes the process locale and restores it, since that
 * setting is shared by the whole program.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>

#include "model/Numbers.h"
#include "model/Text.h"

namespace strandix {
namespace {

// printf's "%.*g" in the C locale.
std::string FormatDouble(float value, int precision) {
  // A general-format text of at most nine digits, as used here, fits easily into 64 bytes. No
  // terminating zero is written, so the string is built from the returned end pointer.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::general, precision);
  return std::string(buffer, result.ptr);
}

TEST(Text, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const Text text = SingleBytesToText(all);
  // The 128 ASCII values stay one byte each and the upper 128 take two in UTF-8, 384 in all. The
  // input starts with a zero byte, so the length must come from the string and not from a
  // terminator.
  EXPECT_EQ(text.size(), 128u + 2 * 128u);
  const auto back = TextToSingleBytes(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

// One character that doesn't fit, or one broken sequence, refuses the whole text; the leading "ok
// " of the second case is not returned on its own.
TEST(Text, RefusesWhatIsNotOneByte) {
  const char* cases[] = {
      "\xC4\x80",          // U+0100, the first code point above 255
      "ok \xE2\x82\xAC",   // the euro sign
      "\xF0\x9F\x98\x80",  // beyond the basic plane
      "\xC3",              // a cut sequence
      "\xC3(",             // a lead byte without continuation
      "\x80",              // a stray continuation byte
      "\xC0\x80",          // an overlong zero
  };
  for (const char* text : cases) EXPECT_FALSE(TextToSingleBytes(text).has_value()) << text;
  EXPECT_EQ(TextToSingleBytes("M\xC3\xBCller"), std::optional<std::string>("M\xFCller"));
}

// The expected value applies to both reading functions; digits is what the Try variant has to
// return.
struct IntegerCase {
  const char* text;
  std::int32_t value;
  bool digits;
};

// Only decimal digits count, so 0x10 stops at the x and reads 0, which still counts as a number.
// Values beyond 32 bits stick at the nearest limit: 2147483648 becomes 2147483647.
TEST(ReadInteger, ReadsLikeTheCLibrary) {
  const IntegerCase cases[] = {
      {"60", 60, true},         {"  -15 min", -15, true},   {"+7", 7, true},
      {"", 0, false},           {"abc", 0, false},          {"-", 0, false},
      {"12abc", 12, true},      {"3.9", 3, true},           {"0x10", 0, true},
      {"2147483647", 2147483647, true},
      {"2147483648", 2147483647, true},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), true},
      {"-99999999999999999999", std::numeric_limits<std::int32_t>::min(), true},
      {"99999999999999999999", 2147483647, true},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, to show that the output is set to 0 even when no digits
    // were found.
    std::int32_t value = 42;
    EXPECT_EQ(TryReadInteger(c.text, value), c.digits) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(ReadInteger(c.text), c.value) << c.text;
  }
}

TEST(ReadFloat, ReadsLikeTheCLibrary) {
  EXPECT_EQ(ReadFloat("2500.000 mV"), 2500.0f);
  EXPECT_EQ(ReadFloat(" -0.25"), -0.25f);
  EXPECT_EQ(ReadFloat("1e3x"), 1000.0f);
  EXPECT_EQ(ReadFloat("abc"), 0.0f);
  EXPECT_EQ(ReadFloat(""), 0.0f);
  EXPECT_EQ(ReadFloat("0.1"), 0.1f);
  // A number beyond the float range becomes infinity and keeps its sign.
  EXPECT_TRUE(std::isinf(ReadFloat("1e300")));
  EXPECT_TRUE(std::isinf(ReadFloat("-1e300")));
  EXPECT_LT(ReadFloat("-1e300"), 0.0f);
}

TEST(ReadFloat, TellsWhetherANumberWasRead) {
  float value = 7.0f;
  EXPECT_TRUE(TryReadFloat(" 0.00385 mV", value));
  EXPECT_EQ(value, 0.00385f);
  EXPECT_TRUE(TryReadFloat("-1.5E3", value));
  EXPECT_EQ(value, -1500.0f);
  EXPECT_FALSE(TryReadFloat("abc", value));
  EXPECT_FALSE(TryReadFloat("", value));
  // One sign is accepted, two are not.
  EXPECT_FALSE(TryReadFloat("+-2", value));
  double wide = 0.0;
  EXPECT_TRUE(TryReadDouble("1.5 hr", wide));  // reading stops at the unit
  EXPECT_EQ(wide, 1.5);
  // The result is true with the value 0, because the digit before the comma is a number by itself.
  // A true return therefore doesn't mean that the whole text was used.
  EXPECT_TRUE(TryReadDouble("0,5", wide));  // reading stops at the comma
  EXPECT_EQ(wide, 0.0);
}

// One value with its texts at seven significant digits, at three decimals and at six significant
// digits.
struct FormatCase {
  double value;
  const char* general7;
  const char* fixed3;
  const char* general6;
};

// The general format turns to an exponent when the decimal exponent is below -4 or reaches the
// number of digits. 1234567 has exponent 6, so it stays plain with seven digits and becomes
// 1.23457e+06 with six. The fixed format keeps the minus sign of a value that rounds to zero.
TEST(Format, MatchesThePrintfConversions) {
  const FormatCase cases[] = {
      {0.0, "0", "0.000", "0"},
      {1.0, "1", "1.000", "1"},
      {0.25, "0.25", "0.250", "0.25"},
      {static_cast<double>(0.1f), "0.1", "0.100", "0.1"},
      {1234567.0, "1234567", "1234567.000", "1.23457e+06"},
      {12345678.0, "1.234568e+07", "12345678.000", "1.23457e+07"},
      {-0.0001, "-0.0001", "-0.000", "-0.0001"},
      {0.00001, "1e-05", "0.000", "1e-05"},
      {2500.0, "2500", "2500.000", "2500"},
      {1.5, "1.5", "1.500", "1.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatGeneral7(c.value), c.general7) << c.value;
    EXPECT_EQ(FormatFixed3(c.value), c.fixed3) << c.value;
    EXPECT_EQ(FormatGeneral6(c.value), c.general6) << c.value;
  }
  EXPECT_EQ(FormatInteger(-2147483648LL), "-2147483648");
  EXPECT_EQ(FormatInteger(100000), "100000");
}

struct ExactCase {
  float value;
  const char* shown;
};

// Six significant digits where they are enough, more where six would change the value.
TEST(FormatGeneralExact, ShowsTheFewestDigitsThatKeepTheFloat) {
  // The shortest text wins, not simply the lowest precision. For 1039440 six digits would be exact
  // too, but 1.03944e+06 is longer than 1039440; for a million, 1e+06 is shorter than 1000000.
  // 16777215 needs eight digits.
  const ExactCase cases[] = {
      {0.0f, "0"},           {2500.0f, "2500"},           {0.1f, "0.1"},
      {0.5f, "0.5"},         {1e-7f, "1e-07"},            {100000.0f, "100000"},
      {1e6f, "1e+06"},       {123456.8f, "123456.8"},     {0.1234567f, "0.1234567"},
      {1234567.0f, "1234567"}, {16777215.0f, "16777215"}, {-5.775e-7f, "-5.775e-07"},
      {1039440.0f, "1039440"},   {std::numeric_limits<float>::denorm_min(), "1.4013e-45"},
      {std::numeric_limits<float>::infinity(), "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatGeneralExact(c.value), c.shown) << c.shown;
}

// Across the whole float range (every 65537th bit pattern, both signs): the text reads back as
// the same float, and no "%g" text of six to nine digits that does so is shorter.
TEST(FormatGeneralExact, ReadsBackAsTheSameFloat) {
  // 0x7f800000 is the pattern of infinity, so only finite values are visited. The step is 65536 +
  // 1, which changes the upper and the lower half of the pattern together.
  for (std::uint64_t bits = 0; bits < 0x7f800000u; bits += 65537) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
      float value = 0.0f;
      const std::uint32_t pattern = static_cast<std::uint32_t>(bits) | sign;
      // Copying the bytes gives the float with exactly this pattern; a cast would convert the
      // number instead.
      std::memcpy(&value, &pattern, sizeof value);
      const std::string text = FormatGeneralExact(value);
      ASSERT_EQ(ReadFloat(text), value) << text;
      // Nine significant digits are enough to bring back any float, so no higher precision needs
      // trying.
      for (int precision = 6; precision <= 9; ++precision) {
        const std::string other = FormatDouble(value, precision);
        if (ReadFloat(other) == value) {
          ASSERT_LE(text.size(), other.size()) << text << " " << other;
        }
      }
    }
  }
}

// The desktop application runs under the user's locale; scripts keep the decimal point.
TEST(Format, IgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The returned pointer may become invalid with the next setlocale call, so the name is copied
  // before the loop.
  const std::string saved = previous ? previous : "C";
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      switched = true;
      break;
    }
  }
  EXPECT_EQ(FormatFixed3(2500.5), "2500.500");
  EXPECT_EQ(FormatGeneral7(0.25), "0.25");
  EXPECT_EQ(FormatGeneral6(0.00385), "0.00385");
  EXPECT_EQ(FormatGeneralExact(0.1234567f), "0.1234567");
  EXPECT_EQ(ReadFloat("0.25"), 0.25f);
  // This must come before the skip, which returns from the test and would leave the changed locale
  // to later ones. The EXPECT checks above don't return when they fail, so this line is still
  // reached.
  std::setlocale(LC_ALL, saved.c_str());
  if (!switched) GTEST_SKIP() << "no other locale installed";
}

}  // namespace
}  // namespace strandix
