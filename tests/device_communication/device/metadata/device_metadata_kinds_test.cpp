/*
 * Checks how the facts that describe a device are gathered and classified. The first part covers
 * the proof of physical presence, which needs two usable NFC identities, and the small lookup
 * types for chips, protocol versions and metadata. The second part runs DeviceMetadataReader
 * against a scripted device that records which data points were asked for and answers from a fixed
 * map. The reader combines those answers with the device's own version and its profile's origin,
 * and fails if the serial number or an expected type is missing.
 */
#include <gtest/gtest.h>

#include "device_communication/device/device_metadata_kinds.h"
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "device_communication/device/halvex_device.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using test::runTask;

TEST(PhysicalPresenceProofTest, MissingZeroOrFOnlyIdentitiesGiveNoProof) {
  using O = std::optional<std::string>;
  // A row with a reason expects no proof and exactly that text as the one debug line; a row
  // without one expects a proof and a silent log.
  struct Case {
    O chip, code;
    std::optional<std::string> reason;  // none: a proof
  };
  const std::string p = "Missing physical presence proof. ";
  // When both identities are unusable, one reason is logged: 000000 with FFFF reports the zeroes
  // of the chip and not the Fs of the code. The length does not matter, as 00 is refused like
  // 000000. The F check is case-sensitive, so ffff still gives a proof.
  const std::vector<Case> cases = {
      {std::nullopt, "1234", p + "NfcChipIdentification datapoint is missing."},
      {"ABCD", std::nullopt, p + "NfcSecurityIdentificationCode datapoint is missing."},
      {"000000", "FFFF", p + "NfcChipIdentification datapoint contains only zeroes."},
      {"ABCD", "00", p + "NfcSecurityIdentificationCode datapoint contains only zeroes."},
      {"FFFF", "1234", p + "NfcChipIdentification datapoint contains only Fs."},
      {"ABCD", "FFFF", p + "NfcSecurityIdentificationCode datapoint contains only Fs."},
      {"ABCD", "ffff", std::nullopt},
      {"", "1234", std::nullopt},
  };
  for (const auto& c : cases) {
    test::RecordingLogger logger;
    auto proof = physicalPresenceProofFrom(c.chip, c.code, logger);
    if (c.reason) {
      EXPECT_FALSE(proof) << *c.reason;
      EXPECT_EQ(logger.texts(logging::LogLevel::debug), std::vector<std::string>{*c.reason});
    } else {
      // The proof carries both texts exactly as they were read.
      EXPECT_EQ(proof, (PhysicalPresenceProof{*c.chip, *c.code}));
      EXPECT_TRUE(logger.lines().empty());
    }
  }
}

TEST(DeviceMetadataKindsTest, SmallRecordsOfTheLinks) {
  EXPECT_EQ(DeviceChipTypeFactory::withName("NXP"), DeviceChipType::nxp);
  // The lookup is case-sensitive, and an unknown name gives an empty optional instead of a
  // default.
  EXPECT_EQ(DeviceChipTypeFactory::withName("nxp"), std::nullopt);
  EXPECT_EQ(chipNameOf(DeviceChipType::panasonic), "PANASONIC");

  // Comparing addresses shows that the lookup returns the shared static instances and not copies,
  // so callers may tell versions apart by identity. A byte without a version of its own, such as
  // 9, maps to unsupported.
  EXPECT_EQ(&NfcProtocolQueryResult::getVersionFromByte(0), &NfcProtocolQueryResult::unpowered);
  EXPECT_EQ(&NfcProtocolQueryResult::getVersionFromByte(3), &NfcProtocolQueryResult::version3);
  EXPECT_EQ(&NfcProtocolQueryResult::getVersionFromByte(9), &NfcProtocolQueryResult::unsupported);
  EXPECT_EQ(NfcProtocolQueryResult::version3.offset(), 48);
  EXPECT_EQ(NfcProtocolQueryResult::version2.datapoolId(), 50006);
  EXPECT_EQ(NfcProtocolQueryResult::version2.toString(), "NfcProtocolQueryResult.version2");

  NoDeviceMetadata none;
  EXPECT_EQ(none.serialNumber(), SerialNumber::unknown());
  EXPECT_TRUE(none.isPowered());
  EXPECT_EQ(none, NoDeviceMetadata());
  SimulatedDeviceMetadata a("X/Y\\Z", SerialNumber::unknown(), true, DeviceProfileOrigin::assets);
  // Slashes and backslashes would act as path separators in a file name, so both are removed:
  // X/Y\Z becomes XYZ.
  EXPECT_EQ(a.deviceTypeForFileName(), "XYZ");
  EXPECT_FALSE(a == SimulatedDeviceMetadata("X/Y\\Z", SerialNumber::unknown(), false, DeviceProfileOrigin::assets));
}

// A device whose reads are recorded, answering from a fixed set of values.
class ScriptedDevice final : public HalvexDevice {
public:
  // The profile's origin is externalStorage and the metadata's is assets. They differ on purpose,
  // so that a test can tell which of the two the reader passes on.
  ScriptedDevice(std::vector<DeviceProperty> properties, PropertyToValueMap values)
      : profile_(std::make_shared<const DeviceProfile>("PROFILE_META", properties, false, std::vector<BrokeredSlave>{},
                                                       DeviceProfileOrigin::externalStorage, DataProfile{})),
        values_(std::move(values)),
        metadata_(std::make_shared<DeviceMetadata>("", SerialNumber::unknown(), false, DeviceProfileOrigin::assets,
                                                   DeviceVersion(7, 2))) {}
  DeviceProfilePtr deviceProfile() const override { return profile_; }
  const UiProfile& uiProfile() const override { return ui_; }
  DeviceMetadataPtr metadata() const override { return metadata_; }
  PhysicalChannel physicalChannel() const override { return PhysicalChannel::nfc; }
  // Records the requested names as one entry per call, so a test can check both their order and
  // the number of reads. A property without a scripted value is left out of the answer and does
  // not cause a failure.
  QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty> properties) override {
    std::vector<std::string> names;
    PropertyToValueMap answered;
    for (const auto& p : properties) {
      names.push_back(p.name);
      if (auto v = values_.get(p)) answered.set(p, *v);
    }
    reads.push_back(names);
    DeviceConfiguration configuration(metadata_, profile_, PhysicalChannel::nfc, answered);
    co_return configuration;
  }
  // Reading metadata needs no writes, so this accepts any values and reports none as written.
  QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap) override {
    PropertyToValueMap none;
    co_return none;
  }
  std::vector<std::vector<std::string>> reads;

private:
  DeviceProfilePtr profile_;
  PropertyToValueMap values_;
  DeviceMetadataPtr metadata_;
  UiProfile ui_;
};

// Leaves everything but name and type at its default; the scripted device looks at nothing else.
DeviceProperty named(std::string name, PropertyType type = PropertyType::string) { return {.name = std::move(name), .type = type}; }

TEST(DeviceMetadataReaderTest, ReadsTheFirstTypePointSerialFirmwareAndNfcIdentity) {
  const auto serial = SerialNumber::fromString("01234-05678-123-045");
  // DeviceType comes first in the profile, yet the reader is expected to pick HalvexString, so its
  // own preference decides and not the order of the profile.
  const std::vector<DeviceProperty> properties = {
      named("DeviceType"), named("HalvexString"), named("DeviceQvSerialNumber", PropertyType::serial), named("SWMain"),
      named("NfcChipIdentification"), named("NfcSecurityIdentificationCode")};
  // The serial number's key has the string type while the profile's property has the serial type.
  // The lookup must match all the same, or the serial number would count as missing.
  // NfcSecurityIdentificationCode has no value here.
  auto device = std::make_shared<ScriptedDevice>(
      properties, PropertyToValueMap{{named("HalvexString"), StringPropertyValue{"VAV Compact"}},
                                     {named("DeviceQvSerialNumber"), SerialNumberPropertyValue{serial}},
                                     {named("SWMain"), StringPropertyValue{"1 V02.03-0004"}},
                                     {named("NfcChipIdentification"), StringPropertyValue{"CAFE"}}});
  auto metadata = runTask(DeviceMetadataReader::read(device));
  // The single inner list shows that all the data points are fetched in one read.
  EXPECT_EQ(device->reads, (std::vector<std::vector<std::string>>{
                               {"HalvexString", "DeviceQvSerialNumber", "SWMain", "NfcSecurityIdentificationCode", "NfcChipIdentification"}}));
  EXPECT_EQ(metadata->deviceType(), "VAV Compact");
  EXPECT_EQ(metadata->serialNumber(), serial);
  EXPECT_EQ(metadata->firmwareVersion(), FirmwareVersion::fromString("1 V02.03-0004"));
  EXPECT_EQ(metadata->nfcChipIdentification(), "CAFE");
  // A missing optional identity becomes an empty field and does not fail the whole read.
  EXPECT_EQ(metadata->nfcSecurityIdentificationCode(), std::nullopt);
  // The version comes from the metadata the device already had, while the origin checked next
  // comes from its profile.
  EXPECT_EQ(metadata->deviceVersion(), DeviceVersion(7, 2));
  EXPECT_EQ(metadata->deviceProfileOrigin(), DeviceProfileOrigin::externalStorage);
}

TEST(DeviceMetadataReaderTest, TypeFallbackAndFailures) {
  const auto serialPoint = named("DeviceQvSerialNumber", PropertyType::serial);
  // The profile has no data point for the type at all, and only then does the fixed fallback type
  // apply.
  auto untyped = std::make_shared<ScriptedDevice>(
      std::vector<DeviceProperty>{serialPoint},
      PropertyToValueMap{{serialPoint, SerialNumberPropertyValue{SerialNumber::fromString("01234-05678-123-045")}}});
  EXPECT_EQ(runTask(DeviceMetadataReader::read(untyped))->deviceType(), "KTR-Actuator");

  struct Case {
    std::string what;
    std::shared_ptr<ScriptedDevice> device;
  };
  // The second row does have a type data point, but no value for it; that is a failure and not a
  // case for the fallback. The third has the serial number as text, which is refused even though a
  // value is present.
  const std::vector<Case> cases = {
      {"no serial data point", std::make_shared<ScriptedDevice>(std::vector<DeviceProperty>{named("DeviceType")}, PropertyToValueMap{})},
      {"no type value", std::make_shared<ScriptedDevice>(std::vector<DeviceProperty>{named("DeviceType"), serialPoint},
                                                         PropertyToValueMap{{serialPoint, SerialNumberPropertyValue{SerialNumber::unknown()}}})},
      {"serial as text", std::make_shared<ScriptedDevice>(std::vector<DeviceProperty>{serialPoint},
                                                          PropertyToValueMap{{serialPoint, StringPropertyValue{"01234"}}})},
  };
  for (const auto& c : cases) {
    try {
      runTask(DeviceMetadataReader::read(c.device));
      ADD_FAILURE() << c.what;
    } catch (const GeneralDeviceCommunicationException& e) {
      // These failures carry no message, so callers can rely only on the exception type.
      EXPECT_FALSE(e.message().has_value()) << c.what;
    }
  }
}

}  // namespace
}  // namespace halvex
