#pragma once
#include <functional>
#include <string>

#include "domain/units/unit_converter.h"
#include "halvex_logging/logger.h"

namespace halvex::units {

// Rounds displayed numbers to the decimals their unit needs and writes them with the decimal
// separator of the user's locale.
class LocalizedNumberRounder {
public:
  using LocaleName = std::function<std::string()>;
  // The locale from the operating-system service of the locator.
  LocalizedNumberRounder();
  explicit LocalizedNumberRounder(LocaleName localeName, logging::LoggerPtr logger = nullptr);

  double round(const DisplayParameter& parameter, const UnitSettings& settings, double value) const;
  std::string roundAndFormat(const DisplayParameter& parameter, const UnitSettings& settings, double value) const;
  static double roundDouble(int digits, double value) { return units::roundDouble(digits, value); }

private:
  LocaleName localeName_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::units
