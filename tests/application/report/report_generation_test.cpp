/*
 * Checks how a device configuration, the installer's entries and a choice of pictures become the
 * data of a MID report, and how report languages map to tags and codes. The service gets its
 * picture processing as a function, so a fake replaces real decoding and the expected image text
 * can be worked out by hand. Each service call is a coroutine that test::runTask drives to its
 * result.
 */
#include "application/report/report_generation_service.h"
#include "application/report/report_language.h"

#include <gtest/gtest.h>

#include "support/event_loop.h"

namespace halvex::report {
namespace {

DeviceProperty serialProperty(const std::string& name) {
  DeviceProperty p{.name = name};
  p.type = PropertyType::serial;
  return p;
}

// The serial number itself is not stored here: the slave only names the property under which the
// configuration's values hold it.
BrokeredSlave slave(const std::string& serialName, bool midSensor) {
  BrokeredSlave s;
  s.kind = midSensor ? BrokeredSlave::Kind::midSensor : BrokeredSlave::Kind::generic;
  s.dataProfile = {"sensor", "1"};
  s.serialNumberProperty = serialProperty(serialName);
  return s;
}

// A heat meter brokering a room sensor, then two MID sensors: the first MID sensor counts.
DeviceConfiguration meterConfiguration(std::optional<std::string> sic = "SIC-7") {
  auto profile = std::make_shared<DeviceProfile>(
      "P", std::vector<DeviceProperty>{},
      false, std::vector<BrokeredSlave>{slave("room", false), slave("mid1", true), slave("mid2", true)},
      DeviceProfileOrigin::assets, DataProfile{"meter", "2"});
  auto metadata = std::make_shared<DeviceMetadata>("Meter", SerialNumber::fromString("12345-67890-123-045"), true,
                                                   DeviceProfileOrigin::assets, std::nullopt, std::nullopt,
                                                   "04A1B2C3D4E5F6", sic);
  // The keys are built anew from the same names rather than taken from the slaves, so a lookup has
  // to match properties by their content. MID-1 is reachable only through the slave that names
  // "mid1".
  PropertyToValueMap values;
  values.set(serialProperty("room"), StringPropertyValue{"ROOM-1"});
  values.set(serialProperty("mid1"), StringPropertyValue{"MID-1"});
  values.set(serialProperty("mid2"), StringPropertyValue{"MID-2"});
  return DeviceConfiguration(metadata, profile, PhysicalChannel::nfc, values);
}

// Pictures "processed" into a few bytes each, named by their file.
QCoro::Task<std::vector<images::HalvexImage>> fakeProcessing(std::vector<files::HalvexFile> files) {
  std::vector<images::HalvexImage> out;
  // The first letter of the path becomes the third byte, which lets a test tell from the encoded
  // image which file it came from. The size is given as height, then width.
  for (const auto& file : files) out.push_back({file.path(), {0xFF, 0xD8, static_cast<std::uint8_t>(file.path()[0])}, 480, 640});
  co_return out;
}

TEST(ReportGenerationTest, TheReportHoldsTheValidPicturesTheInformationAndTheFirstMidSensor) {
  ReportGenerationService service(fakeProcessing);
  const auto configuration = meterConfiguration();
  nlohmann::ordered_json information{{"installer", "Erika"}, {"meterReading", 1234.5}};
  // The flag is true for a.jpg, which leaves it out of the report; the other two keep their order
  // and their comments.
  const auto report = test::runTask(service.createMidReportData(
      configuration, Language::de, information,
      {{"a.jpg", "first", true}, {"b.jpg", "second", false}, {"c.jpg", "third", false}}, "T-1", "Europe/Zurich", "user-1"));
  ASSERT_TRUE(report.installationImages.has_value());
  ASSERT_EQ(report.installationImages->size(), 2u);
  EXPECT_EQ((*report.installationImages)[0].comment, "second");
  EXPECT_EQ((*report.installationImages)[1].comment, "third");
  // The bytes are FF D8 and 62, the letter b of b.jpg. Split into groups of six bits they give 63,
  // 61, 33 and 34, which base64 writes as "/9hi".
  EXPECT_EQ((*report.installationImages)[0].image, "data:image/jpeg;base64,/9hi");
  EXPECT_EQ((*report.installationImages)[0].width, 640);
  EXPECT_EQ(report.data, information);
  EXPECT_EQ(report.midSensorSerialNumber, "MID-1");
  EXPECT_EQ(report.correlationId, configuration.correlationId());
  EXPECT_EQ(report.deviceInfo.serialNumber, "12345-67890-123-045");
  EXPECT_EQ(report.templateId, "T-1");
  EXPECT_EQ(report.userId, "user-1");
  // The JSON keeps insertion order, so this pins the pictures as the first key written.
  EXPECT_EQ(report.dataJson().begin().key(), "installationImages");
}

TEST(ReportGenerationTest, NoPicturesNoKeyAndADeviceWithoutIdentityIsRefused) {
  ReportGenerationService service(fakeProcessing);
  const auto report = test::runTask(service.createMidReportData(meterConfiguration(), Language::en, {}, {{"a.jpg", "x", true}},
                                                                "T", "UTC", "u"));
  // The only picture is flagged out, and the key is then absent altogether rather than holding an
  // empty list.
  EXPECT_FALSE(report.dataJson().contains("installationImages"));
  try {
    // Without the last metadata value the call has to throw; FAIL catches the case where it
    // returns normally.
    test::runTask(service.createMidReportData(meterConfiguration(std::nullopt), Language::en, {}, {}, "T", "UTC", "u"));
    FAIL() << "a device without cloud identity has no report";
  } catch (const GenericException& e) {
    EXPECT_EQ(e.code(), 1);
  }
}

// Each template language carries its locale tag and its code; the code is what the report sends
// and what reads back.
TEST(ReportLanguageTest, EachLanguageCarriesItsLocaleTagAndItsCode) {
  const struct {
    Language language;
    const char* tag;
    const char* code;
  } cases[] = {{Language::en, "EN-USA", "en"},
               {Language::de, "de-CH", "de"},
               {Language::it, "it-IT", "it"},
               {Language::fr, "fr-FR", "fr"},
               {Language::es, "es-ES", "es"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(localeTag(c.language), c.tag);
    EXPECT_EQ(languageCode(c.language), c.code);
    // Reading the code back must give the same language, so no two languages may share a code.
    EXPECT_EQ(languageFromCode(c.code), c.language);
  }
  EXPECT_THROW(languageFromCode("de-CH"), std::invalid_argument) << "a tag is no code";
}

}  // namespace
}  // namespace halvex::report
