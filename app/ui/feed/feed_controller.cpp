/*
 * Loads the feed for a presenter and turns feed entries into card models. onRefreshFeed() awaits
 * the source and hands the presenter either the list or a failure. feedCardOf() maps one entry to
 * a kind, an icon and message parts, using feedEventTypeForIdentifier() to choose the case and
 * feedTimeText() for the time.
 */
#include "ui/feed/feed_controller.h"

#include <ctime>

namespace halvex::ui {

QCoro::Task<void> FeedController::onRefreshFeed(bool showLoading) {
  // Copied to a local so that nothing after the co_await reads a member of the controller.
  auto presenter = presenter_;
  presenter->showLoadingIndicator(showLoading);
  auto fetching = source_();
  auto result = co_await std::move(fetching);
  presenter->showLoadingIndicator(false);
  if (result.isSuccess()) {
    // A success without a list counts as an empty feed, not as a failure.
    presenter->handleNewFeeds(result.successResponse().value_or(std::vector<cloud::Feed>{}));
  } else {
    presenter->handleFailure();
  }
}

std::optional<FeedEventType> feedEventTypeForIdentifier(const std::string& topic) {
  if (topic == "INITIATED_DEVICE_TRANSFER") return FeedEventType::initiatedDeviceTransfer;
  if (topic == "ACCEPTED_DEVICE_TRANSFER") return FeedEventType::acceptedDeviceTransfer;
  if (topic == "REJECTED_DEVICE_TRANSFER") return FeedEventType::rejectedDeviceTransfer;
  // The comparison is exact and case-sensitive; any other topic ends up as the unknown card in
  // feedCardOf().
  return std::nullopt;
}

std::string FeedCardModel::messageText() const {
  std::string text;
  // Joined without separators, because the parts carry their own spaces.
  for (const auto& part : message) text += part.text;
  return text;
}

std::string feedTimeText(std::chrono::system_clock::time_point time) {
  // strftime has no field for milliseconds, so they are taken separately: 1234 ms after the epoch
  // leaves 234.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  // Converts to the machine's local time zone and writes into the caller's struct, not into a
  // shared static one.
  localtime_r(&seconds, &local);
  char buffer[40];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  char result[48];
  // Padding to three digits matters: 5 ms must read ".005", not ".5".
  std::snprintf(result, sizeof result, "%s.%03d", buffer, static_cast<int>(millis < 0 ? millis + 1000 : millis));
  return result;
}

FeedCardModel feedCardOf(const cloud::Feed& feed, const l10n::AppLocalizations& t) {
  using Part = FeedCardModel::Part;
  const std::string device = feed.deviceId.idStr;
  // An absent owner becomes empty text, so the messages below need no further checks.
  const std::string oldOwner = feed.oldOwner ? feed.oldOwner->idStr : "";
  const std::string newOwner = feed.newOwner ? feed.newOwner->idStr : "";
  FeedCardModel card;
  card.timeText = feedTimeText(feed.timestamp);
  const auto kind = feedEventTypeForIdentifier(feed.feedEventType);
  if (!kind) {
    card.kind = FeedCardModel::Kind::information;
    card.iconCodePoint = 59772;
    card.message = {Part{std::string(t.feedEventTypeUnknown()), false}};
    return card;
  }
  switch (*kind) {
    case FeedEventType::initiatedDeviceTransfer:
      card.kind = FeedCardModel::Kind::transfer;
      card.iconCodePoint = 59798;
      card.acceptAndReject = true;
      // The flag is true for device and owner ids and false for the words between them. With
      // device D, new owner N and old owner O, the order is D, the initiated text, N, "by", O.
      card.message = {Part{device, true}, Part{" " + std::string(t.feedEventTypeTransferInitiated()) + " ", false},
                      Part{newOwner, true}, Part{" " + std::string(t.by()) + " ", false}, Part{oldOwner, true},
                      Part{".", false}};
      break;
    case FeedEventType::acceptedDeviceTransfer:
      card.kind = FeedCardModel::Kind::success;
      card.iconCodePoint = 59754;
      card.iconColor = FeedCardModel::IconColor::success;
      // The owners swap places compared with the initiated case: the old one comes first, then
      // "to" and the new one.
      card.message = {Part{device, true}, Part{" " + std::string(t.feedEventTypeTransferAccepted()) + " ", false},
                      Part{oldOwner, true}, Part{" " + std::string(t.to()) + " ", false}, Part{newOwner, true},
                      Part{".", false}};
      break;
    case FeedEventType::rejectedDeviceTransfer:
      card.kind = FeedCardModel::Kind::error;
      card.iconCodePoint = 59693;
      card.iconColor = FeedCardModel::IconColor::error;
      // Names only the new owner; the old one does not appear in this message.
      card.message = {Part{device, true}, Part{" " + std::string(t.feedEventTypeTransferRejected()) + " ", false},
                      Part{newOwner, true}, Part{".", false}};
      break;
  }
  return card;
}

}  // namespace halvex::ui
