#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/device_view/debug_data/debug_data_cubit.h"

namespace halvex::ui_library {
class HalvexOverlay;
}

namespace halvex::ui {

// The statistics box: purple, white small lines, a close glyph; lets clicks through elsewhere.
class DebugToast final : public QWidget {
  Q_OBJECT
public:
  DebugToast(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
             const DebugDataState& state, std::function<void()> onClose, QWidget* parent = nullptr);
  ~DebugToast() override;
  QStringList lines() const { return lines_; }
  // What takes the close tap: the only part of the box that reacts to pointer input.
  QWidget* closeGlyph() const { return close_; }

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

private:
  void placeCloseGlyph();

  QStringList lines_;
  QWidget* closeIcon_ = nullptr;
  QPointer<QWidget> close_;
};

// Shows the statistics box in the window's overlay while the state says open; rebuilt with
// every state; the close glyph switches the setting off.
class DebugDataWidget final : public QWidget {
  Q_OBJECT
public:
  DebugDataWidget(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                  std::shared_ptr<DebugDataCubit> cubit, std::function<void()> switchOff, QWidget* parent);
  ~DebugDataWidget() override;
  DebugToast* toast() const { return toast_; }

private:
  void onState(const DebugDataState& state);
  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<DebugDataCubit> cubit_;
  std::function<void()> switchOff_;
  std::unique_ptr<ui_library::HalvexOverlay> overlay_;
  DebugToast* toast_ = nullptr;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui
