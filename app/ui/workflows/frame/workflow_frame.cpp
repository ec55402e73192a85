/*
 * Builds the shell around a workflow's current screen, as a modal dialog when there is a title and
 * as a plain page otherwise. setScreen tears down the old shell and makes a new one around the
 * body, so buttons, footer and close button last only until the next call. The accessors read
 * whichever shell is current, and pointers taken from them must not be kept across setScreen. The
 * size setters only store numbers, which the next dialog built uses.
 */
#include "ui/workflows/frame/workflow_frame.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/halvex_close_button.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui::workflows {

WorkflowFrame::WorkflowFrame(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                             std::optional<QString> title, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(texts), title_(std::move(title)), onClose_(std::move(onClose)) {
  setObjectName("workflowFrame");
  // Lets the frame take the focus by click or Tab, so Escape can reach keyPressEvent even when no
  // child has it.
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
}

ui_library::HalvexButton* WorkflowFrame::backButton() const {
  // Null when the dialog has no footer. A page gets its footer in setScreen, so before the first
  // screen there is none either.
  if (modal_) return modal_->layout()->footer() ? modal_->layout()->footer()->backButton() : nullptr;
  return pageFooter_ ? pageFooter_->backButton() : nullptr;
}

ui_library::HalvexButton* WorkflowFrame::closeButton() const {
  if (modal_) return modal_->layout()->header()->closeButton();
  return pageClose_;
}

void WorkflowFrame::setScreen(WorkflowScreen screen) {
  // The body survives the rebuild of the chrome around it. A replaced body goes later, not with
  // the chrome: it may be the caller (a write flow reporting its success).
  if (body_ && body_ != screen.body) {
    body_->hide();
    body_->setParent(nullptr);
    body_->deleteLater();
  }
  // The same body in a new dialog stays where the user scrolled it (a live value, a pick).
  int keptScroll = 0;
  // Read before the old chrome is deleted, because the scroll keeper goes with it. A different
  // body starts at 0.
  if (scrollKeeper_ && body_ && body_ == screen.body) keptScroll = scrollKeeper_->kept();
  scrollKeeper_ = nullptr;
  // A kept body still sits inside the old chrome and would be destroyed by `delete chrome_` below.
  if (screen.body) screen.body->setParent(nullptr);
  body_ = screen.body;
  screen_ = std::move(screen);
  delete chrome_;
  chrome_ = nullptr;
  modal_ = nullptr;
  pageFooter_ = nullptr;
  pageClose_ = nullptr;
  buttons_.clear();

  for (const auto& spec : screen_.buttons) {
    ui_library::ButtonOptions options;
    options.text = spec.text;
    options.onPressed = spec.onPressed;
    options.isDisabled = !spec.enabled;
    ui_library::HalvexButton* button = spec.primary ? static_cast<ui_library::HalvexButton*>(new ui_library::PrimaryButton(theme_, options))
                                                    : new ui_library::SecondaryButton(theme_, options);
    if (!spec.objectName.isEmpty()) button->setObjectName(spec.objectName);
    buttons_.push_back(button);
  }
  std::function<void()> close;
  // With closing disabled `close` stays empty: the page then makes no close button and
  // closeButton() returns null there.
  if (screen_.closeEnabled) close = onClose_;

  if (isDialog()) {
    ModalOptions options;
    options.title = *title_;
    options.onClose = close;
    options.onBack = screen_.onBack;
    options.footerButtons = buttons_;
    options.body = body_;
    options.minWidth = dialogWidth_;
    // Not below the fixed width: a width of 480 with a maximum of 400 gives 480.
    options.maxWidth = std::max(dialogWidth_, dialogMaxWidth_);
    options.minHeight = dialogMinHeight_;
    options.bodyFillsHeight = screen_.bodyHasFooter || screen_.bodyFillsHeight;
    if (screen_.bodyHasFooter) options.contentInset = QMargins(0, 100, 0, 0);  // the header's room
    modal_ = new Modal(theme_, options, this);
    scrollKeeper_ = new ui_library::ScrollPositionKeeper(modal_->layout()->bodyArea(), keptScroll);
    chrome_ = modal_;
  } else {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addStretch();
    if (close) {
      // Chosen from the window's width at this moment; after a resize the kind of button changes
      // only when a screen is set again.
      if (ui_library::screenTypeOf(windowWidthOf(this)) == ui_library::ScreenType::mobile) {
        pageClose_ = new ui_library::HalvexCloseButton(theme_, close);
      } else {
        ui_library::ButtonOptions options;
        options.text = qtext(texts_.close());
        options.icon = ui_library::HalvexIcons::close;
        options.onPressed = close;
        pageClose_ = new ui_library::PrimaryButton(theme_, options);
      }
      pageClose_->setObjectName("workflowPageClose");
      header->addWidget(pageClose_);
    }
    column->addLayout(header);
    if (body_) column->addWidget(body_, 1);
    pageFooter_ = new ui_library::HalvexModalFooter(theme_, buttons_, screen_.onBack);
    column->addWidget(pageFooter_);
    chrome_ = page;
  }
  layout()->addWidget(chrome_);
  chrome_->show();
  // Changing a widget's parent hides it, so a kept body has to be shown again.
  if (body_) body_->show();
}

void WorkflowFrame::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Swallowed even without a back action, so a running write is never left by the keyboard.
    if (screen_.onBack) screen_.onBack();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace halvex::ui::workflows
