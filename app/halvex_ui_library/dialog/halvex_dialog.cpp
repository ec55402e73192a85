/*
 * Builds a dialog as a framed card centred inside a larger widget. The factories pick the colour
 * for the kind and adjust the options; the constructor then stacks header, body and action row in
 * the card. The icon, content and buttons passed in are reparented into the dialog, so Qt deletes
 * them with it. Each resize first arranges the buttons and then sizes and places the card.
 */
#include "halvex_ui_library/dialog/halvex_dialog.h"

#include <QBoxLayout>
#include <QPainter>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/buttons/halvex_close_button.h"
#include "halvex_ui_library/helpers/styled_text.h"

namespace halvex::ui_library {
namespace {

class DialogCard : public QWidget {
public:
  DialogCard(QColor frame, QWidget* parent) : QWidget(parent), frame_(std::move(frame)) { setObjectName("dialogCard"); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(frame_, 1));
    painter.setBrush(palette::white);
    // Half a pixel in, so that the 1-wide pen falls wholly inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }

private:
  QColor frame_;
};

}  // namespace

HalvexDialog* HalvexDialog::warning(const Theme& theme, QString title, QWidget* content, HalvexDialogOptions o) {
  return new HalvexDialog(theme, std::move(title), content, SemanticColors::light().warning.value, std::move(o));
}

HalvexDialog* HalvexDialog::error(const Theme& theme, QString title, QWidget* content, HalvexDialogOptions o) {
  // Drops the caller's inset, so resizeEvent() falls back to horizontalInset().
  o.insetPadding.reset();
  return new HalvexDialog(theme, std::move(title), content, SemanticColors::light().error.value, std::move(o));
}

HalvexDialog* HalvexDialog::info(const Theme& theme, QString title, QWidget* content, HalvexDialogOptions o) {
  o.insetPadding.reset();
  // An info dialog takes no secondary button. One passed in is destroyed here, so the caller must
  // not use it afterwards.
  delete o.secondaryButton;
  o.secondaryButton = nullptr;
  return new HalvexDialog(theme, std::move(title), content, SemanticColors::light().info.value, std::move(o));
}

// card_ is built from kindColor_, because the parameter has been moved from by then. Members are
// initialised in declaration order, so kindColor_ has to be declared before card_.
HalvexDialog::HalvexDialog(const Theme& theme, QString title, QWidget* content, QColor kindColor,
                           HalvexDialogOptions options, QWidget* parent)
    : QWidget(parent), kindColor_(std::move(kindColor)), options_(std::move(options)), card_(new DialogCard(kindColor_, this)) {
  setObjectName("halvexDialog");
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(card_);
  header->setObjectName("dialogHeader");
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(24, 24, 24, 16);
  row->setSpacing(0);
  if (options_.icon) {
    options_.icon->setParent(header);
    row->addWidget(options_.icon, 0, Qt::AlignTop);
    row->addSpacing(12);
  }
  // The stretch of 1 gives the title the spare width and keeps the close button at the right edge.
  row->addWidget(new StyledText(title, theme.dialogTitleStyle.withColor(kindColor_), 0, Qt::AlignLeft | Qt::AlignVCenter,
                                header), 1);
  if (options_.onCloseButtonPressed) {
    row->addSpacing(8);
    closeButton_ = new HalvexCloseButton(theme, options_.onCloseButtonPressed, std::nullopt, header);
    row->addWidget(closeButton_, 0, Qt::AlignTop);
  }
  column->addWidget(header);
  if (content) {
    auto* body = new QWidget(card_);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(24, 0, 24, 24);
    content->setParent(body);
    bodyLayout->addWidget(content);
    column->addWidget(body);
  }
  // With neither button there is no action row, the case placeButtons() returns early for.
  if (options_.primaryButton || options_.secondaryButton) {
    actions_ = new QWidget(card_);
    actions_->setObjectName("dialogActions");
    auto* box = new QBoxLayout(QBoxLayout::LeftToRight, actions_);
    box->setContentsMargins(16, 16, 16, 16);
    box->setSpacing(8);
    for (HalvexButton* b : {options_.primaryButton, options_.secondaryButton})
      if (b) {
        b->setParent(actions_);
        box->addWidget(b);
      }
    column->addWidget(actions_);
  }
}

// At 392 the inset is (392 - 360) / 2 = 16, so it meets the fixed 16 used below that without a
// jump. A width of 500 gives 70 on each side and a card of 360; 390 gives 16 and a card of 358.
int HalvexDialog::horizontalInset(int windowWidth) { return windowWidth >= 392 ? (windowWidth - 360) / 2 : 16; }

int HalvexDialog::rowThreshold(double factor) {
  if (factor < 1) return 250;
  if (factor == 1) return 300;
  return 350;
}

// Compares the width of the whole dialog, not of the card: at factor 1 and the default inset, a
// dialog 300 wide still uses a row though its card is 268.
bool HalvexDialog::buttonsInRow() const { return width() >= rowThreshold(options_.textScaleFactor); }

void HalvexDialog::placeButtons() {
  if (!actions_) return;
  auto* box = static_cast<QBoxLayout*>(actions_->layout());
  const bool row = buttonsInRow();
  box->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  for (HalvexButton* b : {options_.primaryButton, options_.secondaryButton})
    if (b) {
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      b->setMinimumWidth(0);
      // Side by side the buttons share the width equally; stacked, they get no stretch in height.
      box->setStretchFactor(b, row ? 1 : 0);
    }
}

void HalvexDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Has to come before the measuring below, since a row and a stack of buttons need different card
  // heights.
  placeButtons();
  const QMargins inset = options_.insetPadding.value_or(QMargins(horizontalInset(width()), 0, horizontalInset(width()), 0));
  const int cardWidth = std::max(0, width() - inset.left() - inset.right());
  card_->layout()->activate();
  // The card is cut to the height between the insets, and what is left over is halved to centre
  // it: 600 high without vertical insets and a card of 200 puts its top at 200.
  const int cardHeight = std::min(card_->layout()->totalHeightForWidth(cardWidth), height() - inset.top() - inset.bottom());
  card_->setGeometry(inset.left(), inset.top() + (height() - inset.top() - inset.bottom() - cardHeight) / 2, cardWidth,
                     cardHeight);
}

// Draws nothing around the card, which paints its own box.
void HalvexDialog::paintEvent(QPaintEvent*) {}

}  // namespace halvex::ui_library
