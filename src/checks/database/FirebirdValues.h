// The values of a result row as the program writes them: dates, times and
// numbers in the program's own text forms rather than the server's, and the
// integer reading of the first column. Pure functions over the raw values the
// client library hands over, so that each rule is tested without a server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// A scaled integer (NUMERIC, DECIMAL: `value` times ten to the power
// `scale`, scale <= 0) in decimal with "." and without trailing zeros:
// 450 with scale -2 is "4.5", 200 with scale -2 is "2", -25 with -2 "-0.25".
std::string ScaledText(int64_t value, int scale);

// A floating number in the general form with `digits` significant digits
// (15 for DOUBLE PRECISION, 7 for FLOAT), "." as separator, no trailing
// zeros, and an exponent "E" with its sign only when negative ("1E20",
// "1.5E-7") where the plain form would need more digits than that.
std::string FloatText(double value, int digits);

// A date (days since 17 November 1858, as the server counts them) as
// "yyyy-mm-dd".
std::string DateText(int32_t days);
// A time of day (ten-thousandths of a second since midnight) as "hh:nn:ss";
// the fraction of the second is dropped.
std::string TimeText(uint32_t fractions);
// Both joined by a blank, the time left out at exactly midnight.
std::string TimestampText(int32_t days, uint32_t fractions);

// BOOLEAN as the program writes a truth value.
std::string BooleanText(bool value);

// Text bytes of the Firebird character set `charset` (its number) in
// Windows-1252; a character the code page lacks becomes "?". NONE, OCTETS
// and WIN1252 are taken byte for byte, ASCII and ISO8859_1 map onto it, UTF8
// and UNICODE_FSS are decoded. Any other set keeps its ASCII bytes and gets
// "?" for the rest.
std::string CharsetToWin1252(std::string_view bytes, int charset);

// The nearest 32-bit integer to a scaled integer or a floating number; a
// value exactly halfway goes to the even neighbour (4.5 gives 4, 5.5 gives
// 6, -4.5 gives -4). A result outside the signed 32-bit range raises
// EConvertError naming the value's text.
int32_t RoundScaledToInt32(int64_t value, int scale);
int32_t RoundFloatToInt32(double value);

}  // namespace korvane
