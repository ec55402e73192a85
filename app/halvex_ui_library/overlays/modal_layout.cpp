/*
 * Stacks a modal's parts over each other: the scroll area fills the whole ModalLayout, and the
 * header and footer lie on top of its two ends. The holder inside the scroll area carries margins
 * from bodyPadding(), whose defaults leave room for both bars, so the body starts clear of the
 * header and slides under it when scrolled. The same margins feed sizeHint(). The bars paint their
 * own background, and the footer takes its paddings from the window's width, not from its own.
 */
#include "halvex_ui_library/overlays/modal_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/scroll_page_content.h"
#include "halvex_ui_library/helpers/styled_text.h"

namespace halvex::ui_library {
namespace {

ButtonOptions glyphButton(Glyph glyph, std::function<void()> onPressed, bool disabled = false) {
  ButtonOptions o;
  o.icon = glyph;
  o.onPressed = std::move(onPressed);
  o.isDisabled = disabled;
  return o;
}

}  // namespace

// Without `onClose` no button is built and closeButton() stays null, so callers have to check it.
// The margins leave the row 100 - 32 - 32 = 36 of height.
HalvexModalHeader::HalvexModalHeader(const Theme& theme, QString title, std::function<void()> onClose, bool closeDisabled,
                                     QWidget* parent)
    : QWidget(parent), background_(theme.extension<ModalTheme>().backgroundColor) {
  setObjectName("modalHeader");
  setFixedHeight(100);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 32, 24, 32);
  title_ = new StyledText(std::move(title), theme.extension<ModalTheme>().titleStyle, 1, Qt::AlignLeft | Qt::AlignVCenter, this);
  row->addWidget(title_, 1);
  if (onClose) {
    std::optional<QColor> colour;
    if (closeDisabled) colour = theme.disabledColor;
    close_ = new SecondaryIconButton(theme, glyphButton(HalvexIcons::close, std::move(onClose), closeDisabled), colour, this);
    close_->setObjectName("modalCloseButton");
    row->addWidget(close_);
  }
}

void HalvexModalHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

// Takes the buttons over as children. `back_` stays null without `onBack`, and the stretch after
// it pushes the buttons to the end of the row.
HalvexModalFooter::HalvexModalFooter(const Theme& theme, std::vector<HalvexButton*> buttons, std::function<void()> onBack,
                                     QWidget* parent)
    : QWidget(parent), buttons_(std::move(buttons)) {
  setObjectName("modalFooter");
  auto* row = new QHBoxLayout(this);
  row->setSpacing(0);
  if (onBack) {
    back_ = new SecondaryIconButton(theme, glyphButton(HalvexIcons::leftArrow, std::move(onBack)), std::nullopt, this);
    back_->setObjectName("modalBackButton");
    row->addWidget(back_, 0, Qt::AlignTop);
  }
  row->addStretch(1);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setParent(this);
    // Every button but the last is held at its preferred width, so on a tight row only the last
    // one gives way. With three buttons, 0 and 1 are held and 2 may shrink. The hint is read once,
    // here.
    if (i + 1 < buttons_.size()) buttons_[i]->setMinimumWidth(buttons_[i]->sizeHint().width());
    // A gap stands before each button, the first included. The pointers are kept because
    // applyWidthClass() resizes the gaps, and its call below already replaces this 12.
    gaps_.push_back(new QSpacerItem(12, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    row->addSpacerItem(gaps_.back());
    row->addWidget(buttons_[i], 0, Qt::AlignTop);
  }
  applyWidthClass();
}

int HalvexModalFooter::sidePadding(int windowWidth) { return isMobile(windowWidth) ? 16 : 32; }
int HalvexModalFooter::buttonSpacing(int windowWidth) { return isMobile(windowWidth) ? 8 : 12; }

// Runs from the constructor and again on each resize, as the footer may not sit in its final
// window when it is built. The cast relies on the constructor having installed a QHBoxLayout.
void HalvexModalFooter::applyWidthClass() {
  auto* row = static_cast<QHBoxLayout*>(layout());
  const int w = window()->width();
  row->setContentsMargins(sidePadding(w), 16, sidePadding(w), 16);
  for (QSpacerItem* gap : gaps_) gap->changeSize(buttonSpacing(w), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  // Changing a spacer's size does not tell the layout, which would go on using its cached sizes
  // without this.
  row->invalidate();
}

void HalvexModalFooter::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidthClass();
}

void HalvexModalFooter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette::white);
}

// `options` is moved into `options_` first, so everything below reads the member. The scroll area
// is created before the bars because later siblings are stacked higher; the other order would let
// the body cover them.
ModalLayout::ModalLayout(const Theme& theme, ModalLayoutOptions options, QWidget* parent)
    : QWidget(parent), background_(theme.extension<ModalTheme>().backgroundColor), options_(std::move(options)) {
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("modalBody");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* holder = new ScrollPageContent;
  holder->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(bodyPadding());
  // The stretch decides where a short body rests: above it in reverse mode, which pushes the body
  // to the bottom, else below it, which keeps the body at the top. A body that fills the height
  // gets the stretch factor itself.
  if (options_.reverse) column->addStretch(1);
  if (options_.body) column->addWidget(options_.body, options_.bodyFillsHeight ? 1 : 0);
  if (!options_.reverse && !options_.bodyFillsHeight) column->addStretch(1);
  scroll_->setWidget(holder);
  header_ = new HalvexModalHeader(theme, options_.title, options_.onClose, options_.closeDisabled, this);
  // bodyPadding() tests the same condition to reserve the footer's room, so the two must change
  // together.
  if (!options_.buttons.empty() || options_.onBack) footer_ = new HalvexModalFooter(theme, options_.buttons, options_.onBack, this);
  // The scroll bar has no proper range until the layout has run, so the jump to the end waits for
  // the event loop. With `scroll_` as context the call is dropped if the area dies first.
  if (options_.reverse)
    QTimer::singleShot(0, scroll_, [area = scroll_] { area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum()); });
}

// The pointer is cleared first, so a second call returns null. The caller owns the returned widget
// and has to show it again, since losing its parent hides it.
QWidget* ModalLayout::takeBody() {
  QWidget* body = options_.body;
  options_.body = nullptr;
  if (!body) return nullptr;
  if (auto* holder = scroll_->widget(); holder && holder->layout()) holder->layout()->removeWidget(body);
  body->setParent(nullptr);
  return body;
}

// A padding given in the options is used as it is, so it has to include the room for the bars. By
// default a body 200 high takes 100 + 200 + 68 = 368 with a footer and 300 without.
QMargins ModalLayout::bodyPadding() const {
  if (options_.bodyPadding) return *options_.bodyPadding;
  const bool hasFooter = !options_.buttons.empty() || options_.onBack;
  return QMargins(24, 100, 24, hasFooter ? 68 : 0);
}

void ModalLayout::setTitle(const QString& title) { header_->title()->setText(title); }

// Can only show or hide a button that was built; without `onClose` this does nothing.
void ModalLayout::setCloseVisible(bool visible) {
  if (header_->closeButton()) header_->closeButton()->setVisible(visible);
}

QSize ModalLayout::sizeHint() const {
  // The holder's margins already leave the header's and the footer's room.
  if (auto* holder = scroll_->widget()) return holder->sizeHint();
  return {0, 100};
}

// ModalLayout has no QLayout of its own, so the children are placed by hand. At a height of 600, a
// footer whose hint is 70 starts at 530.
void ModalLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scroll_->setGeometry(rect());
  header_->setGeometry(0, 0, width(), 100);
  if (footer_) {
    const int h = footer_->sizeHint().height();
    footer_->setGeometry(0, height() - h, width(), h);
  }
}

void ModalLayout::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

}  // namespace halvex::ui_library
