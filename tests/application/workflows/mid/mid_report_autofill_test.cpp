/*
 * Runs the report's autofill against a real settings file: sections are saved, a second instance
 * loads them, offers their records and fills the fields that depend on the chosen one. A section
 * is stored as JSON under its title key, with one record per value of its key field, such as
 * PropertyOwnerName. An instance that has neither loaded nor saved a section has nothing to offer
 * for it, so loading comes first in a new run. The log may name sections and count records, but
 * must not show their content.
 */
#include <gtest/gtest.h>

#include "application/workflows/mid/mid_report_autofill.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "mid_report_fixtures.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"
#include "support/temp_home.h"

namespace halvex::mid {
namespace {

using test::autofillDefinition;
using test::runTask;

// The autofill on a real settings file in a temporary home (clear bytes: the protection is
// tested with the settings themselves).
class MidReportAutofillTest : public ::testing::Test {
protected:
  std::shared_ptr<storage::SecureLocalSettings> settings = storage::SecureLocalSettingsFactory::create(
      std::make_shared<storage::StoragePathProviderLinux>("", "Ovrella"),
      storage::ByteProtection{[](const storage::Bytes& b) { return b; }, [](const storage::Bytes& b) { return b; }});
  std::shared_ptr<test::RecordingLogger> logger = std::make_shared<test::RecordingLogger>("MidReportAutofill");

  // The new instance starts with an empty cache over the same settings, so it behaves like a later
  // run of the application.
  std::unique_ptr<MidReportAutofill> fresh() { return std::make_unique<MidReportAutofill>(settings, logger); }
  // Reads the raw text past the autofill; a key that was never written gives no value.
  std::optional<std::string> stored(const std::string& key) { return runTask(settings->tryGetString(key)); }

  test::TempHome home;
};

// The first two saves share the owner Meier AG, so phone 041 2 replaces 041 1, while Huber adds a
// second record.
TEST_F(MidReportAutofillTest, SavedRecordsAreOfferedAgainAndFillTheSectionOnceLoaded) {
  auto autofill = fresh();
  runTask(autofill->saveInformationState(InformationScreen::information, autofillDefinition("Meier AG", "041 1", "Bahnhofstr. 1", "")));
  runTask(autofill->saveInformationState(InformationScreen::information, autofillDefinition("Meier AG", "041 2", "Bahnhofstr. 1", "")));
  runTask(autofill->saveInformationState(InformationScreen::information, autofillDefinition("Huber", "044 9", "Seeweg 3", "")));
  // The owner's name is the key of the record and is not repeated among its fields.
  EXPECT_EQ(nlohmann::json::parse(*stored("label_Client")),
            (nlohmann::json{{"label_Client",
                             {{"Meier AG", {{"PropertyOwnerPhone", "041 2"}}}, {"Huber", {{"PropertyOwnerPhone", "044 9"}}}}}}));

  // A later run loads what was saved: one record per owner, the later one kept.
  auto later = fresh();
  EXPECT_FALSE(later->getAutofillForSection("label_Client"));
  // The empty definition only tells which sections and parameters exist; the values come from the
  // store.
  const auto empty = autofillDefinition("", "", "", "");
  runTask(later->loadInformationStateSectionsCache(InformationScreen::information, empty));
  EXPECT_EQ(*later->getAutofillForSection("label_Client"),
            (std::map<std::string, std::string>{{"Huber", "Huber"}, {"Meier AG", "Meier AG"}}));
  // Bahnhofstr. 1 was saved twice and Seeweg 3 once, which leaves two records.
  EXPECT_EQ(later->getAutofillForSection("label_InstallationLocation")->size(), 2u);
  // The additional-information section belongs to the other screen.
  EXPECT_FALSE(later->getAutofillForSection("label_YourInformation"));

  std::vector<std::pair<std::string, std::string>> filled;
  const auto record = [&](const DisplayParameter& p, const std::string& text) { filled.emplace_back(p.name, text); };
  later->fillDisplayParametersForInformationState(record, "PropertyOwnerName", "Meier AG", empty);
  // The name that triggered the filling is not reported back, so the phone is the one field the
  // callback sees.
  EXPECT_EQ(filled, (std::vector<std::pair<std::string, std::string>>{{"PropertyOwnerPhone", "041 2"}}));
  filled.clear();
  // Neither another parameter nor an unknown value fills anything.
  later->fillDisplayParametersForInformationState(record, "PropertyOwnerPhone", "Meier AG", empty);
  later->fillDisplayParametersForInformationState(record, "PropertyOwnerName", "Nobody", empty);
  EXPECT_TRUE(filled.empty());
}

// A section whose key field was left empty names nobody: it is neither offered nor stored.
TEST_F(MidReportAutofillTest, ASectionWithAnEmptyKeyIsNotRemembered) {
  auto autofill = fresh();
  runTask(autofill->saveInformationState(InformationScreen::information, autofillDefinition("", "041 1", "Seeweg 3", "")));
  EXPECT_FALSE(stored("label_Client"));
  EXPECT_FALSE(autofill->getAutofillForSection("label_Client"));
  // The same save did have a street, so skipping one section must not stop the next from being
  // kept.
  EXPECT_EQ(autofill->getAutofillForSection("label_InstallationLocation"),
            (std::map<std::string, std::string>{{"Seeweg 3", "Seeweg 3"}}));
}

// The section has two parameters but makes one record, and it is records that the log counts. The
// name is that record's key, so logging record keys would already give it away.
TEST_F(MidReportAutofillTest, StoredEntriesAreLoggedByKeyAndCountNeverByContent) {
  auto autofill = fresh();
  runTask(autofill->saveInformationState(InformationScreen::additionalInformation,
                                         autofillDefinition("", "", "", "Secret Person")));
  runTask(autofill->loadInformationStateSectionsCache(InformationScreen::additionalInformation,
                                                      autofillDefinition("", "", "", "")));
  const auto lines = logger->texts();
  EXPECT_EQ(lines, (std::vector<std::string>{"Save Autofill Options: label_YourInformation, 1 record",
                                             "Load Autofill Options: label_YourInformation, 1 record"}));
  for (const auto& line : lines) EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
}

// Text that does not parse, or that lacks the section's own key, loads as no records and stays in
// the file as it was, so a save cannot destroy data the autofill could not read. An entry of the
// right shape is merged with the new record and written back.
TEST_F(MidReportAutofillTest, UnreadableOrForeignEntriesLoadEmptyAndAreNotOverwrittenBySaving) {
  const struct {
    const char* stored;
    bool replacedBySave;
  } cases[] = {
      {"not json {\"Secret\"", false},
      {R"({"somethingElse":{"x":{}}})", false},
      {R"({"label_Client":{"Old":{"PropertyOwnerPhone":"1","GoneParameter":"2"}}})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    runTask(settings->setString("label_Client", c.stored));
    auto autofill = fresh();
    runTask(autofill->loadInformationStateSectionsCache(InformationScreen::information, autofillDefinition("", "", "", "")));
    runTask(autofill->saveInformationState(InformationScreen::information, autofillDefinition("New", "7", "Weg 1", "")));
    EXPECT_EQ(autofill->getAutofillForSection("label_Client")->count("New"), 1u);  // kept in memory either way
    const auto after = *stored("label_Client");
    // For the first two cases the text must be unchanged to the byte; for the third it must
    // differ, because the record New was added.
    EXPECT_EQ(after == c.stored, !c.replacedBySave);
    if (c.replacedBySave) {
      // A parameter the section no longer has is not offered; the stored record keeps it.
      std::vector<std::pair<std::string, std::string>> filled;
      autofill->fillDisplayParametersForInformationState(
          [&](const DisplayParameter& p, const std::string& text) { filled.emplace_back(p.name, text); }, "PropertyOwnerName",
          "Old", autofillDefinition("", "", "", ""));
      EXPECT_EQ(filled, (std::vector<std::pair<std::string, std::string>>{{"PropertyOwnerPhone", "1"}}));
    }
  }
  // One logger serves all three cases, so this covers the unparsable text too, which a parser's
  // error message could quote.
  for (const auto& line : logger->texts()) EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
}

}  // namespace
}  // namespace halvex::mid
