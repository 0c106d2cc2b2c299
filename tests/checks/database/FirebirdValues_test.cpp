// The values of a result row in the program's text forms, and the integer
// reading of type 40, without a server.
#include "checks/database/FirebirdValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/Exceptions.h"

namespace korvane {
namespace {

// ScaledText writes Value × 10^Scale exactly. A negative scale places a decimal point and trims
// trailing zeros, so 450,-2 gives "4.5" and 200,-2 gives "2". Small magnitudes gain a leading "0."
// (5,-3 gives "0.005"), and a positive scale appends zeros (12,2 gives "1200"). The value 2^53+1
// and the int64 minimum print digit for digit.
TEST(FirebirdValuesTest, ScaledNumbers) {
  struct Case {
    int64_t Value;
    int Scale;
    std::string Text;
  };
  const std::vector<Case> cases = {
      {450, -2, "4.5"},
      {200, -2, "2"},
      {-25, -2, "-0.25"},
      {5, -3, "0.005"},
      {-5, -1, "-0.5"},
      {0, -4, "0"},
      {-7, 0, "-7"},
      {12, 2, "1200"},
      {9007199254740993, 0, "9007199254740993"},
      {std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808"},
      {std::numeric_limits<int64_t>::min(), -4, "-922337203685477.5808"},
      {1500000000, -9, "1.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaledText(c.Value, c.Scale), c.Text) << c.Text;
}

// FloatText keeps Digits significant digits and drops trailing zeros. Very large or small values
// take an "E" exponent with no plus sign or padding, as does a value needing 16 digits at 15
// (1234567890123456 gives "1.23456789012346E15"), while 0.0001 stays plain. Negative zero prints
// "0".
TEST(FirebirdValuesTest, FloatingNumbers) {
  struct Case {
    double Value;
    int Digits;
    std::string Text;
  };
  const std::vector<Case> cases = {
      {1.5, 15, "1.5"},
      {-0.25, 15, "-0.25"},
      {1.0 / 3, 15, "0.333333333333333"},
      {0.1 + 0.2, 15, "0.3"},
      {static_cast<float>(0.1), 7, "0.1"},
      {1e20, 15, "1E20"},
      {-5e-8, 15, "-5E-8"},
      {123456789012345.0, 15, "123456789012345"},
      {1234567890123456.0, 15, "1.23456789012346E15"},
      {0.0001, 15, "0.0001"},
      {-0.0, 15, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatText(c.Value, c.Digits), c.Text) << c.Text;
}

TEST(FirebirdValuesTest, DatesAndTimes) {
  // Days as the server counts them, from 17 November 1858.
  EXPECT_EQ(DateText(0), "1858-11-17");
  // The year is padded to four digits, and a negative count reaches back to 0001-01-01.
  EXPECT_EQ(DateText(60384), "2024-03-15");
  EXPECT_EQ(DateText(51603), "2000-02-29");
  EXPECT_EQ(DateText(-678575), "0001-01-01");
  EXPECT_EQ(DateText(2973483), "9999-12-31");
  EXPECT_EQ(TimeText(0), "00:00:00");
  // Times count units of 1/10000 second, and the fraction is cut off rather than rounded:
  // 522059999 is 52205.9999 s, which gives 14:30:05.
  EXPECT_EQ(TimeText(522059999), "14:30:05");
  EXPECT_EQ(TimeText(863999999), "23:59:59");
  // The time part is left out only when it is exactly 0; a single unit already shows "00:00:00".
  EXPECT_EQ(TimestampText(60384, 0), "2024-03-15");
  EXPECT_EQ(TimestampText(60384, 1), "2024-03-15 00:00:00");
  EXPECT_EQ(TimestampText(60384, 522051234), "2024-03-15 14:30:05");
  EXPECT_EQ(BooleanText(true), "True");
  EXPECT_EQ(BooleanText(false), "False");
}

// NONE and OCTETS pass their bytes through unchanged, NUL included. A character that Windows-1252
// cannot hold becomes "?".
TEST(FirebirdValuesTest, CharacterSetsToWindows1252) {
  struct Case {
    const char* Name;
    std::string Bytes;
    int Charset;
    std::string Text;
  };
  const std::vector<Case> cases = {
      {"NONE", "\xE9\x80", 0, "\xE9\x80"},
      {"OCTETS", std::string("A\0\xFF", 3), 1, std::string("A\0\xFF", 3)},
      {"ISO8859_1", "\xE9t\xE9", 21, "été"},
      {"UTF8", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", 4, "été €"},
      {"UTF8 outside the code page", "\xE2\x82\xB9", 4, "?"},
      {"UNICODE_FSS", "\xC3\xBC", 3, "ü"},
      {"WIN1252", "\x80\xE9", 53, "€é"},
      {"WIN1251", "ab\xE9", 52, "ab?"},
  };
  for (const Case& c : cases) EXPECT_EQ(CharsetToWin1252(c.Bytes, c.Charset), c.Text) << c.Name;
}

// Halves go to the even neighbour, as the platform's own rounding does.
TEST(FirebirdValuesTest, RoundingToAnInteger) {
  // The value is Value × 10^Scale before rounding. 5,-20 rounds to 0, 21474836474,-1
  // (2147483647.4) gives the int32 maximum, and -21474836485,-1 (-2147483648.5) goes to its even
  // neighbour, the int32 minimum, which still fits.
  struct Case {
    int64_t Value;
    int Scale;
    int32_t Rounded;
  };
  const std::vector<Case> cases = {
      {450, -2, 4},
      {550, -2, 6},
      {-45, -1, -4},
      {-55, -1, -6},
      {451, -2, 5},
      {449, -2, 4},
      {-451, -2, -5},
      {7, 0, 7},
      {12, 2, 1200},
      {5, -20, 0},
      {15, -1, 2},
      {25, -1, 2},
      {-15, -1, -2},
      {21474836474, -1, 2147483647},
      {-21474836485, -1, std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoundScaledToInt32(c.Value, c.Scale), c.Rounded) << c.Value << "e" << c.Scale;

  // A double just below one half rounds to 0, and 2147483647.4 stays within range.
  const std::vector<std::pair<double, int32_t>> floats = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-2.75, -3},
      {0.49999999999999994, 0},
      {2147483647.4, 2147483647},
  };
  for (const auto& [value, rounded] : floats) EXPECT_EQ(RoundFloatToInt32(value), rounded) << value;
}

TEST(FirebirdValuesTest, BeyondThirtyTwoBitsIsAnError) {
  // Returns the message of the EConvertError the call throws, or "no error" when it returns
  // normally.
  const auto message = [](auto call) -> std::string {
    try {
      call();
    } catch (const EConvertError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([] { RoundScaledToInt32(3000000000, 0); }),
            "La valeur 3000000000 ne tient pas dans un entier de 32 bits");
  // 2147483647.5 rounds to the even neighbour 2147483648, one past the int32 maximum. The message
  // shows the unrounded scaled value with its decimal.
  EXPECT_EQ(message([] { RoundScaledToInt32(21474836475, -1); }),
            "La valeur 2147483647.5 ne tient pas dans un entier de 32 bits");
  // A positive scale overflows too: 3 × 10^10.
  EXPECT_EQ(message([] { RoundScaledToInt32(3, 10); }),
            "La valeur 30000000000 ne tient pas dans un entier de 32 bits");
  EXPECT_EQ(message([] { RoundFloatToInt32(1e10); }),
            "La valeur 10000000000 ne tient pas dans un entier de 32 bits");
  // Infinity is refused and printed as "INF".
  EXPECT_EQ(message([] { RoundFloatToInt32(std::numeric_limits<double>::infinity()); }),
            "La valeur INF ne tient pas dans un entier de 32 bits");
}

}  // namespace
}  // namespace korvane
