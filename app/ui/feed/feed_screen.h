#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "application/cloud_communication/authentication_service.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/feed/feed_controller.h"
#include "ui/navigation/route_stack.h"

class QVBoxLayout;

namespace halvex::ui {

class PullToRefreshArea;

// One event: its icon, the message (device and owners emphasised), the buttons of an initiated
// transfer and the time.
class FeedCardView final : public QWidget {
  Q_OBJECT
public:
  FeedCardView(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, const FeedCardModel& card,
               QWidget* parent = nullptr);
};

// A centred message under a busy indicator or an icon.
class EmptyFeed final : public QWidget {
  Q_OBJECT
public:
  EmptyFeed(const ui_library::Theme& theme, QString text, bool busy, std::uint32_t icon = 59772,
            QWidget* parent = nullptr);
};

// The list of a signed-in user: breadcrumb with refresh, then the cards, an empty feed or a
// failed fetch; it fetches when it appears.
class FeedView final : public QWidget, public Observer {
  Q_OBJECT
public:
  FeedView(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
           std::shared_ptr<FeedViewModel> model, std::shared_ptr<FeedController> controller, RouteStack* navigator,
           QWidget* parent = nullptr);
  ~FeedView() override;
  void rebuild() override;
  void refresh(bool showLoading);
  QWidget* content() const { return content_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  PullToRefreshArea* pullToRefresh(QWidget* content);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<FeedViewModel> model_;
  std::shared_ptr<FeedController> controller_;
  QWidget* divider_ = nullptr;
  QVBoxLayout* contentColumn_ = nullptr;
  QWidget* content_ = nullptr;
};

// The feed tab's page: the sign-in invitation while nobody is signed in, else the list.
class FeedScreen final : public QWidget {
  Q_OBJECT
public:
  // Puts the signed-out message (made by the factory it is given) together with the invitation to
  // sign in; none shows the message alone.
  using SignedOutPage = std::function<QWidget*(std::function<QWidget*()> message)>;

  FeedScreen(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
             std::shared_ptr<cloud::AuthenticationService> authentication, std::shared_ptr<FeedViewModel> model,
             std::shared_ptr<FeedController> controller, RouteStack* navigator, SignedOutPage signedOutPage = nullptr,
             QWidget* parent = nullptr);
  ~FeedScreen() override;
  bool showsFeed() const { return signedIn_; }

private:
  void showSignedIn(bool signedIn);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<FeedViewModel> model_;
  std::shared_ptr<FeedController> controller_;
  RouteStack* navigator_;
  SignedOutPage signedOutPage_;
  QWidget* shown_ = nullptr;
  bool signedIn_ = false;
  bool built_ = false;
  Subscription users_;
};

}  // namespace halvex::ui
