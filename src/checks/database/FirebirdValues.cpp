/*
 * Turns the raw values of Firebird columns into the program's text forms, and numbers into 32-bit
 * integers. ScaledText and FloatText write numbers, and DateText, TimeText and TimestampText write
 * the server's day and time counts. CharsetToWin1252 converts text from the column's character
 * set. RoundScaledToInt32 and RoundFloatToInt32 round halves to the even integer and raise
 * EConvertError when the result does not fit. That error message carries the value in its text
 * form.
 */
#include "checks/database/FirebirdValues.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/Exceptions.h"
#include "base/Win1252.h"

namespace korvane {

namespace {

// Character set numbers of the server's catalogue (RDB$CHARACTER_SETS).
constexpr int kNone = 0, kOctets = 1, kAscii = 2, kUnicodeFss = 3, kUtf8 = 4, kLatin1 = 21,
              kWin1252 = 53;

// Only the last two digits are written, so 123 gives "23".
std::string TwoDigits(unsigned n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// The magnitude of `value` in decimal, without sign (INT64_MIN included).
std::string Digits(int64_t value) {
  // The negation is done in unsigned arithmetic, so INT64_MIN gets its magnitude without overflow.
  uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return std::to_string(m);
}

[[noreturn]] void OutOfRange(const std::string& text) {
  throw EConvertError("La valeur " + text + " ne tient pas dans un entier de 32 bits");
}

int32_t Checked(int64_t n, const std::string& text) {
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
    OutOfRange(text);
  return static_cast<int32_t>(n);
}

}  // namespace

// The scale is a power of ten. (12345, -2) gives "123.45". (5, -3) pads its digits to "0005",
// giving "0.005". (1200, -2) drops the zero fraction, giving "12". (7, 2) gives "700". Zero at any
// scale gives "0".
std::string ScaledText(int64_t value, int scale) {
  std::string digits = Digits(value);
  const std::string sign = value < 0 ? "-" : "";
  if (scale >= 0) return sign + digits + std::string(static_cast<size_t>(scale), '0');
  const auto places = static_cast<size_t>(-scale);
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - places);
  std::string fraction = digits.substr(digits.size() - places);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (whole == "0" && fraction.empty()) return "0";
  return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

std::string FloatText(double value, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  std::array<char, 64> buf{};
  // The precision is the count of significant digits in the general form.
  const auto r =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::general, digits);
  std::string text(buf.data(), r.ptr);
  // The general form writes "1e+20" and "1.5e-07"; the program's is "1E20"
  // and "1.5E-7".
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  // stoi drops the plus sign and any leading zeros of the exponent, so "-07" becomes -7.
  const int exponent = std::stoi(text.substr(e + 1));
  return mantissa + "E" + std::to_string(exponent);
}

std::string DateText(int32_t days) {
  // Days since 1858-11-17 to a civil date (the proleptic Gregorian calendar
  // the server uses), with era arithmetic on days since 0000-03-01.
  const int64_t z = static_cast<int64_t>(days) + 678881;  // 1858-11-17 from 0000-03-01
  // The floor division keeps days before 0000-03-01 in the right 400-year era of 146097 days.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // Negative years keep their sign in front. Years are padded to four digits, so year 33 is
  // written "0033".
  std::string year = std::to_string(y < 0 ? -y : y);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return (y < 0 ? "-" : "") + year + "-" + TwoDigits(m) + "-" + TwoDigits(d);
}

std::string TimeText(uint32_t fractions) {
  // The time is counted in ten-thousandths of a second, and the part below one second is dropped.
  // 453000000 gives 45300 seconds, which is "12:35:00".
  const uint32_t seconds = fractions / 10000;
  return TwoDigits(seconds / 3600 % 100) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
         TwoDigits(seconds % 60);
}

std::string TimestampText(int32_t days, uint32_t fractions) {
  // A timestamp at exactly midnight is written as its date alone.
  return fractions == 0 ? DateText(days) : DateText(days) + " " + TimeText(fractions);
}

std::string BooleanText(bool value) {
  return value ? "True" : "False";
}

std::string CharsetToWin1252(std::string_view bytes, int charset) {
  switch (charset) {
    case kNone:
    case kOctets:
    case kWin1252:
      return std::string(bytes);
    case kAscii:
    case kLatin1:
      // ASCII is read as Latin-1, which leaves its bytes below 0x80 as they are.
      return Utf8ToWin1252(Latin1ToUtf8(bytes));
    case kUtf8:
    case kUnicodeFss:
      return Utf8ToWin1252(bytes);
    default: {
      // In any other character set, only the ASCII bytes are kept. Each byte of 0x80 or above
      // becomes '?'.
      std::string out(bytes);
      for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
      return out;
    }
  }
}

int32_t RoundScaledToInt32(int64_t value, int scale) {
  // The text is built first so that any out-of-range error can quote the value.
  const std::string text = ScaledText(value, scale);
  if (scale >= 0) {
    int64_t n = value;
    for (int i = 0; i < scale; ++i) {
      // The range is checked before each multiplication, so n stays within about ten times the
      // 32-bit range and the 64-bit product cannot overflow.
      if (n > std::numeric_limits<int32_t>::max() || n < std::numeric_limits<int32_t>::min())
        OutOfRange(text);
      n *= 10;
    }
    return Checked(n, text);
  }
  // |scale| beyond 18 leaves nothing of a 64-bit value but a zero.
  if (scale < -18) return 0;
  int64_t divisor = 1;
  // |scale| is at most 18 here, so the divisor of at most 10^18 fits in 64 bits.
  for (int i = 0; i < -scale; ++i) divisor *= 10;
  int64_t q = value / divisor;  // truncated toward zero
  const int64_t r = value % divisor;
  // Compare twice the remainder's magnitude with the divisor, without overflow.
  const uint64_t rm = r < 0 ? 0 - static_cast<uint64_t>(r) : static_cast<uint64_t>(r);
  const uint64_t half = static_cast<uint64_t>(divisor) - rm;  // rm > half: more than halfway
  // Halves go to the even quotient. For scale -1: 125 gives 12, 135 gives 14, and -127 gives q =
  // -12 with rm 7 > half 3, so the result is -13.
  const bool away = rm > half || (rm == half && q % 2 != 0);
  if (away) q += value < 0 ? -1 : 1;
  return Checked(q, text);
}

int32_t RoundFloatToInt32(double value) {
  if (!std::isfinite(value)) OutOfRange(FloatText(value, 15));
  const double f = std::floor(value);
  const double diff = value - f;
  double n = f;
  // The floor makes the fraction non-negative, and halves go to the even integer: 2.5 gives 2, 3.5
  // gives 4, and -2.5 (floor -3, odd) gives -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0)) n = f + 1;
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
    OutOfRange(FloatText(value, 15));
  return static_cast<int32_t>(n);
}

}  // namespace korvane
