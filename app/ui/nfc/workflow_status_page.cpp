/*
 * Builds a status page from its parameters and builds it again when the window crosses a size
 * limit. A resize runs `adapt`, which compares the current `layoutKey` with that of the last
 * build; on a difference `build` deletes the whole content and makes it anew, with
 * `buildStatusArea` supplying the texts and picture. The parameters stay unchanged throughout, so
 * they are the only source for each rebuild, and pointers to parts are valid only until the next
 * one. The page also reports to the screen state holder when shown and when destroyed.
 */
#include "ui/nfc/workflow_status_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "ui/common/common_widgets.h"
#include "ui/common/lifecycle_animation.h"
#include "ui/helpers/layout_rules.h"
#include "ui/screen_layout/screen_cubit.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

// The limits follow the window, not the page, which may be only a part of it.
int windowHeightOf(const QWidget* widget) {
  const QWidget* window = widget->window();
  return window != nullptr ? window->height() : widget->height();
}

// What decides the page's arrangement; a change rebuilds it.
int layoutKey(int width, int height) {
  // Each limit has its own bit, so crossing one changes the key. A window of 800 by 700 gives 2 +
  // 4 + 8 = 14, one of 360 by 640 gives 1 + 8 = 9.
  return (width < WorkflowStatusPage::kNarrowScrollWidth ? 1 : 0) | (width > 481 ? 2 : 0) | (width > 769 ? 4 : 0) |
         (height > 600 ? 8 : 0);
}

}  // namespace

WorkflowStatusPage::WorkflowStatusPage(const Theme& theme, WorkflowPageParams params, QWidget* parent)
    : QWidget(parent), theme_(theme), params_(std::move(params)) {
  // Without a focus policy the page could not take the focus by click or tab and receive Escape
  // itself.
  setFocusPolicy(Qt::StrongFocus);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  build();
}

// Undoes what the page set on the home tab, so the connect button does not outlive the error page
// that asked for it.
WorkflowStatusPage::~WorkflowStatusPage() {
  if (params_.screen) {
    params_.screen->setConnectDeviceButtonVisibleOnHomeTab(false);
    params_.screen->setMobileRightWidget(nullptr);
  }
}

// The limit of 600 is also in `layoutKey`, so a window that crosses it gets a picture of the new
// height.
int WorkflowStatusPage::fixedPictureHeight(int windowHeight, bool hasMessage) {
  if (windowHeight > 600) return 190;
  return hasMessage ? 100 : 150;
}

bool WorkflowStatusPage::showsPicture() const {
  if (fixed_) return true;
  return responsive_ && responsive_->isPictureShown();
}

void WorkflowStatusPage::showEvent(QShowEvent* event) {
  if (params_.screen) params_.screen->setConnectDeviceButtonVisibleOnHomeTab(params_.showsErrorOptions);
  QWidget::showEvent(event);
}

// The key is accepted even when `onBack` is empty; otherwise it would pass on to the parent, and a
// dialog closes on Escape.
void WorkflowStatusPage::keyPressEvent(QKeyEvent* event) {
  // The system's back request never leaves the page; it runs the page's back action.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    if (params_.onBack) params_.onBack();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void WorkflowStatusPage::resizeEvent(QResizeEvent* event) {
  adapt();
  QWidget::resizeEvent(event);
}

// The side margins are set on each call, not only after a rebuild, since they depend on the exact
// width.
void WorkflowStatusPage::adapt() {
  const int width = windowWidthOf(this), height = windowHeightOf(this);
  const int key = layoutKey(width, height);
  if (key != builtForWidthClass_) build();
  const int side = params_.inModal ? 0 : static_cast<int>(responsiveHorizontalPadding(width));
  column_->setContentsMargins(side, 0, side, 0);
}

QWidget* WorkflowStatusPage::buildStatusArea() {
  const int width = windowWidthOf(this), height = windowHeightOf(this);
  const bool centredItems = width > 481;
  // At a width of 360 with `scrollOnNarrow` the column scrolls, and the picture is left out unless
  // `keepImage` is set.
  scrolling_ = params_.scrollOnNarrow && width < kNarrowScrollWidth;
  const bool withPicture = params_.keepImage || !scrolling_;

  auto* area = new QWidget;
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // With `centreOnlyWhenTall`, a page 500 high with a message starts at the top; without a message
  // it is centred.
  const bool centredVertically =
      !params_.inModal && (!params_.centreOnlyWhenTall || height >= 600 || params_.message.isEmpty());
  if (centredVertically) layout->addStretch(1);

  const Qt::Alignment textAlignment = (centredItems ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
  title_ = new StyledText(params_.title, theme_.textTheme.titleSmall, 4, textAlignment);
  layout->addWidget(title_);
  layout->addSpacing(8);
  message_ = new QLabel(params_.message);
  message_->setTextFormat(Qt::RichText);
  message_->setWordWrap(true);
  message_->setAlignment(textAlignment);
  message_->setFont(theme_.extension<ParagraphTheme>().textStyle.font());
  message_->setOpenExternalLinks(false);
  layout->addWidget(message_);

  // Both stay null when the picture is dropped, which `showsPicture` relies on.
  responsive_ = nullptr;
  fixed_ = nullptr;
  if (withPicture) {
    QWidget* symbol = makeStatusSymbol(theme_, params_.status);
    if (params_.inModal) {
      fixed_ = new WorkflowFixedImageWidget(symbol, params_.image, fixedPictureHeight(height, !params_.message.isEmpty()));
      layout->addWidget(fixed_);
    } else {
      responsive_ = new WorkflowResponsiveImageWidget(params_.image, symbol, true, centredItems);
      // The picture widget has a minimum size hint of zero and shows nothing below 150 of free
      // height. A minimum of 24 + 250 = 274 keeps it at full scale inside the scroll area.
      if (scrolling_) responsive_->setMinimumHeight(WorkflowResponsiveImageWidget::kTopGap + WorkflowResponsiveImageWidget::kMaximumHeight);
      layout->addWidget(responsive_);
    }
  }
  layout->addSpacing(params_.inModal ? 192 : 12);
  // In a dialog only this lower stretch exists, which keeps the content at the top.
  if (centredVertically || params_.inModal) layout->addStretch(1);

  if (!scrolling_) return area;
  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  // Lets the area follow the width of the viewport, so the message wraps instead of running off
  // sideways.
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(area);
  return scroll_;
}

void WorkflowStatusPage::build() {
  builtForWidthClass_ = layoutKey(windowWidthOf(this), windowHeightOf(this));
  // Deleting the content deletes its child widgets too, so the pointers to parts are cleared
  // below; several are set again only under a condition.
  if (content_) {
    column_->removeWidget(content_);
    delete content_;
  }
  band_ = nullptr;
  back_ = nullptr;
  cancel_ = nullptr;
  options_ = nullptr;
  scroll_ = nullptr;

  content_ = new QWidget(this);
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(0, 0, 0, 0);
  auto* inner = new QWidget;
  // Above 769 the column is 512 wide and the equal stretches centre it; below, the factor of 100
  // against 1 and 1 gives it nearly the full width.
  if (windowWidthOf(this) > 769) inner->setFixedWidth(512);
  row->addStretch(1);
  row->addWidget(inner, windowWidthOf(this) > 769 ? 0 : 100);
  row->addStretch(1);
  auto* layout = new QVBoxLayout(inner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The workflow band wins when a back header is asked for as well.
  if (params_.inWorkflow) {
    band_ = new QWidget;
    band_->setFixedHeight(kWorkflowBand);
    layout->addWidget(band_);
  } else if (params_.showBackHeader) {
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 16, 0, 16);
    auto onBack = params_.onBack;
    back_ = makeBackButton(theme_, [onBack] {
      // Calling an empty std::function throws, and the header can be shown without a back action.
      if (onBack) onBack();
    });
    headerRow->addWidget(back_);
    headerRow->addStretch(1);
    layout->addWidget(header);
  }

  statusHolder_ = buildStatusArea();
  layout->addWidget(statusHolder_, 1);

  if (params_.makeOptions) {
    // Called at each build, so it must return a new widget every time; the previous one was
    // deleted with the old content.
    options_ = params_.makeOptions();
    layout->addWidget(options_);
    layout->addSpacing(32);
  }
  // While cancelling, the button stays in place but is disabled, so a second press does nothing.
  if (params_.onCancel) {
    ButtonOptions options;
    options.text = params_.isCancelling ? params_.cancellingText : params_.cancelText;
    options.isDisabled = params_.isCancelling;
    // The small loader, greyed like the disabled button it sits in.
    if (params_.isCancelling) options.leading = halvexLoader(theme_, params_.cancellingText, theme_.disabledColor);
    auto onCancel = params_.onCancel;
    options.onPressed = [onCancel] { onCancel(); };
    cancel_ = new SecondaryButton(theme_, options);
    layout->addWidget(cancel_);
    layout->addSpacing(32);
  }
  column_->addWidget(content_);
  // A child made after its parent is already visible starts hidden in Qt, as happens on a rebuild.
  content_->show();
}

}  // namespace halvex::ui
