/*
 * Checks how a device configuration becomes the requests that go to the cloud, and which values
 * may leave the device at all. DeviceSetup is filled in by a test, configurationOf turns it into a
 * DeviceConfiguration, and DeviceDataRequestFactory makes the main, brokered and network requests
 * from that, answering a variant of requests or exceptions. The remaining tests cover the parts
 * used along the way: DeviceInfoDto and its JSON, serial numbers of sub-devices, the choice of
 * uploadable values and the shortened list text for logs. Reading the wrong side of a variant with
 * std::get throws, so such a line also checks which side was answered.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "application/device_data/device_data_request.h"
#include "domain/workflows/device_configuration.h"
#include "support/recording_logger.h"

namespace halvex::device_data {
namespace {

// The flags decide what happens at upload time: without sendToCloud a value is held back
// altogether, with privacy it goes up only when the device has an owner. The property type follows
// the upload type, text giving a string and anything else an integer.
DeviceProperty cloudProperty(const std::string& name, BaseType upload, bool sendToCloud = true, bool privacy = false) {
  DeviceProperty p{.name = name};
  p.type = upload == BaseType::text ? PropertyType::string : PropertyType::integer;
  p.cloudUploadType = upload;
  p.devicePropertyId = {name, "sub." + name};
  p.sendToCloud = sendToCloud;
  p.privacy = privacy;
  return p;
}

DeviceProperty serialProperty(const std::string& name) {
  DeviceProperty p{.name = name};
  p.type = PropertyType::serial;
  return p;
}

// The defaults give a device with a valid physical proof and no sub-devices, so a test sets only
// what it is about.
struct DeviceSetup {
  std::vector<BrokeredSlave> slaves;
  PropertyToValueMap values;
  std::optional<std::string> nfcId = "04A1B2C3D4E5F6";
  std::optional<std::string> sic = "SIC123";
};

// The profile gets the slaves but no properties of its own, so the main request can take its
// properties only from the values.
DeviceConfiguration configurationOf(const DeviceSetup& s) {
  auto profile = std::make_shared<DeviceProfile>("P", std::vector<DeviceProperty>{}, false, s.slaves,
                                                 DeviceProfileOrigin::assets, DataProfile{"main", "2"});
  auto metadata = std::make_shared<DeviceMetadata>("Type/X", SerialNumber::fromString("12345-67890-123-456"), true,
                                                   DeviceProfileOrigin::assets, std::nullopt, std::nullopt, s.nfcId,
                                                   s.sic);
  return DeviceConfiguration(metadata, profile, PhysicalChannel::nfc, s.values);
}

BrokeredSlave slave(const std::string& serialName, std::vector<DeviceProperty> properties) {
  BrokeredSlave b;
  b.dataProfile = {"slave", "1"};
  b.serialNumberProperty = serialProperty(serialName);
  b.deviceProperties = std::move(properties);
  return b;
}

TEST(DeviceInfoDto, BuildsTheSicFromTheLastEightNfcCharactersAndBoundsItsLength) {
  struct Case {
    std::string nfcId, sic;
    bool accepted;
  };
  // Cases around both limits: 8 characters are used whole, while of the 14 in 04A1B2C3D4E5F6 the
  // last eight remain and give C3D4E5F6AB. For the length, 3 plus 24 makes 27 characters and is
  // accepted; 3 plus 25 makes 28 and is refused.
  const std::vector<Case> cases{{"12345678", "AB", true},
                                {"04A1B2C3D4E5F6", "AB", true},
                                {"ABC", std::string(24, 'S'), true},
                                {"ABC", std::string(25, 'S'), false}};
  for (const auto& c : cases) {
    DeviceInfo info{c.nfcId, c.sic, "1", CorrelationId("c"), {}, {}, DataProfile{"d", "1"}};
    if (!c.accepted) {
      EXPECT_THROW(DeviceInfoDto::fromDeviceInfo(info), std::invalid_argument) << c.sic;
      continue;
    }
    const auto dto = DeviceInfoDto::fromDeviceInfo(info);
    // Splits the result by the length of the given sic: what stands before it must be the
    // shortened NFC id, and the next check takes the rest. Together they leave no room for a
    // separator.
    EXPECT_EQ(dto.sic.substr(0, dto.sic.size() - c.sic.size()), c.nfcId.size() > 8 ? c.nfcId.substr(c.nfcId.size() - 8) : c.nfcId);
    EXPECT_EQ(dto.sic.substr(dto.sic.size() - c.sic.size()), c.sic);
    EXPECT_EQ(dto.dataProfile, "d/1");
  }
}

TEST(DeviceInfoDto, RoundTripsThroughJsonAndIsIdentifiedByNfcSicAndSerialOnly) {
  // The 120456 microseconds are there to be lost: a format with whole seconds or milliseconds
  // would not give the same time back.
  const auto time = std::chrono::system_clock::from_time_t(1709301909) + std::chrono::microseconds(120456);
  DeviceInfoDto dto{"nfc", "nfcSIC", "12345", "CORVAN:x", time, {{"fw", "1.2"}}, std::nullopt};
  const auto back = DeviceInfoDto::fromJson(dto.toJson());
  EXPECT_EQ(back.connectionTime, time);
  EXPECT_EQ(back.softwareModuleVersions, dto.softwareModuleVersions);
  EXPECT_EQ(back.correlationId, "CORVAN:x");
  EXPECT_FALSE(back.dataProfile);
  // Date 10, the T 1, time 8, the point 1 and six decimals make 26, so there is no zone suffix.
  EXPECT_EQ(dto.toJson()["connectionTime"].get<std::string>().size(), 26u);  // with microseconds

  DeviceInfoDto other = dto;
  other.correlationId = "other";
  other.connectionTime = {};
  EXPECT_EQ(other, dto);
  EXPECT_EQ(DeviceInfoDtoHash{}(other), DeviceInfoDtoHash{}(dto));
  // A set finds duplicates by hash first and then by equality, so the two must ignore the same
  // fields. If the hash took in the correlation id, other could be kept as a second entry.
  std::unordered_set<DeviceInfoDto, DeviceInfoDtoHash> set{dto, other};
  EXPECT_EQ(set.size(), 1u);

  // Removes one key at a time from a fresh copy, so the other five cannot hide a missing check.
  // dataProfile is not in the list because it is optional, as the round trip without it shows.
  for (const char* key : {"nfcId", "sic", "serialNumber", "correlationId", "connectionTime", "softwareModuleVersions"}) {
    auto json = dto.toJson();
    json.erase(key);
    EXPECT_ANY_THROW(DeviceInfoDto::fromJson(json)) << key;
  }
  // The log text must not give away the sic, which is part of the proof of physical presence.
  EXPECT_EQ(dto.toLogText().find("nfcSIC"), std::string::npos);
}

TEST(DeviceInfoDto, ReadsIsoTimesInLocalTimeAndUtc) {
  // The fraction counts as decimals of a second, so .500 is 500 milliseconds, and the Z makes the
  // result independent of the machine's time zone.
  EXPECT_EQ(parseIsoDateTime("1970-01-01T00:00:01.500Z"), std::chrono::system_clock::from_time_t(1) + std::chrono::milliseconds(500));
  // A date alone, a point without digits, a stray last character and an empty text are refused
  // rather than read in part.
  for (const char* bad : {"2024-03-01", "2024-03-01T14:05:09.", "2024-03-01T14:05:09x", ""})
    EXPECT_THROW(parseIsoDateTime(bad), std::invalid_argument) << bad;
  // Rounds down, not towards zero: one microsecond before the epoch is millisecond -1, where a
  // plain duration_cast would give 0.
  EXPECT_EQ(millisecondsSinceEpoch(std::chrono::system_clock::time_point(std::chrono::microseconds(-1))), -1);
}

TEST(DeviceDataRequestFactory, NeedsAPhysicalPresenceProof) {
  // Either half of the proof may be absent or hold only zeros or only Fs, in upper or lower case;
  // one bad half is enough to refuse.
  for (auto [nfc, sic] : std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
           {std::nullopt, "S"}, {"N", std::nullopt}, {"0000", "S"}, {"N", "FFFF"}, {"ffff", "S"}}) {
    DeviceSetup s;
    s.nfcId = nfc;
    s.sic = sic;
    s.slaves = {slave("S1", {})};
    // The sub-device has a good serial number, so the refusals below can come only from the main
    // device's proof.
    s.values.set(serialProperty("S1"), StringPropertyValue{"SUB-1"});
    const auto config = configurationOf(s);
    DeviceDataRequestFactory factory;
    EXPECT_EQ(std::get<DeviceDataException>(factory.createMainDeviceSamplesRequest(config)).what(),
              std::string("Failed to extract main device info due to empty serial number or physical proof"));
    // Sub-devices are refused one by one, hence a list with one exception for the one slave here.
    EXPECT_EQ(std::get<std::vector<DeviceDataException>>(factory.createBrokeredSlaveSamplesRequests(config)).size(), 1u);
    EXPECT_TRUE(std::holds_alternative<DeviceDataException>(factory.createNetworkOfDevicesRequest(config)));
  }
}

TEST(DeviceDataRequestFactory, BuildsMainSlaveAndNetworkRequestsFromAConfiguration) {
  const auto temperature = cloudProperty("temp", BaseType::int_);
  const auto owner = cloudProperty("owner", BaseType::text, true, true);
  const auto nfc = cloudProperty("nfcChip", BaseType::text, false);
  // Has an upload type but no cloud id, so it must drop out of the request although it has a
  // value.
  const auto noCloudId = [] {
    DeviceProperty p{.name = "local"};
    p.cloudUploadType = BaseType::int_;
    return p;
  }();
  DeviceSetup s;
  // S2 is given no serial number below, which makes it a sub-device that is not there.
  s.slaves = {slave("S1", {cloudProperty("flow", BaseType::int_)}), slave("S2", {cloudProperty("x", BaseType::int_)})};
  s.values.set(temperature, NumberPropertyValue{21});
  s.values.set(owner, StringPropertyValue{"Ann"});
  s.values.set(nfc, StringPropertyValue{"chip"});
  s.values.set(noCloudId, NumberPropertyValue{1});
  s.values.set(serialProperty("S1"), StringPropertyValue{"SUB-1"});
  s.values.set(cloudProperty("flow", BaseType::int_), NumberPropertyValue{7});
  const auto config = configurationOf(s);
  DeviceDataRequestFactory factory;

  const auto main = std::get<DeviceDataRequest>(factory.createMainDeviceSamplesRequest(config));
  ASSERT_EQ(main.request.samples.size(), 1u);
  // The request keeps its values in properties and leaves the sample's data empty. toUploadJson
  // fills the data in later, because only then is it known whether there is an owner.
  EXPECT_TRUE(main.request.samples[0].data.empty());
  EXPECT_EQ(main.deviceSamplesPayload(), "({})");
  EXPECT_EQ(main.request.dataProfile, "main/2");
  std::vector<std::string> ids;
  for (const auto& p : main.request.properties) ids.push_back(p.cloudId);
  // The order is that in which the values were set. local is missing for want of a cloud id, while
  // sub.nfcChip is still listed: sendToCloud is applied on upload, not here. The main request also
  // takes in flow, a sub-device's property.
  EXPECT_EQ(ids, (std::vector<std::string>{"sub.temp", "sub.owner", "sub.nfcChip", "sub.flow"}));
  // The last group was given as 456 and reads 200, which is 456 modulo 256; the network texts
  // below show the same number.
  EXPECT_EQ(main.deviceInfo.serialNumber, "12345-67890-123-200");

  // Without owner the private value stays home; the chip id never leaves.
  const auto withoutOwner = main.request.toUploadJson(false).dump();
  const auto withOwner = main.request.toUploadJson(true);
  EXPECT_EQ(withoutOwner.find("Ann"), std::string::npos);
  EXPECT_EQ(withOwner["samples"][0]["data"]["sub.owner"], "Ann");
  EXPECT_FALSE(withOwner["samples"][0]["data"].contains("sub.nfcChip"));
  // The key order matters here: sendtime must come first, which an object that sorts its keys
  // would not keep, as samples would come before it.
  EXPECT_EQ(withOwner.dump().rfind("{\"sendtime\":", 0), 0u);

  // The second sub-device has no serial number: one request, no error.
  const auto slaves = std::get<std::vector<DeviceDataRequest>>(factory.createBrokeredSlaveSamplesRequests(config));
  ASSERT_EQ(slaves.size(), 1u);
  EXPECT_EQ(slaves[0].deviceInfo.serialNumber, "SUB-1");
  EXPECT_EQ(slaves[0].request.dataProfile, "slave/1");
  EXPECT_TRUE(slaves[0].deviceInfo.softwareModuleVersions.empty());
  // Only flow: a sub-device's request is limited to the properties of its own slave entry, where
  // the main request had four.
  ASSERT_EQ(slaves[0].request.properties.size(), 1u);

  const auto network = std::get<DeviceNetworkRequest>(factory.createNetworkOfDevicesRequest(config));
  EXPECT_EQ(network.request.toJson().dump(),
            R"({"name":"broker","type":"broker","displayName":"Broker","devices":[{"address":"broker","serialNumber":"12345-67890-123-200","properties":{}},{"address":"subdevice","serialNumber":"SUB-1","properties":{}}]})");
  // Goes through text and back, so a stored network request compares equal to the one first made.
  EXPECT_EQ(PublishNetworkOfDevicesRequestDto::fromJson(nlohmann::json::parse(network.request.toJson().dump())), network.request);
  EXPECT_EQ(network.networkOfDevicesPayload(), "({broker, 12345-67890-123-200}, {subdevice, SUB-1})");

  DeviceSetup none;
  EXPECT_EQ(std::string(std::get<DeviceDataException>(factory.createNetworkOfDevicesRequest(configurationOf(none))).what()),
            "Brokered slaves are empty");
  // A device without sub-devices is an error for the network but not for the samples: the variant
  // holds the exception side with an empty list, so nothing is reported.
  EXPECT_TRUE(std::get<std::vector<DeviceDataException>>(factory.createBrokeredSlaveSamplesRequests(configurationOf(none))).empty());
}

// A sub-device that is not connected answers blank bytes for its serial number: it has no identity
// of its own, so neither its samples nor a place in the network go up (else every such slave of
// every device would share the cloud device 00000-00000-000-000).
TEST(DeviceDataRequestFactory, ASlaveWhoseSerialNumberHoldsNothingIsNotUploaded) {
  const std::pair<const char*, DevicePropertyValue> blanks[] = {
      {"blank serial number", SerialNumberPropertyValue{SerialNumber(0, 0, 0, 0, 0, 0, 0, 0)}},
      {"zeros as text", StringPropertyValue{"00000-00000-000-000"}},
      {"empty text", StringPropertyValue{""}},
  };
  for (const auto& [name, blank] : blanks) {
    SCOPED_TRACE(name);
    DeviceSetup s;
    s.slaves = {slave("S1", {cloudProperty("flow", BaseType::int_)})};
    s.values.set(serialProperty("S1"), blank);
    s.values.set(cloudProperty("flow", BaseType::int_), NumberPropertyValue{7});
    const auto config = configurationOf(s);
    // Refused already when the identity is built, before the factory is involved.
    EXPECT_FALSE(DeviceInfo::fromBrokerSlave(s.slaves[0], config));
    DeviceDataRequestFactory factory;
    const auto slaves = factory.createBrokeredSlaveSamplesRequests(config);
    ASSERT_TRUE(std::holds_alternative<std::vector<DeviceDataException>>(slaves));
    EXPECT_EQ(std::string(std::get<std::vector<DeviceDataException>>(slaves).at(0).what()),
              "Failed to extract brokered slave info due to empty serial number or physical proof");
    const auto network = std::get<DeviceNetworkRequest>(factory.createNetworkOfDevicesRequest(config));
    // The sub-device is left out and the network still goes up with the broker alone, unlike a
    // profile without slaves, which gives an exception.
    EXPECT_EQ(network.networkOfDevicesPayload(), "({broker, 12345-67890-123-200})");
  }
  // A real serial number with zeros in it is one.
  EXPECT_EQ(brokeredSlaveSerialNumber(SerialNumberPropertyValue{SerialNumber(0, 0, 0, 0, 1, 0, 0, 0)}),
            "00000-00001-000-000");
}

TEST(DeviceInfo, ASlaveIsNamedByASerialNumberOrATextAndByNothingElse) {
  struct Case {
    const char* what;
    std::optional<DevicePropertyValue> serial;
    std::optional<std::string> named;
  } cases[] = {
      {"serial number", DevicePropertyValue{SerialNumberPropertyValue{SerialNumber::fromString("12345-67890-123-456")}},
       "12345-67890-123-200"},
      {"text", DevicePropertyValue{StringPropertyValue{"SUB-1"}}, "SUB-1"},
      {"number", DevicePropertyValue{NumberPropertyValue{42}}, std::nullopt},
      {"no value", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    DeviceSetup s;
    s.slaves = {slave("S1", {})};
    // Left unset for the last case, so the lookup finds no value at all.
    if (c.serial) s.values.set(serialProperty("S1"), *c.serial);
    const auto config = configurationOf(s);
    std::optional<DeviceInfo> info;
    // The number case is the reason for this check: a value of an unexpected kind must give no
    // info, not an exception from reading the wrong type.
    ASSERT_NO_THROW(info = DeviceInfo::fromBrokerSlave(s.slaves[0], config)) << c.what;
    EXPECT_EQ(info ? std::optional(info->serialNumber) : std::nullopt, c.named) << c.what;
  }
}

TEST(DataSampleValueMapper, ChoosesWhatMayBeUploaded) {
  struct Case {
    bool published, privacy, hasOwner, uploaded;
    const char* reason;
  };
  // The four rows follow the order of the decision. The profile's flag comes first, so an owner
  // does not help an unpublished value; then an owner permits everything published; without one,
  // privacy decides.
  for (const auto& c : std::vector<Case>{
           {false, false, true, false, " will not be published in the cloud based on definition in device profile"},
           {true, true, true, true, " will be published in the cloud because device has owner"},
           {true, false, false, true, " will be published in the cloud because it is not privacy relevant"},
           {true, true, false, false,
            " will not be published in the cloud because it is privacy relevant and device has no owner"}}) {
    DataSamplePropertyDto p{"id", int64_t{1}, c.published, c.privacy, "dp{1}"};
    auto logger = std::make_shared<test::RecordingLogger>();
    EXPECT_EQ(DataSampleValueMapper::isDevicePropertyUploadable(p, c.hasOwner, logger), c.uploaded)
        << c.published << c.privacy << c.hasOwner;
    // Exactly one debug line per decision, naming the property by its log text dp{1} and not by
    // its cloud id.
    EXPECT_EQ(logger->texts(logging::LogLevel::debug), std::vector<std::string>{"Device property id=\"dp{1}\"" + std::string(c.reason)});
  }
  // A later value of the same id replaces the first and keeps its place.
  std::vector<DataSamplePropertyDto> properties{{"a", 1.5, true, false, {}}, {"b", true, true, false, {}}, {"a", std::string("x"), true, false, {}}};
  // The input is a = 1.5, b = true, a = "x". The result is a = "x" followed by b = true, so the
  // replacement may even change the kind of the value.
  const auto data = DataSampleValueMapper::getAllSampleData(properties);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0], (std::pair<std::string, CloudValue>{"a", std::string("x")}));
}

TEST(DataSamplePropertyDto, KeepsTheKindOfItsValueInJson) {
  // 21.0, 21 and "21" look alike but are three kinds of CloudValue, and equality after the round
  // trip fails if one turns into another.
  for (const CloudValue& value : std::vector<CloudValue>{21.0, int64_t{21}, true, std::string("21")}) {
    DataSamplePropertyDto p{"id", value, true, false, std::nullopt};
    const auto json = nlohmann::json::parse(p.toJson().dump());
    EXPECT_EQ(DataSamplePropertyDto::fromJson(json), p) << json.dump();
  }
  // The decimal point is what keeps the kind: a plain 21 would be parsed as an integer.
  EXPECT_EQ(cloudValueToJson(21.0).dump(), "21.0");
}

TEST(ShortListText, ElidesTheMiddleOfLongLists) {
  std::vector<std::string> many;
  for (int i = 0; i < 30; ++i) many.push_back("element" + std::to_string(i));
  const auto text = shortListText(many);
  // Written out in full, the 30 elements would take 320 characters. The limit of 80 is not exact,
  // so the check leaves room for the last elements.
  EXPECT_LE(text.size(), 80u + 30u);
  EXPECT_EQ(text.rfind("(element0, element1, element2, ", 0), 0u);
  // The last two elements are kept whatever the length, so the end of a long list stays visible.
  EXPECT_NE(text.find("..., element28, element29)"), std::string::npos);
  EXPECT_EQ(shortListText({"a", "b"}), "(a, b)");
  EXPECT_EQ(shortListText({}), "()");
}

}  // namespace
}  // namespace halvex::device_data
