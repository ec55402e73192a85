#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "../authentication/authentication_fixture.h"
#include "application/device_data/device_data_request.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "ui/services/ui_services.h"
#include "ui/settings/report_outbox.h"

namespace halvex::test {
namespace {

class RecordingClipboard final : public ui::ClipboardServices {
public:
  void copyToClipboard(const std::string& text) override { copied.push_back(text); }
  std::vector<std::string> copied;
};

// The outbox card on the real report service, against the fake cloud.
class ReportOutboxCardTest : public AuthenticationFixture {
protected:
  void SetUp() override { signIn(); }
  void TearDown() override {
    delete card;
    // A reload the cubit started on a change may still wait for the database: each holds the cubit.
    if (cubit) {
      EXPECT_TRUE(processEventsUntil([&] { return cubit.use_count() == 1; }));
    }
  }
  void showCard() {
    cubit = std::make_shared<ui::ReportOutboxCubit>(authentication(), reports(),
                                                    ioc::serviceLocator()->get<storage::StoragePathProvider>(), deviceData());
    cubit->start();
    card = new ui::ReportOutboxCard(ui_library::Theme::light(), englishTexts(), cubit, clipboard, &window);
    window.resize(900, 600);
    card->resize(window.size());
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return cubit->state().user && !cubit->state().tryingToUploadReports; }));
    drainEvents();
  }
  std::shared_ptr<device_data::DeviceDataJobRepository> deviceData() {
    return ioc::serviceLocator()->get<device_data::DeviceDataJobRepository>();
  }
  // A device's data of the signed-in user, waiting in the outbox.
  void queueDeviceData(const std::string& serial) {
    device_data::UploadDeviceDataRequestDto dto;
    dto.dataProfile = "dp/1";
    dto.samples.push_back({{}, std::chrono::system_clock::now()});
    dto.properties = {{"meter.energy", 12.5, true, false, "energy"}};
    device_data::DeviceInfoDto info{"04A1B2C3", "5EC1C0DE", serial, "CORVAN:1", std::chrono::system_clock::now(), {}, "dp/1"};
    runTask(deviceData()->store(device_data::DeviceDataRequest{dto, info}, device_data::CloudUserIdentity{user.id, user.email}));
  }
  QString count() { return card->countText(); }
  QString failure() { return card->failureText(); }

  std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
  std::shared_ptr<ui::ReportOutboxCubit> cubit;
  QWidget window;
  ui::ReportOutboxCard* card = nullptr;
};

TEST_F(ReportOutboxCardTest, CountRetryAndTheLastFailureMessage) {
  queueReports(2);  // the cloud answers 503 to every upload
  showCard();
  EXPECT_EQ(count(), "2 Reports");
  ASSERT_TRUE(processEventsUntil([&] { return failure() == "The Halvex Cloud is currently unavailable."; })) << failure().toStdString();
  card->copyFailures();
  ASSERT_EQ(clipboard->copied.size(), 1u);
  EXPECT_NE(clipboard->copied[0].find("The Halvex Cloud is currently unavailable. (Correlation ID = CORVAN:mid-"),
            std::string::npos);
  EXPECT_EQ(std::count(clipboard->copied[0].begin(), clipboard->copied[0].end(), '\n'), 1);

  cloud.clearFailures();
  // The retry button comes back once the failed pass has ended; the message can show before that.
  ASSERT_TRUE(processEventsUntil([&] { return card->reloadButton() != nullptr; }));
  QTest::mouseClick(card->reloadButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().numberOfReports == 0 && !cubit->state().tryingToUploadReports; }));
  drainEvents();
  EXPECT_EQ(count(), "0 Reports");
  EXPECT_EQ(card->failureCard(), nullptr);
}

// Device data waits in the same outbox as the reports: the card shows it too.
TEST_F(ReportOutboxCardTest, QueuedDeviceDataIsCountedBesideTheReports) {
  queueReports(1);
  queueDeviceData("12233-45679-090-013");
  queueDeviceData("12233-45680-090-014");
  showCard();
  EXPECT_EQ(count(), "1 Report");
  ASSERT_TRUE(processEventsUntil([&] { return card->deviceDataCountText() == "2 uploads waiting"; }))
      << card->deviceDataCountText().toStdString();
  bool titled = false;
  for (auto* text : card->findChildren<ui_library::StyledText*>()) titled |= text->text() == "Device data outbox";
  EXPECT_TRUE(titled);
}

TEST_F(ReportOutboxCardTest, OneReportIsSingularAndSignOutHidesTheCard) {
  queueReports(1);
  showCard();
  EXPECT_EQ(count(), "1 Report");
  runTask(authentication()->revokeAuthentication());
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().user; }));
  EXPECT_FALSE(card->isVisibleTo(&window));
}

// The background agent uploads in a process of its own, through a report service that is not this
// program's: the card follows the database all the same, without a press on reload.
TEST_F(ReportOutboxCardTest, AnUploadByAnotherWriterOfTheOutboxUpdatesTheCard) {
  queueReports(1);
  showCard();
  EXPECT_EQ(count(), "1 Report");
  ASSERT_TRUE(processEventsUntil([&] { return !failure().isEmpty(); }));
  cloud.clearFailures();
  auto locator = ioc::serviceLocator();
  cloud::ReportServiceParts parts;
  parts.policy = locator->get<CloudUploadPolicy>();
  parts.cloud = locator->get<report::ReportRepository>();
  parts.jobs = locator->get<device_data::CloudJobOutcomeWriter>();
  parts.reports = locator->get<report::ReportDataRepository>();
  parts.events = locator->get<cloud::LogSearchEventsService>();
  parts.users = locator->get<device_data::CloudUserCache>();
  cloud::ReportServiceImpl agent(std::move(parts));
  ASSERT_TRUE(runTask(agent.publishAndCleanupMidReportJobs(user.id)));
  ASSERT_TRUE(processEventsUntil([&] { return count() == "0 Reports"; })) << count().toStdString();
  EXPECT_EQ(card->failureCard(), nullptr);
}

}  // namespace
}  // namespace halvex::test
