/*
 * Covers the small decisions made around reading and writing a device: which data points are IP
 * addresses, whether the device is read-only over NFC, what may be logged, what is read back after
 * a write and what is published. The helpers build properties, a profile and a configuration in
 * memory, and each use case runs once on such data. Log texts are part of the expected results and
 * are captured by a RecordingLogger. Only the read-after-write tests need the settings fixture,
 * because that use case takes its answer from the debug settings.
 */
#include <gtest/gtest.h>

#include "application/use_cases/device/after_write_use_cases.h"
#include "application/use_cases/device/get_is_device_read_only_use_case.h"
#include "application/use_cases/device/log_device_property_to_value_use_case.h"
#include "domain/profiles/device_profile/ip_address_property.h"
#include "support/debug_settings_on_file.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"
#include "support/settings_fixture.h"

namespace halvex {
namespace {

using logging::LogLevel;

// Fields other than the name and the access mode keep their defaults; a test that depends on one,
// such as privacy or refreshOnConfigurationWrite, sets it on the returned copy.
DeviceProperty point(std::string name, PropertyAccessMode access = PropertyAccessMode::qvTunnel) {
  DeviceProperty p;
  p.name = std::move(name);
  p.propertyAccessMode = access;
  return p;
}

DeviceProfilePtr profileOf(std::vector<DeviceProperty> properties) {
  return std::make_shared<DeviceProfile>("PROFILE_TEST", std::move(properties), false, std::vector<BrokeredSlave>{},
                                         DeviceProfileOrigin::assets, DataProfile{"Test", "1.0"});
}

DeviceConfiguration configurationOf(PhysicalChannel channel, PropertyToValueMap values) {
  // The profile lists exactly the properties that have a value. The keys must be copied here,
  // before values is moved into the configuration below.
  std::vector<DeviceProperty> properties = values.keys();
  auto metadata = std::make_shared<DeviceMetadata>("Type", SerialNumber(1, 2, 3, 4, 5, 6, 7, 8), true, DeviceProfileOrigin::assets);
  return DeviceConfiguration(metadata, profileOf(properties), channel, std::move(values));
}

TEST(IpAddressProperty, KnowsExactlyTheFiveAddressDataPoints) {
  using namespace IpAddressPropertyExtension;
  for (auto member : kIpAddressProperties) EXPECT_TRUE(isIpAddressProperty(datapointName(member))) << toString(member);
  EXPECT_EQ(toString(IpAddressProperty::ipGateway), "IpAddressProperty.ipGateway");
  EXPECT_EQ(datapointName(IpAddressProperty::dns2Address), "SetDns2Address");
  // The whole name must match, with its case: the enum member's own name, other spellings, a
  // trailing blank and an empty name are all refused.
  for (const char* other : {"ipGateway", "setipgateway", "SETIPGATEWAY", "SetIpGateway ", "", "ModuleIpAddress"}) {
    EXPECT_FALSE(isIpAddressProperty(other)) << other;
  }
}

TEST(IpAddressProperty, OnlyAFullDottedAddressIsAnAddress) {
  const struct {
    const char* text;
    std::optional<std::array<int, 4>> expected;
  } cases[] = {
      {"192.168.0.10", std::array<int, 4>{192, 168, 0, 10}},
      {"0.0.0.0", std::array<int, 4>{0, 0, 0, 0}},
      {"255.255.255.255", std::array<int, 4>{255, 255, 255, 255}},
      {"256.1.1.1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.", std::nullopt},
      {".1.2.3", std::nullopt},
      {"01.2.3.4", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {"-1.2.3.4", std::nullopt},
      {"a.b.c.d", std::nullopt},
      {"", std::nullopt},
      {"99999999999.1.1.1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseIpv4Address(c.text), c.expected) << c.text;
}

TEST(GetIsDeviceReadOnlyUseCase, AnswersFromTheAccessTypeFirstAndTheInterfaceBitsOnlyWithoutIt) {
  // A null line means that nothing at all may be logged. The value 1.7 must count as read-only
  // too, so the stored double cannot be compared for equality with 1. The value 0x7E has every bit
  // of a byte set except the two in 0x81, and must leave the device writable. On the service plug,
  // even values that mean read-only over NFC have no effect.
  const struct {
    const char* what;
    PhysicalChannel channel;
    std::optional<double> accessType, nfcInterface;
    bool readOnly;
    const char* line;  // the one line logged, if any
  } cases[] = {
      {"access type 0 wins over interface 0x80", PhysicalChannel::nfc, 0, 0x80, false, nullptr},
      {"access type 1", PhysicalChannel::nfc, 1.7, std::nullopt, true, "The device is read-only over NFC."},
      {"interface 0x81", PhysicalChannel::nfc, std::nullopt, 0x81, true, "The device is read-only over NFC."},
      {"interface 0x01", PhysicalChannel::nfc, std::nullopt, 0x01, true, "The device is read-only over NFC."},
      {"interface 0x7E", PhysicalChannel::nfc, std::nullopt, 0x7E, false, nullptr},
      {"neither", PhysicalChannel::nfc, std::nullopt, std::nullopt, false,
       "Neither SelectNfcAccessType nor NFCInterface datapoint found. Read-only over NFC cannot be checked."},
      {"not over NFC", PhysicalChannel::servicePlug, 1, 0x81, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PropertyToValueMap values;
    // An empty optional leaves the data point out of the configuration. That differs from a value
    // of 0, which is an answer and stops the use case from looking at the interface.
    if (c.accessType) values.set(point("SelectNfcAccessType"), NumberPropertyValue{*c.accessType});
    if (c.nfcInterface) values.set(point("NFCInterface"), NumberPropertyValue{*c.nfcInterface});
    const auto configuration = configurationOf(c.channel, values);
    auto log = std::make_shared<test::RecordingLogger>();
    EXPECT_EQ(GetIsDeviceReadOnlyUseCaseImpl(configuration, log).execute(), c.readOnly);
    EXPECT_EQ(log->texts(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
}

// Five data points cover the paths: one public value, two private ones that differ in sendToCloud,
// and two NFC identities. The private one kept off the cloud is named at info level, the other one
// at debug level beside the public value.
TEST(LogDevicePropertyToValueUseCase, PrivateValuesAreNamedButNeverLoggedAndNfcIdentitiesNotAtAll) {
  auto secretOffCloud = point("OwnerName");
  secretOffCloud.privacy = true;
  secretOffCloud.sendToCloud = false;
  auto secretToCloud = point("InstallerPhone");
  secretToCloud.privacy = true;
  PropertyToValueMap values;
  values.set(point("SetPoint"), NumberPropertyValue{42});
  values.set(secretOffCloud, StringPropertyValue{"Jane Roe"});
  values.set(secretToCloud, StringPropertyValue{"+41 79 555 01 01"});
  values.set(point("NfcChipIdentification"), StringPropertyValue{"04A1B2C3"});
  values.set(point("NfcSecurityIdentificationCode"), StringPropertyValue{"77EE"});
  auto log = std::make_shared<test::RecordingLogger>();
  LogDevicePropertyToValueUseCase(log, values).execute();

  // The complete texts are compared, so the format counts as well: the number 42 is written as
  // 42.0, and the private name at debug level is indented by a tab and has no colon or value.
  EXPECT_EQ(log->texts(LogLevel::info), std::vector<std::string>{"Device configuration: {\nOwnerName\n}"});
  EXPECT_EQ(log->texts(LogLevel::debug), std::vector<std::string>{"Device configuration: {\nSetPoint: 42.0\n\tInstallerPhone\n}"});
  // Searches the lines of all levels together, so a value that slipped into some other level would
  // be found too.
  for (const char* hidden : {"Jane", "555", "04A1B2C3", "77EE", "NfcChip", "NfcSecurity"}) {
    EXPECT_EQ(log->all().find(hidden), std::string::npos) << hidden;
  }
}

class ReadAfterWriteTest : public test::SettingsFixture {
protected:
  void SetUp() override { buildLocator([](ioc::ServiceCollection& s) { settings::addSettingsRepository(s); }); }

  // Runs the use case on the given properties and returns the names in the order it gives them.
  // Debug mode is switched together with the option, because the option reads false while debug
  // mode is off.
  std::vector<std::string> readBack(std::vector<DeviceProperty> all, bool always, test::RecordingLogger& log) {
    auto debug = test::debugSettingsOnFile(env::AppKind::dev);
    test::runTask(debug->setDebugMode(always));
    test::runTask(debug->setAlwaysReadAfterWrite(always));
    // The deleter does nothing because the caller owns the logger, usually on its stack. The use
    // case ends with this function, so the pointer does not outlive the logger.
    GetPropertiesToReadAfterWriteUseCase useCase(std::move(all), debug,
                                                 std::shared_ptr<test::RecordingLogger>(&log, [](auto*) {}));
    std::vector<std::string> names;
    for (const auto& p : test::runTask(useCase.execute())) names.push_back(p.name);
    return names;
  }
};

TEST_F(ReadAfterWriteTest, ReadsBackTheMarkedDataPointsOnTheDeviceOrAllOfThemWhenAlwaysAsked) {
  auto marked = point("SetPoint");
  auto unmarked = point("DeviceName");
  unmarked.refreshOnConfigurationWrite = false;
  auto notOnDevice = point("Comment", PropertyAccessMode::notOnDevice);
  auto inMemory = point("Offset", PropertyAccessMode::eeprom);
  // With the option off, the mark and the access mode must both allow a property, which leaves
  // SetPoint and Offset. With it on the mark is ignored and DeviceName joins them, but Comment
  // stays out since there is nothing on the device to read.
  const std::vector<DeviceProperty> all{marked, unmarked, notOnDevice, inMemory};

  test::RecordingLogger off;
  EXPECT_EQ(readBack(all, false, off), (std::vector<std::string>{"SetPoint", "Offset"}));
  EXPECT_EQ(off.texts(LogLevel::info),
            std::vector<std::string>{"Always read after write is disabled. Physical properties marked with "
                                     "refreshOnConfigurationWrite will be read back: 2 properties to read"});

  test::RecordingLogger on;
  EXPECT_EQ(readBack(all, true, on), (std::vector<std::string>{"SetPoint", "DeviceName", "Offset"}));
  EXPECT_EQ(on.texts(LogLevel::info),
            std::vector<std::string>{"Always read after write is enabled. All physical properties are read back "
                                     "from the device: 3 properties to read"});

  test::RecordingLogger none;
  // One property fails for its missing mark, the other for its access mode. An empty result is
  // still logged, with a count of 0.
  EXPECT_TRUE(readBack({unmarked, notOnDevice}, false, none).empty());
  EXPECT_NE(none.all().find(": 0 properties to read"), std::string::npos);
}

// The published set is a selection from the configuration, not a copy of the changes. DeviceName
// is dropped because it did not change, and NotInTheConfiguration is dropped although it is among
// the changes. The serial number, the chip identification and the module version stay without
// having changed.
TEST(GetDeviceConfigurationToPublishUseCase, KeepsTheChangesTheIdentityAndTheModuleVersionsOfTheConfiguration) {
  auto version = point("CommModuleVersion");
  // This key marks the property as a module version; the other properties in this test do not set
  // it.
  version.softwareModuleVersionKey = "COMM";
  PropertyToValueMap values;
  values.set(point("SetPoint"), NumberPropertyValue{5});
  values.set(point("DeviceName"), StringPropertyValue{"A"});
  values.set(point("DeviceQvSerialNumber"), StringPropertyValue{"01234-05678-123-045"});
  values.set(point("NfcChipIdentification"), StringPropertyValue{"04A1"});
  values.set(version, StringPropertyValue{"1.2"});
  const auto configuration = configurationOf(PhysicalChannel::servicePlug, values);
  PropertyToValueMap changes;
  changes.set(point("SetPoint"), NumberPropertyValue{5});
  changes.set(point("NotInTheConfiguration"), NumberPropertyValue{1});

  const auto published = GetDeviceConfigurationToPublishUseCase(configuration, changes).execute();
  std::vector<std::string> names;
  for (const auto& [p, v] : published.propertyToValue()) names.push_back(p.name);
  // The order is that in which the values were set in the configuration.
  EXPECT_EQ(names, (std::vector<std::string>{"SetPoint", "DeviceQvSerialNumber", "NfcChipIdentification", "CommModuleVersion"}));
  // What is published must still belong to the same reading, so correlation id, metadata and
  // creation time are carried over and not made anew.
  EXPECT_EQ(published.correlationId(), configuration.correlationId());
  EXPECT_EQ(published.metadata(), configuration.metadata());
  EXPECT_EQ(published.creationTime(), configuration.creationTime());
}

// A device that brokers sub-devices (a valve's heat meter) keeps each one's serial number in what a
// write publishes, so the cloud still knows its network and the sub-device's upload has a name; one
// not connected (a blank serial number) stays out.
TEST(GetDeviceConfigurationToPublishUseCase, KeepsTheSerialNumbersOfTheBrokeredSubDevices) {
  BrokeredSlave meter;
  meter.kind = BrokeredSlave::Kind::midSensor;
  meter.dataProfile = DataProfile{"Meter", "1.0"};
  meter.serialNumberProperty = point("MeterSerialNumber");
  // A value of the sub-device that did not change, so it is expected to stay out although its
  // serial number is kept.
  meter.deviceProperties = {point("MeterEnergy")};
  PropertyToValueMap values;
  values.set(point("ValvePosition"), NumberPropertyValue{40});
  values.set(point("DeviceQvSerialNumber"), StringPropertyValue{"12233-45679-090-013"});
  values.set(point("MeterSerialNumber"), StringPropertyValue{"12233-45680-090-014"});
  values.set(point("MeterEnergy"), NumberPropertyValue{12});
  values.set(point("SensorSerialNumber"), StringPropertyValue{"00000-00000-000-000"});
  auto metadata = std::make_shared<DeviceMetadata>("Type", SerialNumber(1, 2, 3, 4, 5, 6, 7, 8), true, DeviceProfileOrigin::assets);
  BrokeredSlave sensor;
  sensor.dataProfile = DataProfile{"Sensor", "1.0"};
  sensor.serialNumberProperty = point("SensorSerialNumber");
  // Built by hand because configurationOf makes a profile without sub-devices, and the use case
  // has to learn from the profile which properties hold their serial numbers.
  auto profile = std::make_shared<DeviceProfile>("PROFILE_TEST", values.keys(), false, std::vector<BrokeredSlave>{meter, sensor},
                                                 DeviceProfileOrigin::assets, DataProfile{"Test", "1.0"});
  const DeviceConfiguration configuration(metadata, profile, PhysicalChannel::servicePlug, values);
  PropertyToValueMap changes;
  changes.set(point("ValvePosition"), NumberPropertyValue{40});

  const auto published = GetDeviceConfigurationToPublishUseCase(configuration, changes).execute();
  std::vector<std::string> names;
  for (const auto& [p, v] : published.propertyToValue()) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ValvePosition", "DeviceQvSerialNumber", "MeterSerialNumber"}));
}

}  // namespace
}  // namespace halvex
