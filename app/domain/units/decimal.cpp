#include "domain/units/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace halvex::units {
namespace {

using Integer = Decimal::Integer;

// An exponent of zero or below gives 1, so callers negate a negative one first.
Integer powerOfTen(int exponent) {
  Integer result = 1;
  for (int i = 0; i < exponent; ++i) result *= 10;
  return result;
}

// Quotient of a / b rounded half away from zero.
Integer divideRounded(const Integer& a, const Integer& b) {
  Integer quotient = a / b;
  Integer remainder = a % b;
  if (remainder != 0) {
    // Integer division truncates towards zero, so the correction depends on both signs: -7 / 2
    // gives -3 with remainder -1, twice its size reaches 2, and the result is -4.
    Integer twice = abs(remainder) * 2;
    if (twice >= abs(b)) quotient += ((a < 0) != (b < 0)) ? -1 : 1;
  }
  return quotient;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Guards against exponents that would make the unscaled integer absurdly long.
constexpr int kMaxExponent = 400;

}  // namespace

Decimal Decimal::parse(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string digits;
  int scale = 0;
  bool sawDigit = false;
  while (i < text.size() && isDigit(text[i])) digits += text[i++], sawDigit = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) digits += text[i++], ++scale, sawDigit = true;
  }
  if (!sawDigit) throw std::invalid_argument("not a decimal number: " + text);
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negativeExponent = text[i++] == '-';
    int exponent = 0;
    bool sawExponentDigit = false;
    while (i < text.size() && isDigit(text[i])) {
      exponent = exponent * 10 + (text[i++] - '0');
      sawExponentDigit = true;
      // Testing after each digit ends the loop before a long run of digits can overflow the int.
      if (exponent > kMaxExponent) throw std::invalid_argument("exponent out of range: " + text);
    }
    if (!sawExponentDigit) throw std::invalid_argument("not a decimal number: " + text);
    // The exponent only shifts the point: "1e-7" becomes 1 at scale 7, while "3E+2" reaches scale
    // -2 and is multiplied out below to 300 at scale 0.
    scale += negativeExponent ? exponent : -exponent;
  }
  if (i != text.size()) throw std::invalid_argument("not a decimal number: " + text);
  // A leading zero would make the integer parser read octal.
  const auto firstNonZero = digits.find_first_not_of('0');
  Integer unscaled(firstNonZero == std::string::npos ? std::string("0") : digits.substr(firstNonZero));
  if (scale < 0) {
    unscaled *= powerOfTen(-scale);
    scale = 0;
  }
  return {negative ? Integer(-unscaled) : unscaled, scale};
}

Decimal Decimal::fromDouble(double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("no decimal form: " + std::to_string(value));
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) throw std::invalid_argument("no decimal form");
  // The shortest form may carry an exponent, which parse accepts; those of finite doubles stay
  // below kMaxExponent.
  return parse(std::string(buffer, end));
}

Decimal Decimal::withScaleAtLeast(int scale) const {
  if (scale <= scale_) return *this;
  return {unscaled_ * powerOfTen(scale - scale_), scale};
}

Decimal Decimal::operator+(const Decimal& other) const {
  const int scale = std::max(scale_, other.scale_);
  return {withScaleAtLeast(scale).unscaled_ + other.withScaleAtLeast(scale).unscaled_, scale};
}

Decimal Decimal::operator-(const Decimal& other) const {
  const int scale = std::max(scale_, other.scale_);
  return {withScaleAtLeast(scale).unscaled_ - other.withScaleAtLeast(scale).unscaled_, scale};
}

Decimal Decimal::divide(const Decimal& divisor, int scale) const {
  if (divisor.unscaled_ == 0) throw std::domain_error("division by zero");
  // (a / 10^sa) / (b / 10^sb) = x / 10^scale  =>  x = a * 10^(scale - sa + sb) / b
  const int exponent = scale - scale_ + divisor.scale_;
  Integer numerator = unscaled_;
  Integer denominator = divisor.unscaled_;
  if (exponent >= 0) numerator *= powerOfTen(exponent);
  else denominator *= powerOfTen(-exponent);
  return {divideRounded(numerator, denominator), scale};
}

Decimal Decimal::roundedTo(int scale) const {
  if (scale >= scale_) return *this;
  Integer rounded = divideRounded(unscaled_, powerOfTen(scale_ - scale));
  if (scale >= 0) return {rounded, scale};
  // 1250 rounded to scale -2 is divided to 13 and multiplied back to 1300, so the stored scale
  // does not go negative.
  return {rounded * powerOfTen(-scale), 0};
}

std::string Decimal::toString() const {
  std::string digits = Integer(abs(unscaled_)).str();
  const bool negative = unscaled_ < 0;
  if (scale_ > 0) {
    // Zeros are added until one digit stands before the point: 5 at scale 2 becomes "005" and then
    // "0.05".
    if (static_cast<int>(digits.size()) <= scale_) digits.insert(0, scale_ - digits.size() + 1, '0');
    digits.insert(digits.size() - scale_, ".");
  }
  return negative ? "-" + digits : digits;
}

std::string Decimal::toFixed(int decimals) const {
  // Rounding cuts surplus decimals and the scaling adds missing ones, so at two decimals 2.345
  // gives "2.35" and 1.5 gives "1.50".
  return roundedTo(decimals).withScaleAtLeast(std::max(decimals, 0)).toString();
}

double Decimal::toDouble() const {
  // from_chars rounds a decimal text correctly to the nearest double, whatever the C locale.
  const std::string text = toString();
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool operator==(const Decimal& a, const Decimal& b) {
  const int scale = std::max(a.scale_, b.scale_);
  return a.withScaleAtLeast(scale).unscaled_ == b.withScaleAtLeast(scale).unscaled_;
}

}  // namespace halvex::units
