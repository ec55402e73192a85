#pragma once
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui::workflows {

// The entry through which the device view opens a workflow as a dialog over its window: tapping
// outside does nothing; only the workflow closes it (its close, back on the first screen, finish).
//
//   showWorkflowDialog(window, theme, [&](std::function<void()> close) {
//     return new ConfiguredWorkflowWidget(theme, texts, deviceView, name, title, close);
//   }, [] { /* enable the tab bar again */ });
//
// `build` gets the action the view calls to go away; `onClosed` runs once it has gone.
void showWorkflowDialog(QWidget* window, const ui_library::Theme& theme,
                        const std::function<QWidget*(std::function<void()> close)>& build,
                        std::function<void()> onClosed = nullptr);

// Owns the popup of one shown workflow; removes itself with the popup.
class WorkflowDialogHost final : public QObject {
  Q_OBJECT
public:
  WorkflowDialogHost(QWidget* window, const ui_library::Theme& theme, std::function<void()> onClosed);
  void show(QWidget* view);
  void close();
  bool isShown() const { return popup_ && popup_->isShown(); }

private:
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  std::function<void()> onClosed_;
  bool closed_ = false;
};

}  // namespace halvex::ui::workflows
