/*
 * Declares the frame widget, which keeps one body and swaps the header and bottom bar around it.
 * What it shows follows the two cubits and the window width, and the model last drawn stays
 * readable.
 */
#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/screen_layout/screen_layout_model.h"

class QVBoxLayout;

namespace halvex::ui {

// The frame around the main screen's content: the mobile header and bottom bar below 481, the
// 96-high header with the tabs on wider windows, and the connect-device button.
class ScreenLayoutView final : public QWidget {
  Q_OBJECT
public:
  ScreenLayoutView(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                   std::shared_ptr<ScreenCubit> screen, std::shared_ptr<NavigationCubit> navigation, QWidget* body,
                   std::function<void()> onConnectDevice, QWidget* parent = nullptr);
  ~ScreenLayoutView() override;

  // This and bottomBar() point to widgets that a rebuild replaces, so read them afresh each time.
  // bottomBar() is null on wider layouts and while the navigation is hidden.
  QWidget* header() const { return header_; }
  QWidget* bottomBar() const { return bottomBar_; }
  QWidget* body() const { return body_; }
  const ScreenLayoutModel& model() const { return model_; }
  bool isMobileLayout() const { return builtFor_ == ui_library::ScreenType::mobile; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void rebuild();
  QWidget* rightElement(bool mobile);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<ScreenCubit> screen_;
  std::shared_ptr<NavigationCubit> navigation_;
  // Placed in the view's layout, which makes it a child of the view.
  QWidget* body_;
  std::function<void()> onConnectDevice_;
  QVBoxLayout* column_;
  // QPointer turns null by itself when the widget is destroyed.
  QPointer<QWidget> header_;
  QPointer<QWidget> bottomBar_;
  ScreenLayoutModel model_;
  // Empty only until the constructor's first rebuild().
  std::optional<ui_library::ScreenType> builtFor_;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui
