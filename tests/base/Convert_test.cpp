/*
 * Table-driven tests for two text-to-number readers: a decimal reader taking an optional sign,
 * fraction and exponent, and a digits-only reader into 32 bits. Each row gives the input, whether
 * it must be accepted and the expected value. Each output is preset to a sentinel, so a refused
 * input can be shown to leave it untouched.
 */
#include "base/Convert.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(Convert, NumbersWithAFraction) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.0", true, 1.0}, {" -0.25", true, -0.25}, {"+3", true, 3.0},       {".5", true, 0.5},
      {"2.", true, 2.0},  {"1e3", true, 1000.0},   {"1.5E-2", true, 0.015}, {"0", true, 0.0},
      {"1,5", false, 0},  {"", false, 0},          {" ", false, 0},         {".", false, 0},
      {"-", false, 0},    {"1.2.3", false, 0},     {"1e", false, 0},        {"1e+", false, 0},
      {"1.0 ", false, 0}, {"inf", false, 0},       {"nan", false, 0},       {"0x1p3", false, 0},
      {"$10", false, 0},  {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    // No accepted row yields −7, so a refused input that still wrote its output would be caught.
    double v = -7;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -7) << c.text;  // untouched when false
  }
}

TEST(Convert, DigitsAloneToUnsigned32) {
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"0", true, 0},           {"110", true, 110},
      {"007", true, 7},         {"4294967295", true, 4294967295u},
      {"4294967296", false, 0}, {"99999999999999999999", false, 0},
      {"", false, 0},           {" 1", false, 0},
      {"1 ", false, 0},         {"+1", false, 0},
      {"-1", false, 0},         {"0x10", false, 0},
      {"$10", false, 0},        {"1.0", false, 0},
  };
  for (const auto& c : cases) {
    // No accepted row yields 12345; the edge rows accept 4294967295 (2^32−1) and refuse 4294967296
    // as overflow.
    uint32_t v = 12345;
    EXPECT_EQ(TryDigitsToUInt32(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 12345u) << c.text;  // untouched when false
  }
}

}  // namespace
}  // namespace korvane
