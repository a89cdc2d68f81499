#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace audrix_internal {

// Reads a player's number answer, the same in every locale. The whole text must be one decimal
// number in the C form: an optional '-', digits with an optional point as the decimal separator,
// an optional exponent ("1.5e3"). Not accepted: blanks before or after, a '+' sign, a comma,
// hexadecimal, values beyond the range of double, and "nan" or "inf".
std::optional<double> parseDecimalNumber(std::string_view text);

// Writes a finite number as plain decimal text, the same in every locale: no grouping, no
// exponent, the shortest digits that read back as the same double, and one decimal place for
// a whole number ("120.0", "53.76"). Negative zero is written "0.0".
std::string formatDecimalNumber(double value);

}  // namespace audrix_internal
