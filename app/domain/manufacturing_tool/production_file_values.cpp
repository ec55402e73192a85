/*
 * Reads numbers from cell texts and derives the settings of a communication module from the values
 * of one row. The bus protocol decides which columns are required and which settings are fixed.
 * The checks run in stages: protocol, then completeness, then the single values, and a failure in
 * one stage returns before the next. Only the last stage collects several problems, so that one
 * import can report them together.
 */
#include "domain/manufacturing_tool/production_file_values.h"

#include <cctype>
#include <cmath>

#include "domain/manufacturing_tool/number_text.h"
#include "domain/manufacturing_tool/production_file.h"

namespace halvex::manufacturing {

// Null means the column is absent, while a pointer to an empty string means its cell is blank. The
// pointer leads into values and is valid only as long as that map is unchanged.
const std::string* cellOf(const ValueMap& values, const std::string& column) {
  for (const auto& [name, cell] : values)
    if (name == column) return &cell;
  return nullptr;
}

namespace {

std::optional<int64_t> toInt64(double value) {
  // Casting a double outside the int64_t range is undefined behaviour, so the limits lie slightly
  // inside it (the maximum is about 9.22e18); NaN and infinities are refused too.
  if (!std::isfinite(value) || value < -9.2e18 || value > 9.2e18) return std::nullopt;
  return static_cast<int64_t>(value);
}

std::string upper(std::string text) {
  // toupper is undefined for negative values other than EOF, hence the step through unsigned char.
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<int64_t> roundedWholeNumber(const std::string& text) {
  auto value = decimalNumber(text);
  if (!value) return std::nullopt;
  return toInt64(std::round(*value));  // std::round takes halves away from zero
}

std::optional<int64_t> integerPart(const std::string& text) {
  auto value = decimalNumber(text);
  if (!value) return std::nullopt;
  // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2, where roundedWholeNumber gives 3 and -3.
  return toInt64(std::trunc(*value));
}

// Gives monostate when the row asks for no module, a list of problems when its values can't be
// used, and the settings otherwise.
CommunicationModuleSettingsCheck determineCommunicationModuleSettings(const ValueMap& values,
                                                                      const Rs485Limits& limits) {
  namespace H = ManufacturingToolFileRs485Header;
  auto cell = [&](const std::string& column) {
    const std::string* c = cellOf(values, column);
    return c ? *c : std::string();
  };
  std::string protocol = cell(H::busProtocol);
  if (protocol.empty()) {
    std::vector<std::string> given;
    for (const auto& [name, value] : values)
      if (name != H::busProtocol && H::contains(name) && !value.empty()) given.push_back(name);
    if (!given.empty())
      return ProductionFileProblems{problem<ManufacturingToolFileRs485ParametersWithoutBusProtocolException>(given)};
    // The presence of the column is enough here, even with a blank cell, but only after no other
    // RS485 value was found without a protocol.
    if (cellOf(values, "QV_ADDRESS")) protocol = "QV";
  }
  if (protocol.empty()) return std::monostate{};

  CommunicationModuleSettings s;
  std::vector<std::string> required;
  if (protocol == "BACnet MS/TP") {
    s.moduleMode = CommunicationModuleMode::bACNetMode;
    s.format = CommunicationModuleFormat::format8N1;
    required = {H::address, H::baudrate, H::terminatingResistor, H::setpoint, H::instanceNumber, H::maxMaster};
  } else if (protocol == "Modbus RTU") {
    s.moduleMode = CommunicationModuleMode::modbusMode;
    // These two are not among the columns required for Modbus, so they get fixed values; the
    // format comes from the parity column instead.
    s.instanceNumber = 1;
    s.maxMaster = 1;
    required = {H::address, H::baudrate, H::terminatingResistor, H::setpoint, H::parity};
  } else if (protocol == "QV") {
    s.moduleMode = CommunicationModuleMode::qvMode;
    s.address = 1;
    s.format = CommunicationModuleFormat::format8N2;
    s.instanceNumber = 1;
    s.maxMaster = 1;
    // Returns at once, as QV has no required columns to check.
    return s;
  } else {
    return ProductionFileProblems{problem<ManufacturingToolFileInvalidEnumValueException>(
        H::busProtocol, protocol, std::vector<std::string>{"BACnet MS/TP", "Modbus RTU", "QV"})};
  }
  for (const auto& column : required) {
    if (cell(column).empty()) {
      // One blank cell reports the whole set, protocol included, so several blanks still make a
      // single problem.
      std::vector<std::string> columns{H::busProtocol};
      columns.insert(columns.end(), required.begin(), required.end());
      return ProductionFileProblems{problem<ManufacturingToolFileValuesWereNotProvidedTogetherException>(columns)};
    }
  }

  ProductionFileProblems problems;
  // Gives the position of the cell's text in valid, or -1 after recording a problem.
  auto choose = [&](const std::string& column, const std::vector<std::string>& valid, bool anyCase) -> int {
    std::string value = cell(column);
    for (size_t i = 0; i < valid.size(); ++i)
      if (anyCase ? upper(value) == upper(valid[i]) : value == valid[i]) return static_cast<int>(i);
    problems.push_back(problem<ManufacturingToolFileInvalidEnumValueException>(column, value, valid));
    return -1;
  };
  auto number = [&](const std::string& column, Rs485Limits::Range range) -> std::optional<int64_t> {
    // Rounding comes before the range check: with a maximum of 10, 10.4 passes as 10, while 10.5
    // becomes 11 and is reported as 11.
    auto n = roundedWholeNumber(cell(column));
    if (!n) {
      problems.push_back(problem<ManufacturingToolNotANumberException>(column));
    } else if (*n < range.min) {
      problems.push_back(problem<ManufacturingToolBelowMinException>(column, *n, range.min));
    } else if (*n > range.max) {
      problems.push_back(problem<ManufacturingToolAboveMaxException>(column, *n, range.max));
    } else {
      return n;
    }
    return std::nullopt;
  };
  // QV has already returned, so false means Modbus here.
  bool bacNet = s.moduleMode == CommunicationModuleMode::bACNetMode;
  for (const auto& column : required) {
    if (column == H::address) {
      if (auto n = number(column, bacNet ? limits.bacNetAddress : limits.modbusAddress)) s.address = static_cast<int>(*n);
    } else if (column == H::baudrate) {
      // The position is cast straight to the enum ("19200" gives 1), so this list must keep the
      // order of the enumerators. The parity list below depends on its enum in the same way.
      int i = choose(column, {"9600", "19200", "38400", "76800", "115200"}, false);
      if (i >= 0) s.baudrate = static_cast<CommunicationModuleBaudrate>(i);
    } else if (column == H::terminatingResistor) {
      int i = choose(column, {"true", "false"}, true);
      if (i >= 0) s.enableTerminationResistor = i == 0;
    } else if (column == H::setpoint) {
      int i = choose(column, {"Analogue", "Bus"}, true);
      if (i >= 0) s.sourcePoint = i == 0 ? CommunicationModuleSourcePoint::sourceAnalog
                                         : CommunicationModuleSourcePoint::sourceDigital;
    } else if (column == H::instanceNumber) {
      if (auto n = number(column, limits.instanceNumber)) s.instanceNumber = static_cast<int32_t>(*n);
    } else if (column == H::maxMaster) {
      if (auto n = number(column, limits.maxMaster)) s.maxMaster = static_cast<int>(*n);
    } else if (column == H::parity) {
      int i = choose(column, {"N2", "N1", "E1", "O1"}, false);
      if (i >= 0) s.format = static_cast<CommunicationModuleFormat>(i);
    }
  }
  // Settings filled in so far are dropped if even one value failed.
  if (!problems.empty()) return problems;
  return s;
}

}  // namespace halvex::manufacturing
