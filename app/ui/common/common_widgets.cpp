/*
 * Supplies building blocks for the app's screens: width and visibility helpers, padding that
 * follows the window, a scrolling page above a fixed footer, a card, icon buttons, the logo and a
 * modal. They stand largely alone. The modal has the longest path: a resize or new size bounds
 * lead to placeBox(), which asks boxFor() for the box and then sets the layout's geometry and its
 * rounded mask.
 */
#include "ui/common/common_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/scroll_page_content.h"
#include "shared/assets/delivered_assets.h"
#include "ui/helpers/layout_rules.h"

namespace halvex::ui {

using namespace ui_library;

// A widget without a parent is its own window, so until it is placed this gives its own width.
int windowWidthOf(const QWidget* widget) {
  const QWidget* window = widget->window();
  return window != nullptr ? window->width() : widget->width();
}

// On a widget without a parent, show() would open a separate window, so there only the mark left
// by an earlier hide() is cleared.
void showWithinParent(QWidget* widget, bool shown) {
  if (!shown) {
    widget->hide();
  } else if (widget->parentWidget()) {
    widget->show();
  } else {
    // Not explicitly hidden any more: the widget shows with its future parent.
    widget->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
  }
}

ResponsiveHorizontalPadding::ResponsiveHorizontalPadding(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 0, 16, 0);
  layout->addWidget(child);
}

void ResponsiveHorizontalPadding::resizeEvent(QResizeEvent* event) {
  const int side = static_cast<int>(responsiveHorizontalPadding(windowWidthOf(this)));
  // Set only on a change, since new margins make the layout run again. The left side stands for
  // both, as they are set together.
  if (layout()->contentsMargins().left() != side) layout()->setContentsMargins(side, 0, side, 0);
  QWidget::resizeEvent(event);
}

ContentAndFooter::ContentAndFooter(const Theme& theme, QWidget* content, HalvexModalFooter* footer, QWidget* parent)
    : QWidget(parent), footer_(footer) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* padded = new ScrollPageContent;
  // The automatic fill paints with the palette's Window colour, so that role has to carry the
  // surface colour.
  padded->setAutoFillBackground(true);
  QPalette palette = padded->palette();
  palette.setColor(QPalette::Window, theme.colorScheme.surface);
  padded->setPalette(palette);
  auto* inner = new QVBoxLayout(padded);
  // The footer stands below the scroll area, not over it: no room to keep free under the content.
  inner->setContentsMargins(24, 24, 24, 24);
  inner->addWidget(content);
  scroll->setWidget(padded);
  column->addWidget(scroll, 1);
  column->addWidget(footer);
}

PlainCard::PlainCard(const Theme& theme, QWidget* child, QWidget* parent) : QWidget(parent), theme_(theme) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 6);  // room for the shadow
  layout->addWidget(child);
}

void PlainCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // These insets must match the layout's margins, or the child would not sit inside the card: a
  // 100 by 60 widget gets a 96 by 52 card at (2, 2).
  paintCard(painter, QRectF(rect()).adjusted(2, 2, -2, -6), theme_, theme_.card.borderColor, theme_.card.borderWidth);
}

HalvexButton* makeBackButton(const Theme& theme, std::function<void()> onPressed) {
  ButtonOptions options;
  options.icon = HalvexIcons::leftArrow;
  options.onPressed = std::move(onPressed);
  return new SecondaryIconButton(theme, options);
}

HalvexButton* makeRefreshButton(const Theme& theme, std::function<void()> onPressed) {
  ButtonOptions options;
  options.icon = 0xE9C0;  // reload
  options.onPressed = std::move(onPressed);
  auto* button = new SecondaryIconButton(theme, options);
  button->setObjectName("refreshButton");
  return button;
}

ConfiguredLogo::ConfiguredLogo(bool mobile, std::string logoName, QWidget* parent)
    : QWidget(parent), mobile_(mobile), asset_(configuredLogoAsset(logoName, mobile)) {
  setObjectName(mobile ? "mobileLogo" : "responsiveLogo");
  picture_.load(QString::fromStdString(files::deliveredAssetFile(asset_).string()));
  setFixedSize(sizeHint());
}

QSize ConfiguredLogo::sizeHint() const { return mobile_ ? QSize(91, 36) : QSize(120, 48); }

void ConfiguredLogo::paintEvent(QPaintEvent*) {
  // A logo that did not load keeps its fixed space and leaves it blank.
  if (!picture_.isValid()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSizeF size = sizeHint();
  // Stands on the bottom edge: the offset is 0 at the fixed size and would be 12 for a logo 48
  // high in a widget of 60.
  picture_.render(&painter, QRectF(QPointF(0, height() - size.height()), size));
}

Modal::Modal(const Theme& theme, ModalOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName("modal");
  // Filled from options_, because the parameter has been moved from by now.
  ModalLayoutOptions layoutOptions;
  layoutOptions.title = options_.title;
  layoutOptions.buttons = options_.footerButtons;
  layoutOptions.onClose = options_.onClose;
  layoutOptions.onBack = options_.onBack;
  layoutOptions.body = options_.body;
  layoutOptions.reverse = options_.reverse;
  layoutOptions.closeDisabled = options_.closeDisabled;
  layoutOptions.bodyPadding = options_.contentInset;
  layoutOptions.bodyFillsHeight = options_.bodyFillsHeight;
  layout_ = new ModalLayout(theme, layoutOptions, this);
}

namespace {

// Where a dialog's box may lie in a window: all of it at mobile widths, else inside a margin.
QRect boxArea(const QSize& window) {
  const auto type = screenTypeOf(window.width());
  // At the widest margin, a window of 1400 by 900 leaves 1336 by 836 for the box.
  const int margin = type == ScreenType::mobile ? 0 : (type == ScreenType::tablet ? 16 : 32);
  return QRect(QPoint(0, 0), window).marginsRemoved(QMargins(margin, margin, margin, margin));
}

}  // namespace

int Modal::roomFor(const QSize& window) const { return boxArea(window).height(); }

QRect Modal::boxFor(const QSize& window) const {
  const auto type = screenTypeOf(window.width());
  const QRect area = boxArea(window);
  const bool mobile = type == ScreenType::mobile;
  const int minWidth = mobile ? window.width() : options_.minWidth.value_or(480);
  // At mobile widths the box fills the window's height by default; elsewhere its content decides.
  const int minHeight = options_.minHeight.value_or(mobile ? window.height() : 0);
  // The minimum beats the maximum, and the area beats both: with maxWidth 400, the default minimum
  // of 480 and an area of 1336, the box is 480 wide.
  const int width = std::max(std::min(area.width(), options_.maxWidth), std::min(minWidth, area.width()));
  const int natural = layout_->sizeHint().height();
  // Here the maximum beats the minimum: content 900 high with maxHeight 700 in an area of 836
  // gives 700, and content 300 high without a minimum gives 300.
  const int height = std::min({std::max(natural, minHeight), options_.maxHeight, area.height()});
  QRect box(0, 0, width, height);
  box.moveCenter(area.center());
  return box;
}

// Reads the modal's own width, which Qt has already updated when resizeEvent() runs, so it agrees
// with the size given to placeBox().
double Modal::cornerRadius() const { return isMobile(width()) ? 0 : 10; }

// Takes effect at once at the current size; an empty minimum falls back on the default in
// boxFor().
void Modal::setSizeBounds(std::optional<int> minWidth, int maxWidth, std::optional<int> minHeight, int maxHeight) {
  options_.minWidth = minWidth;
  options_.maxWidth = maxWidth;
  options_.minHeight = minHeight;
  options_.maxHeight = maxHeight;
  placeBox(size());
}

void Modal::resizeEvent(QResizeEvent* event) {
  placeBox(event->size());
  QWidget::resizeEvent(event);
}

void Modal::placeBox(const QSize& window) {
  const QRect box = boxFor(window);
  layout_->setGeometry(box);
  if (cornerRadius() > 0) {
    // The mask is in the layout's own coordinates, so the path starts at (0, 0) and not at the
    // box's position in the window.
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), box.size()), cornerRadius(), cornerRadius());
    layout_->setMask(QRegion(path.toFillPolygon().toPolygon()));
  } else {
    // Without this, the mask of an earlier, wider size would go on cutting the box.
    layout_->clearMask();
  }
}

// The modal paints nothing itself; what is seen of it is the layout in its box.
void Modal::paintEvent(QPaintEvent*) {}

}  // namespace halvex::ui
