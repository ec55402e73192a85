/*
 * Implements small widgets that react to clicks, keys, size changes, the on-screen keyboard and
 * pulls. Two of them place their children by hand from the current size, so each resize goes
 * through their own code rather than a layout. The pull area turns drags and wheel turns into one
 * running distance, which release() compares with the trigger before it starts the refresh
 * coroutine. That coroutine can outlive its widget and checks a shared flag before it touches
 * members again.
 */
#include "ui/common/shell_pieces.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/scroll_page_content.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/tasks.h"
#include "ui/helpers/layout_rules.h"

namespace halvex::ui {

using namespace ui_library;

IconPopup::IconPopup(const Theme& theme, Glyph icon, HalvexDialogType type, QString title,
                     std::function<std::vector<QWidget*>()> content, QWidget* parent)
    : QWidget(parent), theme_(theme), icon_(icon), type_(type), title_(std::move(title)), content_(std::move(content)) {
  setCursor(Qt::PointingHandCursor);
  setFixedSize(24, 24);
}

IconPopup::~IconPopup() {
  // The dialog's close callback captures this icon, so the popup is taken down before the icon is
  // gone.
  if (popup_) popup_->remove();
}

void IconPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  HalvexIcons::paint(painter, rect(), icon_, theme_.iconColor);
}

void IconPopup::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the icon before the release opens nothing, as with an ordinary
  // button.
  if (rect().contains(event->position().toPoint())) open();
}

void IconPopup::open() {
  // Created at the first opening and kept for later ones. The content below is built anew each
  // time, so the callback has to return fresh widgets on every call.
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content_)
    for (QWidget* part : content_()) layout->addWidget(part);
  HalvexDialogOptions options;
  options.onCloseButtonPressed = [this] { popup_->remove(); };
  // Every use asks for the information kind; the others take their own colours.
  HalvexDialog* dialog = type_ == HalvexDialogType::warning ? HalvexDialog::warning(theme_, title_, column, options)
                         : type_ == HalvexDialogType::error ? HalvexDialog::error(theme_, title_, column, options)
                                                            : HalvexDialog::info(theme_, title_, column, options);
  popup_->show(dialog);
}

DismissOnKeyboardPressListener::DismissOnKeyboardPressListener(QWidget* child, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), child_(child), onDismiss_(std::move(onDismiss)) {
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
  child_->installEventFilter(this);
}

void DismissOnKeyboardPressListener::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // After the build, so key presses reach the dialog without a click into it first.
  QTimer::singleShot(0, this, [this] {
    if (!hasFocus() && !isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
  });
}

// Key presses that a focused control inside the child does not use travel up through its parents
// and reach the child, where they are caught. Returning true ends the journey there, so
// keyPressEvent() does not call onDismiss_ a second time for the same press.
bool DismissOnKeyboardPressListener::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && event->type() == QEvent::KeyPress) {
      if (onDismiss_) onDismiss_();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Handles the case where the listener itself has the focus, as it does after showEvent() has taken
// it.
void DismissOnKeyboardPressListener::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (onDismiss_) onDismiss_();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

RemoveWidgetOnConstraints::RemoveWidgetOnConstraints(Builder builder, int preferredHeight, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)), preferredHeight_(preferredHeight) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  ui_library::ScrollPageContent::markSqueezable(this);
}

void RemoveWidgetOnConstraints::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Built again for each size, as its builder sees the space it has.
  if (content_) {
    // Hidden at once, since deleteLater() waits for the event loop and the old content would
    // otherwise show beside the new. The pointer is cleared so that content() is null when the box
    // stays empty.
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
  if (height() < kMinimumHeightForPictures || !builder_) return;
  content_ = builder_(size());
  if (!content_) return;
  content_->setParent(this);
  // No layout manages the content. Its geometry cannot go stale, because every resize builds it
  // again. State held in the content's widgets is lost with each resize, so it has to live outside
  // them.
  content_->setGeometry(rect());
  content_->show();
}

DeviceViewContentAndFooter::DeviceViewContentAndFooter(QWidget* content, QWidget* footer, QWidget* parent)
    : QWidget(parent), content_(content), footer_(footer) {
  content_->setParent(this);
  footer_->setParent(this);
  // Keeps the footer above the content where the two overlap.
  footer_->raise();
  if (auto* input = QGuiApplication::inputMethod()) {
    keyboardVisible_ = input->isVisible();
    connect(input, &QInputMethod::visibleChanged, this, [this] { setKeyboardVisible(QGuiApplication::inputMethod()->isVisible()); });
  }
  place();
}

void DeviceViewContentAndFooter::setKeyboardVisible(bool visible) {
  keyboardVisible_ = visible;
  place();
}

void DeviceViewContentAndFooter::resizeEvent(QResizeEvent* event) {
  place();
  QWidget::resizeEvent(event);
}

// With a height of 600 and no keyboard the content gets 552. A footer 64 high starts at 536 and so
// covers the last 16 of it; one 48 high or less covers nothing. With the keyboard showing, the
// content gets all 600.
void DeviceViewContentAndFooter::place() {
  footer_->setVisible(!keyboardVisible_);
  const int bottom = keyboardVisible_ ? 0 : kFooterSpace;
  content_->setGeometry(0, 0, width(), std::max(0, height() - bottom));
  const int footerHeight = footer_->sizeHint().expandedTo(footer_->minimumSize()).height();
  footer_->setGeometry(0, height() - footerHeight, width(), footerHeight);
}

PullToRefreshArea::PullToRefreshArea(const Theme& theme, std::function<QCoro::Task<void>()> onRefresh, QWidget* parent)
    : QScrollArea(parent), onRefresh_(std::move(onRefresh)), spinner_(new HalvexSpinner(theme, true, viewport())) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  spinner_->setFixedSize(40, 40);
  spinner_->hide();
  placeSpinner();
}

void PullToRefreshArea::placeSpinner() {
  spinner_->move((viewport()->width() - spinner_->width()) / 2, 24);
  // Content set after construction is stacked above the spinner, so it is raised again at each
  // placement.
  spinner_->raise();
}

void PullToRefreshArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  placeSpinner();
}

void PullToRefreshArea::pull(double distance) {
  if (verticalScrollBar()->value() > verticalScrollBar()->minimum()) return;  // only at the top
  // Moving back up shortens the pull, but not below zero: 50 and then -70 leaves 0, so the next 80
  // down is enough to trigger.
  pulled_ = std::max(0.0, pulled_ + distance);
}

void PullToRefreshArea::release() {
  const bool trigger = pulled_ >= kTrigger;
  // Cleared whether or not a refresh starts, so a pull made during a refresh is dropped and not
  // saved for later.
  pulled_ = 0;
  if (trigger && !refreshing_) fireAndForget(refresh());
}

QCoro::Task<void> PullToRefreshArea::refresh() {
  // A copy of the shared flag, kept in the coroutine's own frame. The destructor sets it to false,
  // and after the await it is read before any member is used.
  auto alive = alive_;
  refreshing_ = true;
  spinner_->show();
  placeSpinner();
  try {
    if (onRefresh_) co_await onRefresh_();
  } catch (...) {
    // A failed refresh also ends the busy state, or no later pull could start one; the exception
    // then goes on to whoever awaits the task.
    if (*alive) {
      refreshing_ = false;
      spinner_->hide();
    }
    throw;
  }
  if (!*alive) co_return;
  refreshing_ = false;
  spinner_->hide();
}

void PullToRefreshArea::mousePressEvent(QMouseEvent* event) {
  pressY_ = event->position().y();
  QScrollArea::mousePressEvent(event);
}

void PullToRefreshArea::mouseMoveEvent(QMouseEvent* event) {
  if (pressY_) {
    pull(event->position().y() - *pressY_);
    // Moves on with the pointer, so each event adds only its own step. A press at 100 with moves
    // to 130 and 185 adds 30 and 55, together 85, which is enough to trigger.
    pressY_ = event->position().y();
  }
  QScrollArea::mouseMoveEvent(event);
}

void PullToRefreshArea::mouseReleaseEvent(QMouseEvent* event) {
  pressY_.reset();
  release();
  QScrollArea::mouseReleaseEvent(event);
}

void PullToRefreshArea::wheelEvent(QWheelEvent* event) {
  const bool atTop = verticalScrollBar()->value() == verticalScrollBar()->minimum();
  if (atTop && event->angleDelta().y() > 0) {
    // Every wheel notch past the top pulls; the refresh starts once the pull is long enough.
    pull(event->angleDelta().y() / 2.0);
    // A wheel has no release event, so it is called here. A usual notch of 120 counts as 60: the
    // first stays below 80, the second reaches 120 and starts the refresh.
    if (pulled_ >= kTrigger) release();
    event->accept();
    return;
  }
  // Scrolling down, or anywhere below the top, discards what had been pulled so far.
  pulled_ = 0;
  QScrollArea::wheelEvent(event);
}

}  // namespace halvex::ui
