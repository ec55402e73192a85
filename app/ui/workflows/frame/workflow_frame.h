#pragma once
#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "halvex_ui_library/helpers/scroll_position_keeper.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"

namespace halvex::ui {
class Modal;
}

namespace halvex::ui::workflows {

// One button at the right of the footer.
struct FooterButton {
  QString text;
  std::function<void()> onPressed;
  bool enabled = true;
  bool primary = true;
  QString objectName;
};

// What one screen of a workflow shows in the frame.
struct WorkflowScreen {
  QWidget* body = nullptr;  // the frame owns it; giving the same widget again keeps it
  std::vector<FooterButton> buttons;
  std::function<void()> onBack;  // none: no back arrow
  bool closeEnabled = true;      // false while a read or write runs
  // The body brings its own footer and scrolls itself: in the dialog it takes the whole box
  // under the header, without the frame's padding.
  bool bodyHasFooter = false;
  // The body takes the dialog's height under the header, above the footer (a flow's status page
  // with its own scrolling).
  bool bodyFillsHeight = false;
};

// The shell of every workflow view. With a title: the workflow dialog (title, close and back,
// footer, body; 480 wide and at least 600 high, the whole window on mobile widths). Without
// one: a page whose close button sits in its header and whose footer is a bar at the bottom.
// A screen without buttons and back arrow gets an empty footer, which swallows Escape (the
// desktop's back gesture); otherwise Escape runs the screen's back action.
class WorkflowFrame final : public QWidget {
  Q_OBJECT
public:
  WorkflowFrame(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, std::optional<QString> title,
                std::function<void()> onClose, QWidget* parent = nullptr);
  void setScreen(WorkflowScreen screen);
  // The dialog's width and least height (480 and 600 unless a workflow needs more room).
  void setDialogSize(int width, int minHeight) {
    dialogWidth_ = width;
    dialogMaxWidth_ = width;
    dialogMinHeight_ = minHeight;
  }
  // The dialog grows up to this width where the window has room (the next screen set takes it).
  void setDialogMaxWidth(int width) { dialogMaxWidth_ = width; }

  bool isDialog() const { return title_.has_value(); }
  QWidget* body() const { return body_; }
  // The footer buttons of the current screen, in order.
  const std::vector<ui_library::HalvexButton*>& footerButtons() const { return buttons_; }
  ui_library::HalvexButton* backButton() const;
  ui_library::HalvexButton* closeButton() const;
  ui::Modal* modal() const { return modal_; }

  static constexpr int kDialogWidth = 480;
  static constexpr int kDialogMinHeight = 600;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  const ui_library::Theme& theme_;
  const l10n::AppLocalizations& texts_;
  std::optional<QString> title_;
  std::function<void()> onClose_;
  WorkflowScreen screen_;
  QPointer<QWidget> body_;
  QWidget* chrome_ = nullptr;
  ui::Modal* modal_ = nullptr;
  ui_library::ScrollPositionKeeper* scrollKeeper_ = nullptr;  // of the dialog's body, dies with it
  ui_library::HalvexModalFooter* pageFooter_ = nullptr;
  ui_library::HalvexButton* pageClose_ = nullptr;
  std::vector<ui_library::HalvexButton*> buttons_;
  int dialogWidth_ = kDialogWidth;
  int dialogMaxWidth_ = kDialogWidth;
  int dialogMinHeight_ = kDialogMinHeight;
};

}  // namespace halvex::ui::workflows
