/*
 * Checks how a property is judged writable or reachable over a channel, and how its values become
 * device bytes and cloud values. Both conversions depend on the property's type as well as the
 * value, and they treat a value of the wrong kind differently: serialization throws, while the
 * cloud conversion returns an empty result. Equality goes by name, which lets properties serve as
 * map keys. The conversion tests are tables that pair a property and a value with the expected
 * outcome.
 */
#include "domain/profiles/device_profile/device_property.h"

#include <gtest/gtest.h>

#include <unordered_map>

#include "domain/device/device_property_serialization_exception.h"
#include "domain/profiles/device_profile/device_property_extensions.h"
#include "domain/profiles/device_profile/property_to_value_map.h"
#include "shared/exceptions/state_error.h"

namespace halvex {
namespace {

using Bytes = std::vector<uint8_t>;

DeviceProperty integerProperty(int64_t bytes, bool isSigned) {
  return DeviceProperty{.name = "P", .type = PropertyType::integer, .numberOfBytes = bytes, .isSigned = isSigned};
}

TEST(DeviceProperty, WritableWhenAnyAccessIsReadWrite) {
  DeviceProperty p{.name = "A", .defaultAccessMode = AccessMode::availableReadOnly};
  EXPECT_FALSE(p.isWritable());
  EXPECT_TRUE(p.isReadOnly());
  // One read-write channel is enough, although the default access is still read-only.
  p.qvBusAccessModes.servicePlugAccessMode = AccessMode::availableReadWrite;
  EXPECT_TRUE(p.isWritable());

  // The channel modes are given by position: NFC, service plug, then r4, as the lookups below
  // confirm. Reordering those members would swap the channels without a compile error.
  DeviceProperty tunnel{.name = "T", .propertyAccessMode = PropertyAccessMode::qvTunnel,
                        .qvBusAccessModes = {AccessMode::availableReadWrite, AccessMode::notAvailable,
                                             AccessMode::availableReadOnly},
                        .defaultAccessMode = AccessMode::notAvailable};
  EXPECT_TRUE(tunnel.isWritable());
  EXPECT_TRUE(tunnel.isPhysical());
  EXPECT_EQ(tunnel.getQvBusAccessMode(PhysicalChannel::nfc), AccessMode::availableReadWrite);
  EXPECT_FALSE(tunnel.availableOverPhysicalChannel(PhysicalChannel::servicePlug));
  EXPECT_EQ(tunnel.getQvBusAccessMode(PhysicalChannel::r4), AccessMode::availableReadOnly);
  EXPECT_FALSE(DeviceProperty{.name = "D"}.isPhysical());

  using DevicePropertyPhysicalChannelExtension::allAvailableForPhysicalChannel;
  // With no properties nothing can fail the check, so the answer is true. One property without
  // access, like p on r4, makes the whole list fail.
  EXPECT_TRUE(allAvailableForPhysicalChannel({}, PhysicalChannel::r4));
  EXPECT_TRUE(allAvailableForPhysicalChannel({tunnel}, PhysicalChannel::r4));
  EXPECT_FALSE(allAvailableForPhysicalChannel({tunnel, p}, PhysicalChannel::r4));
}

TEST(DeviceProperty, EqualByNameSoMapsKeyByName) {
  const DeviceProperty a{.name = "SetPoint", .type = PropertyType::integer, .numberOfBytes = 2};
  const DeviceProperty b{.name = "SetPoint", .type = PropertyType::real, .numberOfBytes = 4};
  EXPECT_EQ(a, b);
  // An unordered map needs equal keys to hash equally, so the hash must ignore type and size as
  // equality does. Otherwise b could end up beside a as a second entry.
  std::unordered_map<DeviceProperty, int> byProperty{{a, 1}};
  byProperty[b] = 2;
  EXPECT_EQ(byProperty.size(), 1u);
  EXPECT_EQ(a.toString(), "DeviceProperty{name: SetPoint}");

  PropertyToValueMap values{{a, NumberPropertyValue{1}}, {DeviceProperty{.name = "Other"}, NumberPropertyValue{2}}};
  // Setting through b replaces the value stored under a and leaves the entry in front, even though
  // Other sorts before SetPoint by name.
  values.set(b, NumberPropertyValue{3});
  EXPECT_EQ(values.size(), 2u);
  EXPECT_EQ(values.begin()->first.name, "SetPoint");
  EXPECT_EQ(values.get(a), DevicePropertyValue(NumberPropertyValue{3}));
}

TEST(QvOperation, EqualityCoversEveryFieldIncludingTemplateBytes) {
  const QvOperation a{.symbolicName = "Get", .opCode = 10, .parameterTemplate = Bytes{1, 2}};
  QvOperation b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  // Same length with one differing byte, so the comparison has to look into the vector's contents.
  b.parameterTemplate = Bytes{1, 3};
  EXPECT_NE(a, b);
  b = a;
  b.lengthResponseParameterBytes = 1;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.toString(),
            "QvOperation(symbolicName: Get, opCode: 10, address: null, parameterTemplate: [1, 2], stringEncoding: null, "
            "startRequestParameterBytes: 0, lengthRequestParameterBytes: 0, startResponseParameterBytes: 0, "
            "lengthResponseParameterBytes: 0)");
}

// Lookup minds upper and lower case. An unmatched base type gives an empty result, while an
// unmatched health state gives the value unknown, so callers of the second have no empty case to
// handle.
TEST(Enumerations, IdentifiersMatchExactly) {
  EXPECT_EQ(baseTypeForIdentifier("int"), BaseType::int_);
  EXPECT_EQ(baseTypeForIdentifier("Int"), std::nullopt);
  EXPECT_EQ(baseTypeForIdentifier("text"), BaseType::text);
  EXPECT_EQ(datapointFormatTypeForIdentifier("application/vnd.halvex.serialnumber"), DatapointFormatType::serial);
  EXPECT_EQ(fixedLengthOf(DatapointFormatType::macAddress), 6);
  EXPECT_EQ(fixedLengthOf(DatapointFormatType::fixpoint), std::nullopt);
  EXPECT_EQ(parameterHealthStateForIdentifier("WARN"), ParameterHealthState::warning);
  EXPECT_EQ(parameterHealthStateForIdentifier("warn"), ParameterHealthState::unknown);
  EXPECT_EQ(toString(PropertyAccessMode::qvTunnel), "PropertyAccessMode.qvTunnel");
}

struct SerializeCase {
  DeviceProperty property;
  DevicePropertyValue value;
  Bytes expected;
};

TEST(Serialize, EveryValueKind) {
  // The expected bytes are 1234 as 04 D2 and 5678 as 16 2E, then 00, 123 and 45: seven bytes,
  // without the separators.
  const auto serial = SerialNumber::fromString("01234-05678-123-045");
  const DeviceProperty latin1{.name = "S", .type = PropertyType::string, .numberOfBytes = 4};
  // The value tested below takes three bytes in UTF-8 and only two fit. Its two-byte character is
  // dropped whole instead of being split, and the free byte becomes zero: 61 00. The property
  // without an encoder fills up with blanks, 0x20, instead.
  const DeviceProperty utf8{.name = "U", .type = PropertyType::string,
                            .stringPropertyEncoderDecoder = Utf8EncoderDecoder::instance(), .numberOfBytes = 2};
  // Numbers are written most significant byte first: 258 in eight bytes ends in 01 02, and -2 in
  // four is FF FF FF FE. Fractions are cut toward zero before coding, so 44.9 becomes 44 and -1.9
  // becomes -1. Reals use the IEEE 754 layout of the given width.
  const SerializeCase cases[] = {
      {integerProperty(2, true), NumberPropertyValue{-1}, {0xFF, 0xFF}},
      {integerProperty(1, false), NumberPropertyValue{255}, {0xFF}},
      {integerProperty(1, true), NumberPropertyValue{-128}, {0x80}},
      {integerProperty(1, false), NumberPropertyValue{44.9}, {0x2C}},  // truncated toward zero
      {integerProperty(2, true), NumberPropertyValue{-1.9}, {0xFF, 0xFF}},
      {integerProperty(4, false), NumberPropertyValue{4294967295.0}, {0xFF, 0xFF, 0xFF, 0xFF}},
      {integerProperty(4, true), NumberPropertyValue{-2}, {0xFF, 0xFF, 0xFF, 0xFE}},
      {integerProperty(8, true), NumberPropertyValue{-1}, Bytes(8, 0xFF)},
      {integerProperty(8, false), NumberPropertyValue{258}, {0, 0, 0, 0, 0, 0, 1, 2}},
      {DeviceProperty{.name = "R", .type = PropertyType::real, .numberOfBytes = 4}, NumberPropertyValue{1.5},
       {0x3F, 0xC0, 0x00, 0x00}},
      {DeviceProperty{.name = "R", .type = PropertyType::real, .numberOfBytes = 8}, NumberPropertyValue{-2.0},
       {0xC0, 0, 0, 0, 0, 0, 0, 0}},
      {latin1, StringPropertyValue{"AB"}, {0x41, 0x42, 0x20, 0x20}},
      {utf8, StringPropertyValue{"a\xC3\xA9"}, {0x61, 0x00}},
      {DeviceProperty{.name = "N", .type = PropertyType::serial, .numberOfBytes = 7}, SerialNumberPropertyValue{serial},
       {0x04, 0xD2, 0x16, 0x2E, 0x00, 123, 45}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DevicePropertySerializeExtension::serialize(c.property, c.value), c.expected)
        << c.property.name << " " << toString(c.value);
}

TEST(Serialize, RefusesWhatDoesNotFitInsteadOfCuttingIt) {
  struct Refused {
    DeviceProperty property;
    double value;
    const char* why;
  };
  // The integer limits are probed just outside: 256 and -1 for an unsigned byte, 128 and -129 for
  // a signed one, 2 to the power 64 for eight unsigned bytes. In C++, converting NaN or an
  // out-of-range double to an integer is undefined, so the check must come before the cast. Widths
  // 0 and 3 are refused even for the value 1, and 1e39 exceeds the largest four-byte real, about
  // 3.4e38.
  const Refused cases[] = {
      {integerProperty(1, false), 300.7, "does not fit"},
      {integerProperty(1, false), 256, "does not fit"},
      {integerProperty(1, false), -1, "does not fit"},
      {integerProperty(1, true), 128, "does not fit"},
      {integerProperty(1, true), -129, "does not fit"},
      {integerProperty(2, false), 65536, "does not fit"},
      {integerProperty(4, true), 2147483648.0, "does not fit"},
      {integerProperty(8, false), 1.8446744073709552e19, "does not fit"},
      {integerProperty(2, true), std::numeric_limits<double>::quiet_NaN(), "does not fit"},
      {integerProperty(3, false), 1, "Invalid property size"},
      {integerProperty(0, false), 1, "Invalid property size"},
      {DeviceProperty{.name = "R", .type = PropertyType::real, .numberOfBytes = 2}, 1.0, "Invalid property size"},
      {DeviceProperty{.name = "R", .type = PropertyType::real, .numberOfBytes = 4}, 1e39, "does not fit"},
  };
  for (const auto& c : cases) {
    try {
      DevicePropertySerializeExtension::serialize(c.property, NumberPropertyValue{c.value});
      ADD_FAILURE() << c.value << " was serialized";
    } catch (const DevicePropertySerializationException& e) {
      EXPECT_NE(e.message()->find(c.why), std::string::npos) << *e.message();
    }
  }
}

TEST(Serialize, StringsThatCannotBeCodedAndWrongKinds) {
  // Two hex digits make one byte, so the odd length of ABC leaves half a byte over.
  const DeviceProperty hex{.name = "H", .type = PropertyType::string,
                           .stringPropertyEncoderDecoder = std::make_shared<HexEncoderDecoder>(), .numberOfBytes = 2};
  try {
    DevicePropertySerializeExtension::serialize(hex, StringPropertyValue{"ABC"});
    ADD_FAILURE();
  } catch (const DevicePropertySerializationException& e) {
    EXPECT_EQ(e.message(), "Unable to serialize string value \"ABC\"");
  }
  // A value of the wrong kind raises ArgumentError, not the serialization exception, and no
  // conversion is tried: the text 1 is not taken as a number.
  EXPECT_THROW(DevicePropertySerializeExtension::serialize(hex, NumberPropertyValue{1}), ArgumentError);
  EXPECT_THROW(DevicePropertySerializeExtension::serialize(integerProperty(2, false), StringPropertyValue{"1"}),
               ArgumentError);
}

TEST(CloudValue, TransformationTable) {
  const auto serial = SerialNumber::fromString("12345-67890-123-045");
  // Scaling is applied before the offset: 250 * 0.1 + (-10) = 15. The other order, (250 - 10) *
  // 0.1, would give 24.
  const DeviceProperty fix{.name = "F", .type = PropertyType::integer, .offset = -10.0, .scaling = 0.1,
                           .cloudUploadType = BaseType::real};
  auto withUpload = [](PropertyType type, std::optional<BaseType> upload) {
    return DeviceProperty{.name = "X", .type = type, .cloudUploadType = upload};
  };
  // An empty expectation has one of four reasons: no upload type, a pair of types without a
  // conversion, a value that does not match the property's type, or a number such as 1e30 beyond
  // the 64-bit range. Integer and text targets cut fractions, so -3.7 gives -3 and 42.9 gives the
  // text 42.
  const std::tuple<DeviceProperty, DevicePropertyValue, std::optional<CloudValue>> cases[] = {
      {fix, NumberPropertyValue{250}, CloudValue{15.0}},
      {withUpload(PropertyType::integer, BaseType::real), NumberPropertyValue{7}, CloudValue{7.0}},
      {withUpload(PropertyType::real, BaseType::real), NumberPropertyValue{2.5}, CloudValue{2.5}},
      {withUpload(PropertyType::integer, BaseType::bool_), NumberPropertyValue{1}, CloudValue{true}},
      {withUpload(PropertyType::integer, BaseType::bool_), NumberPropertyValue{0}, CloudValue{false}},
      {withUpload(PropertyType::integer, BaseType::int_), NumberPropertyValue{-3.7}, CloudValue{int64_t{-3}}},
      {withUpload(PropertyType::integer, BaseType::text), NumberPropertyValue{42.9}, CloudValue{std::string("42")}},
      {withUpload(PropertyType::string, BaseType::text), StringPropertyValue{"Hall"}, CloudValue{std::string("Hall")}},
      {withUpload(PropertyType::serial, BaseType::text), SerialNumberPropertyValue{serial},
       CloudValue{std::string("12345-67890-123-045")}},
      {withUpload(PropertyType::integer, std::nullopt), NumberPropertyValue{1}, std::nullopt},
      {withUpload(PropertyType::real, BaseType::int_), NumberPropertyValue{1}, std::nullopt},
      {withUpload(PropertyType::string, BaseType::real), StringPropertyValue{"1"}, std::nullopt},
      {withUpload(PropertyType::string, BaseType::text), NumberPropertyValue{1}, std::nullopt},
      {withUpload(PropertyType::integer, BaseType::int_), NumberPropertyValue{1e30}, std::nullopt},
  };
  for (const auto& [property, value, expected] : cases)
    EXPECT_EQ(DevicePropertyCloudExtension::transformToCloudValue(property, value), expected)
        << toString(property.type) << " " << toString(value);

  // This check gets the property alone, so it can rule out a missing or impossible type pair; a
  // mismatched or too large value shows up only in the conversion itself.
  EXPECT_TRUE(DevicePropertyCloudExtension::canTransform(fix));
  EXPECT_FALSE(DevicePropertyCloudExtension::canTransform(withUpload(PropertyType::integer, std::nullopt)));
  EXPECT_FALSE(DevicePropertyCloudExtension::canTransform(withUpload(PropertyType::serial, BaseType::int_)));
  EXPECT_TRUE(DevicePropertyCloudExtension::canTransform(withUpload(PropertyType::serial, BaseType::text)));
}

}  // namespace
}  // namespace halvex
