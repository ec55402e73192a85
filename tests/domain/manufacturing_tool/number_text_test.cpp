// The numbers of the label and curve files: what the pattern below accepts and nothing else.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "domain/manufacturing_tool/number_text.h"

namespace halvex::manufacturing {
namespace {

RC_GTEST_PROP(NumberText, DecimalNumbersAreThoseOfTheirPattern, ()) {
  static const std::regex pattern(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
  const std::string text =
      *rc::gen::container<std::string>(rc::gen::element('+', '-', '.', 'e', 'E', '0', '5', '9', ' ', ','));
  const std::string trimmed = trimmedText(text);
  const auto value = decimalNumber(text);
  const double read = std::strtod(trimmed.c_str(), nullptr);
  RC_ASSERT(value.has_value() == (std::regex_match(trimmed, pattern) && std::isfinite(read)));
  if (value) RC_ASSERT(*value == read);
}

TEST(NumberText, LongNumbersAreScanned) {
  const std::string digits(1'000'000, '4');
  EXPECT_FALSE(decimalNumber(digits));  // beyond a double
  EXPECT_NEAR(*decimalNumber(" ." + digits + "e-0 "), 0.444, 0.001);
  EXPECT_FALSE(decimalNumber("." + digits + "e"));
}

}  // namespace
}  // namespace halvex::manufacturing
