/*
 * Pins what the profile files under assets/profiles/device_profiles turn into once loaded. The
 * first three tests read one file each, pass its text to the loader and compare the resulting
 * properties with fixed expectations; the last one reaches the files through the repository and
 * the assets directory instead. The expectations describe the real files, so a change to a profile
 * there needs the matching change here. Both helpers throw instead of returning something empty,
 * which lets the tests use their results without checking them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "domain/profiles/device_profile/device_profile_loader.h"
#include "domain/profiles/device_profile/device_property_extensions.h"
#include "infrastructure/data_provider/device_profile_repository_impl.h"
#include "domain/profiles/profile_exception.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/assets/assets_directory.h"
#include "support/event_loop.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex {
namespace {

// HALVEX_SOURCE_DIR has to be defined by the build as a string literal, because it is joined to
// the path by literal concatenation.
const std::string kProfiles = HALVEX_SOURCE_DIR "/assets/profiles/device_profiles/";

// Reads the whole file into a string and parses that, without a repository or asset loader in
// between. The name goes in without its extension, which is added only for the path, and the
// profile is marked as coming from the assets. A null result becomes an exception carrying the
// name, so the test fails there and not at a null dereference.
DeviceProfile loadDelivered(const std::string& name) {
  std::ifstream in(kProfiles + name + ".xml");
  std::stringstream text;
  text << in.rdbuf();
  auto profile = loadDeviceProfileFromText(name, text.str(), DeviceProfileOrigin::assets);
  if (!profile) throw std::runtime_error(name + " did not load");
  return *profile;
}

// Returns a copy of the property. A missing name throws with that name in the message, which tells
// more than a failed access to an empty result would.
DeviceProperty property(const DeviceProfile& profile, const std::string& name) {
  auto p = profile.getDevicePropertyByName(name);
  if (!p) throw std::runtime_error(name + " missing");
  return *p;
}

// One row of the table below: what a property must look like after loading. An empty poolId means
// that the property must have no pool id, not that the check is skipped. The last two fields are
// the access modes expected for the same property over the two physical channels.
struct Expected {
  const char* name;
  PropertyType type;
  PropertyAccessMode place;
  int64_t bytes;
  bool isSigned;
  std::optional<int64_t> poolId;
  AccessMode servicePlug;
  AccessMode nfc;
};

TEST(DeliveredProfiles, BusActuatorDescribesEveryKindOfDataPoint) {
  const auto profile = loadDelivered("PROFILE_DDV_01_000001");
  using T = PropertyType;
  using P = PropertyAccessMode;
  using A = AccessMode;
  const Expected cases[] = {
      {"DeviceQvAddress", T::integer, P::qvTunnel, 1, false, {}, A::availableReadWrite, A::notAvailable},
      {"DeviceQvSerialNumber", T::serial, P::qvTunnel, 7, false, {}, A::availableReadOnly, A::notAvailable},
      {"FirmwareVersion", T::string, P::qvTunnel, 5, false, {}, A::availableReadOnly, A::notAvailable},
      {"DeviceType", T::string, P::qvTunnel, 22, false, {}, A::availableReadOnly, A::notAvailable},
      {"SetPoint", T::integer, P::qvTunnel, 2, false, 50010, A::availableReadWrite, A::notAvailable},
      {"ActualPosition", T::integer, P::qvTunnel, 2, true, 50011, A::availableReadOnly, A::notAvailable},
      {"RunningTimeHours", T::integer, P::qvTunnel, 4, false, 50012, A::availableReadOnly, A::notAvailable},
      {"InternalTemperature", T::integer, P::qvTunnel, 1, true, {}, A::availableReadOnly, A::notAvailable},
      {"AirflowMax", T::real, P::qvTunnel, 4, false, 50013, A::availableReadWrite, A::notAvailable},
      {"DeviceName", T::string, P::qvTunnel, 16, false, 50014, A::availableReadWrite, A::notAvailable},
      {"InstallationLocation", T::string, P::qvTunnel, 32, false, 50015, A::availableReadWrite, A::notAvailable},
      {"ModuleIpAddress", T::string, P::qvTunnel, 4, false, {}, A::availableReadWrite, A::notAvailable},
      {"ModuleMacAddress", T::string, P::qvTunnel, 6, false, {}, A::availableReadOnly, A::notAvailable},
      {"HardwareKey", T::string, P::qvTunnel, 8, false, {}, A::availableReadOnly, A::notAvailable},
      {"ControlMode", T::integer, P::both, 1, false, {}, A::availableReadWrite, A::availableReadWrite},
      {"ProductionDate", T::integer, P::eeprom, 4, false, {}, A::notAvailable, A::notAvailable},
      {"CalibrationOffset", T::integer, P::eeprom, 2, true, {}, A::notAvailable, A::notAvailable},
      {"NfcMobileAppWriteSequenceNumber", T::integer, P::eeprom, 2, false, {}, A::notAvailable, A::notAvailable},
      {"InstallationNote", T::string, P::notOnDevice, 256, false, {}, A::notAvailable, A::notAvailable},
      {"DisplayFactor", T::real, P::notOnDevice, 8, false, {}, A::notAvailable, A::notAvailable},
      {"AlarmLevel", T::integer, P::notOnDevice, 1, true, {}, A::notAvailable, A::notAvailable},
  };
  // The property name follows every check as its message, since a failure inside the loop would
  // otherwise not tell which row it belongs to.
  for (const auto& c : cases) {
    const auto p = property(profile, c.name);
    EXPECT_EQ(p.type, c.type) << c.name;
    EXPECT_EQ(p.propertyAccessMode, c.place) << c.name;
    EXPECT_EQ(p.numberOfBytes, c.bytes) << c.name;
    EXPECT_EQ(p.isSigned, c.isSigned) << c.name;
    EXPECT_EQ(p.poolId, c.poolId) << c.name;
    EXPECT_EQ(p.getQvBusAccessMode(PhysicalChannel::servicePlug), c.servicePlug) << c.name;
    EXPECT_EQ(p.getQvBusAccessMode(PhysicalChannel::nfc), c.nfc) << c.name;
  }
  // The table has 21 rows, so 23 names are expected; a property added to the profile has to be
  // added here too. Fifteen of the rows are open over the service plug, and TorqueLevel and
  // OverrideActive bring that count to the 17 checked further down.
  EXPECT_EQ(profile.propertyNames().size(), std::size(cases) + 2);  // + TorqueLevel, OverrideActive
  EXPECT_FALSE(profile.getDevicePropertyByName("FactoryCalibration")) << "no program aspect: skipped";

  const auto address = profile.qvAddressProperty();
  EXPECT_EQ(address.readOperation->opCode, usb::QvOpCode::getQvAddress);
  EXPECT_EQ(address.writeOperation->opCode, usb::QvOpCode::setQvAddress);
  EXPECT_EQ(profile.qvAddressPossibleValues().size(), 17u);
  EXPECT_FALSE(address.sendToCloud);

  const auto setPoint = property(profile, "SetPoint");
  EXPECT_EQ(setPoint.scaling, 0.01);
  EXPECT_EQ(setPoint.decimalPlaces, 2);
  // The raw value is multiplied by the scaling: 2150 * 0.01 = 21.5.
  EXPECT_EQ(DevicePropertyCloudExtension::transformToCloudValue(setPoint, NumberPropertyValue{2150}), CloudValue{21.5});
  EXPECT_EQ(setPoint.devicePropertyId.qualifiedId, "Main.SetPoint");

  const auto deviceType = property(profile, "DeviceType");
  EXPECT_EQ(deviceType.readOperation->address, 0xFA68);
  const auto firmware = property(profile, "FirmwareVersion");
  EXPECT_EQ(firmware.readOperation->parameterTemplate, std::vector<uint8_t>{2});
  EXPECT_EQ(firmware.stringPropertyEncoderDecoder->name(), "FirmwareVersionEncoderDecoder");
  EXPECT_EQ(firmware.softwareModuleVersionKey, "mainFirmware");
  EXPECT_EQ(property(profile, "ModuleIpAddress").stringPropertyEncoderDecoder->name(), "Ipv4EncoderDecoder");
  EXPECT_EQ(property(profile, "InstallationLocation").stringPropertyEncoderDecoder->name(), "Utf8EncoderDecoder");
  // The escapes are the UTF-8 bytes of an en dash and of a small u with umlaut. The literal is
  // split before the d because d is a hex digit too: joined, the compiler would read it as part of
  // the \xBC escape.
  EXPECT_EQ(property(profile, "InstallationLocation").defaultValue,
            DevicePropertyValue(StringPropertyValue{"Raum 2.07 \xE2\x80\x93 S\xC3\xBC" "d"}));
  EXPECT_EQ(property(profile, "HardwareKey").readOperation->stringEncoding, "hex");
  EXPECT_TRUE(property(profile, "HardwareKey").privacy);
  EXPECT_EQ(property(profile, "AirflowMax").defaultValue, DevicePropertyValue(NumberPropertyValue{1250.5}));
  EXPECT_EQ(property(profile, "InstallationNote").defaultValue, DevicePropertyValue(StringPropertyValue{""}));
  EXPECT_EQ(property(profile, "TorqueLevel").possibleValues, (std::vector<int64_t>{0, 1, 2, 3}));
  EXPECT_FALSE(property(profile, "OverrideActive").refreshOnConfigurationWrite);
  EXPECT_EQ(property(profile, "CalibrationOffset").dataBlockIndex, 1);
  EXPECT_EQ(property(profile, "CalibrationOffset").eepromOffset, 64);

  // Every bus data point can be read over the service plug and every value it holds is codable.
  EXPECT_EQ(profile.getQvProperties(PhysicalChannel::servicePlug).size(), 17u);
  // A signed value goes out in two's complement with the high byte first: -2 in two bytes is
  // 0xFFFE, hence FF, FE.
  EXPECT_EQ(DevicePropertySerializeExtension::serialize(property(profile, "ActualPosition"), NumberPropertyValue{-2}),
            (std::vector<uint8_t>{0xFF, 0xFE}));
}

// Without supply the device lives in its tag's image; powered, its bus answers through the tunnel.
TEST(DeliveredProfiles, NfcVavControllerLivesInTheImageAndAnswersThroughTheTunnelWhenPowered) {
  const auto profile = loadDelivered("PROFILE_DDV_02_000105");
  EXPECT_FALSE(profile.useLegacyDataProfile1Identifier());
  // A profile without a usable bus address answers with an exception, not with an empty property,
  // so callers have to expect it.
  EXPECT_THROW(profile.qvAddressProperty(), InvalidProfileException);
  // Sorts each physical property into one of three kinds: tunnel only, if writing it closes the
  // session; both, if it can also be reached over the tunnel; eeprom for the rest. Properties that
  // are not on the device have no place to check and are skipped.
  for (const auto& p : profile.properties()) {
    if (!p.isPhysical()) continue;
    EXPECT_FALSE(p.availableOverPhysicalChannel(PhysicalChannel::servicePlug)) << p.name;
    if (p.closeNfcConnectionOnWrite) {
      // Silencing the chip is a command to the device that ends the session, so it goes over the tunnel.
      EXPECT_EQ(p.propertyAccessMode, PropertyAccessMode::qvTunnel) << p.name;
      EXPECT_EQ(p.getQvBusAccessMode(PhysicalChannel::nfc), AccessMode::availableReadWrite) << p.name;
      // The checks below demand an offset in the image, which is not asked of a property that
      // lives only behind the tunnel.
      continue;
    }
    EXPECT_TRUE(p.eepromOffset) << p.name << ": read from the image, not powered";
    // Whether the property can be reached over NFC decides which place is right. Tunnel only is
    // ruled out for these, since they have to be readable while the device has no supply.
    const bool overTunnel = p.availableOverPhysicalChannel(PhysicalChannel::nfc);
    EXPECT_EQ(p.propertyAccessMode, overTunnel ? PropertyAccessMode::both : PropertyAccessMode::eeprom) << p.name;
  }
  // A powered device tells who it is over the tunnel; its chip's own data stay on the tag.
  for (const char* name : {"DeviceQvSerialNumber", "DeviceType", "VolumeFlowMax", "NfcDevicePoweredState"})
    EXPECT_TRUE(property(profile, name).availableOverPhysicalChannel(PhysicalChannel::nfc)) << name;
  // Being closed to the tunnel, these must have the place eeprom by the loop above, as far as they
  // are physical.
  for (const char* name : {"NfcChipIdentification", "NfcSecurityIdentificationCode", "NfcMobileAppWriteSequenceNumber"})
    EXPECT_FALSE(property(profile, name).availableOverPhysicalChannel(PhysicalChannel::nfc)) << name;
  // Whatever was written after it would find the session already closed, so a new property has to
  // be placed before this one in the profile.
  EXPECT_EQ(profile.propertyNames().back(), "NfcSilence") << "the session-ending write comes last";
  EXPECT_FALSE(property(profile, "NfcChipIdentification").sendToCloud);
  EXPECT_FALSE(property(profile, "NfcSecurityIdentificationCode").sendToCloud);
  EXPECT_EQ(property(profile, "NfcSilence").nfcChipSilenceTriggerValue, 165);
  EXPECT_TRUE(property(profile, "NfcSilence").closeNfcConnectionOnWrite);
  EXPECT_EQ(property(profile, "DeviceQvSerialNumber").type, PropertyType::serial);
  // The qualified id is not derived from the property name: VolumeFlowMax carries VMax here, while
  // SetPoint in the first profile carries Main.SetPoint.
  EXPECT_EQ(property(profile, "VolumeFlowMax").devicePropertyId.qualifiedId, "VMax");
  EXPECT_EQ(profile.dataProfile().toString(), "NfcVavController/2.0");
}

// A brokered sub device is described inside the profile of the device that speaks for it. Its
// serial number and data points are properties of that same profile, picked out by name, which is
// why the last two checks find the meter's values through the profile itself.
TEST(DeliveredProfiles, BrokeredSubDevicesFindTheirDataPoints) {
  const auto profile = loadDelivered("PROFILE_DDV_03_000210");
  // The count is asserted, not just expected, because the entries are accessed by index right
  // after it.
  ASSERT_EQ(profile.brokeredSlaves().size(), 2u);
  const auto& meter = profile.brokeredSlaves()[0];
  EXPECT_TRUE(meter.isMidSensor());
  EXPECT_EQ(meter.dataProfile, (DataProfile{"MidHeatMeter", "1.0"}));
  EXPECT_EQ(meter.serialNumberProperty.name, "MeterSerialNumber");
  EXPECT_EQ(meter.serialNumberProperty.type, PropertyType::serial);
  // Stops the test before index 2 is read from a shorter list.
  ASSERT_EQ(meter.deviceProperties.size(), 3u);
  EXPECT_EQ(meter.deviceProperties[2].name, "MeterSupplyTemperature");
  const auto& sensor = profile.brokeredSlaves()[1];
  EXPECT_FALSE(sensor.isMidSensor());
  EXPECT_EQ(sensor.deviceProperties.at(0).name, "SensorHumidity");
  EXPECT_EQ(property(profile, "MeterVolumeFlow").isSigned, true);
  EXPECT_EQ(property(profile, "MeterHeatEnergy").devicePropertyId.qualifiedId, "Meter.MeterEnergy");
}

TEST(DeliveredProfiles, RepositoryFindsThemInTheAssets) {
  // The override holds for the whole process, not just for this repository, so it is taken back at
  // the end to keep later tests from seeing this directory.
  setAssetsDirectoryOverride(std::filesystem::path(HALVEX_SOURCE_DIR) / "assets");
  auto models = std::make_shared<PartialModelRepositoryImpl>(
      std::make_shared<files::RootBundleAssetLoader>(), std::make_shared<files::FileAssetLoader>(),
      []() -> QCoro::Task<std::filesystem::path> { co_return std::filesystem::temp_directory_path(); });
  // With the setting for external profiles off, load has to take the delivered files; the
  // temporary directory given above only fills the place of an external folder.
  DeviceProfileRepositoryImpl repository([]() -> QCoro::Task<bool> { co_return false; }, models);
  // The comparison covers order as well as content: names come without extension and in ascending
  // order. A newly delivered profile has to be entered at its sorted place.
  EXPECT_EQ(test::runTask(repository.getInternalProfileNames()),
            (std::vector<std::string>{"PROFILE_DDV_01_000001", "PROFILE_DDV_01_000002", "PROFILE_DDV_02_000105",
                                      "PROFILE_DDV_03_000210", "PROFILE_DDV_04_0A01FF", "PROFILE_DDV_05_001234"}));
  // Every listed name has to load as well, which covers the profiles that have no test of their
  // own.
  for (const auto& name : test::runTask(repository.getInternalProfileNames())) {
    auto profile = test::runTask(repository.load(name));
    ASSERT_TRUE(profile) << name;
    EXPECT_EQ(profile->deviceProfileOrigin(), DeviceProfileOrigin::assets);
  }
  setAssetsDirectoryOverride(std::nullopt);
}

}  // namespace
}  // namespace halvex
