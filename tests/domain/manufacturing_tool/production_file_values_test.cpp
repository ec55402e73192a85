/*
 * Pins how the cell texts of a production file become numbers and communication module settings.
 * The number helpers are checked alone first; the settings function is then given rows of column
 * name and text, and answers with one of three alternatives of a variant: the settings, a list of
 * problems, or monostate for a row that has only a FLOW column.
 */
#include <gtest/gtest.h>

#include "domain/manufacturing_tool/production_file.h"
#include "domain/manufacturing_tool/production_file_values.h"

namespace halvex::manufacturing {
namespace {

TEST(ProductionFileValues, NumbersRoundHalfAwayFromZero) {
  EXPECT_EQ(roundedWholeNumber("12.5"), 13);
  EXPECT_EQ(roundedWholeNumber(" -2.5 "), -3);
  EXPECT_EQ(roundedWholeNumber("1e3"), 1000);
  EXPECT_EQ(integerPart("-7.9"), -7);
  // Each text fails for its own reason: 1e400 overflows a double, while the last one is finite as
  // a double, about 1e23, but far beyond a 64-bit integer.
  for (const char* bad : {"12,5", "NaN", "inf", "", "1e400", "0x10", "1.2.3", "99999999999999999999999"})
    EXPECT_FALSE(roundedWholeNumber(bad)) << bad;
}

TEST(ProductionFileValues, ModuleSettingsByProtocol) {
  namespace H = ManufacturingToolFileRs485Header;
  // No protocol and no RS-485 cells, in a file with a QV_ADDRESS column: the QV defaults.
  auto qv = determineCommunicationModuleSettings({{"QV_ADDRESS", ""}, {H::busProtocol, ""}});
  ASSERT_TRUE(std::holds_alternative<CommunicationModuleSettings>(qv));
  EXPECT_EQ(std::get<CommunicationModuleSettings>(qv),
            (CommunicationModuleSettings{CommunicationModuleMode::qvMode, false, false, false, 1, 0,
                                         CommunicationModuleBaudrate::baudrate9600,
                                         CommunicationModuleSourcePoint::sourceAnalog,
                                         CommunicationModuleFormat::format8N2, 1, 1}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(determineCommunicationModuleSettings({{"FLOW", "1"}})));

  // Address 0 is accepted here, though the Modbus row below is refused for it. The unknown parity
  // raises no problem either: the format is 8N1 whatever the cell says.
  ValueMap bacnet{{H::busProtocol, "BACnet MS/TP"}, {H::address, "0"},        {H::baudrate, "38400"},
                  {H::terminatingResistor, "TRUE"}, {H::setpoint, "bus"},      {H::instanceNumber, "4194302"},
                  {H::maxMaster, "127"},            {H::parity, "whatever"}};
  auto settings = std::get<CommunicationModuleSettings>(determineCommunicationModuleSettings(bacnet));
  EXPECT_EQ(settings.moduleMode, CommunicationModuleMode::bACNetMode);
  EXPECT_EQ(settings.address, 0);
  EXPECT_EQ(settings.baudrate, CommunicationModuleBaudrate::baudrate38400);
  EXPECT_TRUE(settings.enableTerminationResistor);
  EXPECT_EQ(settings.sourcePoint, CommunicationModuleSourcePoint::sourceDigital);
  EXPECT_EQ(settings.format, CommunicationModuleFormat::format8N1);
  EXPECT_EQ(settings.instanceNumber, 4194302);

  ValueMap modbus{{H::busProtocol, "Modbus RTU"}, {H::address, "0"}, {H::baudrate, "9600"},
                  {H::terminatingResistor, "false"}, {H::setpoint, "Analogue"}, {H::parity, "E1"}};
  // std::get throws if the row had produced settings, so this line also checks that the row was
  // refused.
  auto problems = std::get<ProductionFileProblems>(determineCommunicationModuleSettings(modbus));
  ASSERT_EQ(problems.size(), 1u);
  auto* below = dynamic_cast<const ManufacturingToolBelowMinException*>(problems[0].get());
  ASSERT_TRUE(below);
  EXPECT_EQ(below->minimum(), 1);
  // Entry 1 is the address, so the order of the pairs above matters. With it mended, the same row
  // passes, and the absent instance number and max master become 1.
  modbus[1].second = "12";
  auto ok = std::get<CommunicationModuleSettings>(determineCommunicationModuleSettings(modbus));
  EXPECT_EQ(ok.format, CommunicationModuleFormat::format8E1);
  EXPECT_EQ(ok.instanceNumber, 1);
  EXPECT_EQ(ok.maxMaster, 1);
}

}  // namespace
}  // namespace halvex::manufacturing
