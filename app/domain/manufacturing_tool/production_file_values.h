#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "domain/manufacturing_tool/production_file_problems.h"
#include "domain/workflows/communication_module_settings.h"

namespace halvex::manufacturing {

// The value columns of one row: column name to trimmed field, in header order.
using ValueMap = std::vector<std::pair<std::string, std::string>>;
const std::string* cellOf(const ValueMap& values, const std::string& column);

// A decimal number (sign, digits, point, exponent; blanks around) rounded half away from zero;
// none for anything else, a decimal comma, or a value that is not finite or not a whole int64.
std::optional<int64_t> roundedWholeNumber(const std::string& text);
// The same number cut toward zero.
std::optional<int64_t> integerPart(const std::string& text);

// The ranges of the numeric RS-485 settings.
struct Rs485Limits {
  struct Range {
    int64_t min, max;
  };
  Range bacNetAddress{0, 127};
  Range modbusAddress{1, 247};
  Range instanceNumber{1, 4194302};
  Range maxMaster{1, 127};
};

// The RS-485 module settings of a row: none when it has no bus protocol, else the settings or
// every problem found.
using CommunicationModuleSettingsCheck =
    std::variant<std::monostate, CommunicationModuleSettings, ProductionFileProblems>;
CommunicationModuleSettingsCheck determineCommunicationModuleSettings(const ValueMap& values,
                                                                      const Rs485Limits& limits = {});

}  // namespace halvex::manufacturing
