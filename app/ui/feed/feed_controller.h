#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/cloud_services.h"
#include "l10n/app_localizations.h"
#include "ui/feed/subject.h"

namespace halvex::ui {

// What the feed screen observes. A failed fetch is told apart from an empty feed.
struct FeedViewModel {
  Subject<std::vector<cloud::Feed>> feeds{{}};
  Subject<bool> isLoading{false};
  Subject<bool> loadFailed{false};
};

class FeedPresenter {
public:
  explicit FeedPresenter(std::shared_ptr<FeedViewModel> viewModel) : viewModel_(std::move(viewModel)) {}
  void showLoadingIndicator(bool show) { viewModel_->isLoading.setData(show); }
  void handleNewFeeds(std::vector<cloud::Feed> feeds) {
    viewModel_->loadFailed.setData(false);
    viewModel_->feeds.setData(std::move(feeds));
  }
  void handleFailure() {
    viewModel_->loadFailed.setData(true);
    viewModel_->feeds.setData({});
  }

private:
  std::shared_ptr<FeedViewModel> viewModel_;
};

// Where the events come from: the cloud's feed interface.
using FeedSource = std::function<QCoro::Task<Result<std::vector<cloud::Feed>, cloud::CloudError>>()>;

class FeedController {
public:
  FeedController(std::shared_ptr<FeedPresenter> presenter, FeedSource source)
      : presenter_(std::move(presenter)), source_(std::move(source)) {}
  // With `showLoading` the busy flag is raised during the fetch (not for pull-to-refresh).
  QCoro::Task<void> onRefreshFeed(bool showLoading);

private:
  std::shared_ptr<FeedPresenter> presenter_;
  FeedSource source_;
};

class FeedControllerFactory {
public:
  explicit FeedControllerFactory(FeedSource source) : source_(std::move(source)) {}
  std::shared_ptr<FeedController> create(std::shared_ptr<FeedViewModel> viewModel) const {
    return std::make_shared<FeedController>(std::make_shared<FeedPresenter>(std::move(viewModel)), source_);
  }

private:
  FeedSource source_;
};

enum class FeedEventType { initiatedDeviceTransfer, acceptedDeviceTransfer, rejectedDeviceTransfer };
// The kind whose cloud topic is exactly the text; none for any other.
std::optional<FeedEventType> feedEventTypeForIdentifier(const std::string& topic);

// One card of the feed, decided without widgets.
struct FeedCardModel {
  enum class Kind { transfer, success, error, information };
  enum class IconColor { normal, success, error };
  struct Part {
    std::string text;
    bool emphasised = false;  // device and owner texts
  };
  Kind kind = Kind::information;
  std::uint32_t iconCodePoint = 0;
  IconColor iconColor = IconColor::normal;
  std::vector<Part> message;
  bool acceptAndReject = false;
  std::string timeText;

  std::string messageText() const;
};

FeedCardModel feedCardOf(const cloud::Feed& feed, const l10n::AppLocalizations& texts);
// "2024-01-05 15:04:05.000", local time.
std::string feedTimeText(std::chrono::system_clock::time_point time);

}  // namespace halvex::ui
