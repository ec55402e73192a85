#pragma once
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"

namespace halvex {
class UrlLauncher;
namespace settings {
class GeneralSettingsServices;
}
namespace ui_library {
class HalvexDialog;
}
}  // namespace halvex

namespace halvex::ui {

class RouteStack;

// The route stack of the nearest navigator view around a widget, or none.
RouteStack* nearestRouteStack(const QWidget* widget);

// A page's top row: the back button (its callback, else a pop of the nearest navigator), 12, the
// title, the trailing element, the subtitle in grey; 32 above and 16 below; wider than mobile a
// divider with 32 below it. With `padded`, inside the page padding.
class BackButtonHeader final : public QWidget {
  Q_OBJECT
public:
  struct Options {
    std::function<void()> onBack;
    bool padded = true;
    QString title;
    QString subtitle;
    QWidget* trailing = nullptr;
  };
  BackButtonHeader(const ui_library::Theme& theme, Options options, QWidget* parent = nullptr);
  bool showsDivider() const;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  QWidget* divider_ = nullptr;
  QWidget* dividerGap_ = nullptr;
};

// Builds its content for the window's width class, again whenever that class changes.
class AdaptiveBuilder final : public QWidget {
  Q_OBJECT
public:
  using Builder = std::function<QWidget*(ui_library::ScreenType)>;
  explicit AdaptiveBuilder(Builder builder, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  std::optional<ui_library::ScreenType> builtFor() const { return builtFor_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void rebuild(ui_library::ScreenType type);
  Builder builder_;
  QWidget* content_ = nullptr;
  std::optional<ui_library::ScreenType> builtFor_;
};

// A click on the scrolling child that no control inside takes clears the keyboard focus, which
// also closes the on-screen keyboard.
class RemovePrimaryFocusOnTap final : public QWidget {
  Q_OBJECT
public:
  explicit RemovePrimaryFocusOnTap(QScrollArea* child, QWidget* parent = nullptr);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void removeFocus();
  QScrollArea* child_;
};

// "Enable Cloud connection?": "Enable" starts storing the setting and, without waiting for it,
// runs `onEnabled`; "Cancel" runs `onCancel`. Closing the dialog is the callbacks' business.
ui_library::HalvexDialog* makeEnableCloudConnectionDialog(const ui_library::Theme& theme,
                                                          const l10n::AppLocalizations& texts,
                                                          std::shared_ptr<settings::GeneralSettingsServices> settings,
                                                          std::function<void()> onEnabled,
                                                          std::function<void()> onCancel);

// "No Internet connection" with "Retry" and "Cancel".
ui_library::HalvexDialog* makeNoInternetConnectionDialog(const ui_library::Theme& theme,
                                                         const l10n::AppLocalizations& texts,
                                                         std::function<void()> onRetry, std::function<void()> onCancel);

// Opens the maker's privacy-policy page, the registration's terms and conditions.
class WebsitePresenter {
public:
  explicit WebsitePresenter(std::shared_ptr<UrlLauncher> launcher);
  static std::string termsAndConditionsLink();
  // What the launcher answers: false when the page could not be opened (the launcher logged why).
  QCoro::Task<bool> presentTermsAndConditions();

private:
  std::shared_ptr<UrlLauncher> launcher_;
};

}  // namespace halvex::ui
