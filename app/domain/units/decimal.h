#pragma once
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

namespace halvex::units {

// An exact decimal: an unscaled integer and the number of digits after the point. The scale is
// kept as written ("1.50" has scale 2), so products and sums carry the precision of their operands.
class Decimal {
public:
  using Integer = boost::multiprecision::cpp_int;

  Decimal() = default;
  Decimal(Integer unscaled, int scale) : unscaled_(std::move(unscaled)), scale_(scale) {}

  // "12.5", "-0.001", "1e-7", "3E+2". Throws std::invalid_argument for anything else.
  static Decimal parse(const std::string& text);
  // The shortest decimal text that reads back as the same double. Throws std::invalid_argument for
  // not-a-number and infinities.
  static Decimal fromDouble(double value);

  const Integer& unscaled() const { return unscaled_; }
  int scale() const { return scale_; }

  Decimal operator*(const Decimal& other) const { return {unscaled_ * other.unscaled_, scale_ + other.scale_}; }
  Decimal operator+(const Decimal& other) const;
  Decimal operator-(const Decimal& other) const;
  // This divided by the divisor at the given scale, the last digit rounded half away from zero.
  Decimal divide(const Decimal& divisor, int scale) const;
  // Rounded half away from zero to the given scale (negative: to tens, hundreds, ...).
  Decimal roundedTo(int scale) const;
  // The same value at a scale of at least the given one (never loses digits).
  Decimal withScaleAtLeast(int scale) const;

  // The nearest double.
  double toDouble() const;
  // Plain notation with exactly `scale()` decimals ("-0.50", "12").
  std::string toString() const;
  // Plain notation with exactly the given number of decimals (0 and up), rounded half away from zero.
  std::string toFixed(int decimals) const;

  // Equal values compare equal whatever their scales.
  friend bool operator==(const Decimal& a, const Decimal& b);

private:
  Integer unscaled_ = 0;
  int scale_ = 0;
};

}  // namespace halvex::units
