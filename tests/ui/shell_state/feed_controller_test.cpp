/*
 * Tests the refresh of the feed and the wording of its cards. The refresh test gives the
 * controller a fetch whose answer can be swapped between runs, then reads the outcome from the
 * shared view model: the feeds, the busy flag and the failure flag. The card test turns events
 * into card models with feedCardOf() and compares them with a table.
 */
#include <gtest/gtest.h>

#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "ui/feed/feed_controller.h"

namespace halvex::ui {
namespace {

class Redraws : public Observer {
public:
  explicit Redraws(std::function<void()> onRebuild) : onRebuild_(std::move(onRebuild)) {}
  void rebuild() override { onRebuild_(); }

private:
  std::function<void()> onRebuild_;
};

cloud::Feed event(std::string topic, std::optional<std::string> oldOwner, std::optional<std::string> newOwner) {
  cloud::Feed feed;
  if (oldOwner) feed.oldOwner = cloud::HalvexIdentifier{*oldOwner, "o", true};
  if (newOwner) feed.newOwner = cloud::HalvexIdentifier{*newOwner, "n", true};
  feed.eventId = {"event-1", "e", true};
  feed.deviceId = {"Actuator 7", "d", true};
  // tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024. mktime() reads
  // the fields as local time, which keeps the expected 15:04:05 independent of the machine's time
  // zone; -1 leaves daylight saving to the library.
  std::tm local{};
  local.tm_year = 124;
  local.tm_mon = 0;
  local.tm_mday = 5;
  local.tm_hour = 15;
  local.tm_min = 4;
  local.tm_sec = 5;
  local.tm_isdst = -1;
  feed.timestamp = std::chrono::system_clock::from_time_t(std::mktime(&local));
  feed.feedEventType = std::move(topic);
  return feed;
}

using FeedResult = Result<std::vector<cloud::Feed>, cloud::CloudError>;

QCoro::Task<FeedResult> answer(FeedResult result, std::shared_ptr<FeedViewModel> model, std::vector<bool>* busyDuring) {
  // Noted before the fetch completes, the only moment at which the flag can be seen raised.
  busyDuring->push_back(model->isLoading.data());
  co_return result;
}

TEST(FeedControllerTest, TheBusyFlagOnlyWhileFetchingAndAFailureIsToldApart) {
  auto model = std::make_shared<FeedViewModel>();
  std::vector<bool> busyDuring;
  FeedResult next = FeedResult::success({event("ACCEPTED_DEVICE_TRANSFER", "a", "b")});
  // next is captured by reference, so assigning it below changes what the following refresh
  // receives.
  FeedControllerFactory factory([&] { return answer(next, model, &busyDuring); });
  auto controller = factory.create(model);
  int redraws = 0;
  Redraws observer([&] { ++redraws; });
  model->feeds.addObserver(&observer);

  test::runTask(controller->onRefreshFeed(true));
  EXPECT_EQ(model->feeds.data().size(), 1u);
  EXPECT_FALSE(model->isLoading.data());
  EXPECT_FALSE(model->loadFailed.data());

  next = FeedResult::error(cloud::CloudError::of(cloud::NoConnectionException()));
  test::runTask(controller->onRefreshFeed(false));  // pull-to-refresh: no busy flag
  EXPECT_TRUE(model->feeds.data().empty());
  EXPECT_TRUE(model->loadFailed.data());

  // An empty success and a failure both leave no feeds; only loadFailed tells them apart.
  next = FeedResult::success({});
  test::runTask(controller->onRefreshFeed(true));
  EXPECT_TRUE(model->feeds.data().empty());
  EXPECT_FALSE(model->loadFailed.data());
  EXPECT_EQ(busyDuring, (std::vector<bool>{true, false, true}));
  // Three refreshes give three redraws, although the last one replaces an empty list with an empty
  // list.
  EXPECT_EQ(redraws, 3);
  // The model was given a plain pointer and outlives the observer, so it has to let go of it here.
  model->feeds.removeObserver(&observer);
}

TEST(FeedCardTest, MessagesByEventKind) {
  auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  struct Row {
    cloud::Feed feed;
    FeedCardModel::Kind kind;
    std::string message;
    bool buttons;
  };
  // Two rows are edge cases: a missing old owner leaves its place empty, hence the two spaces in
  // "from  to", and a topic in lower case does not match and counts as unknown.
  const Row rows[] = {
      {event("INITIATED_DEVICE_TRANSFER", "anna", "ben"), FeedCardModel::Kind::transfer,
       "Actuator 7 was transferred to ben by anna.", true},
      {event("ACCEPTED_DEVICE_TRANSFER", std::nullopt, "ben"), FeedCardModel::Kind::success,
       "Actuator 7 was successfully transferred from  to ben.", false},
      {event("REJECTED_DEVICE_TRANSFER", "anna", "ben"), FeedCardModel::Kind::error,
       "Actuator 7 transfer was rejected by ben.", false},
      {event("initiated_device_transfer", "anna", "ben"), FeedCardModel::Kind::information, "Unknown event type", false},
  };
  for (const auto& row : rows) {
    const auto card = feedCardOf(row.feed, *texts);
    EXPECT_EQ(card.kind, row.kind);
    EXPECT_EQ(card.messageText(), row.message);
    EXPECT_EQ(card.acceptAndReject, row.buttons);
    EXPECT_EQ(card.timeText, "2024-01-05 15:04:05.000");
  }
}

}  // namespace
}  // namespace halvex::ui
