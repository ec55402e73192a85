/*
 * Builds and runs the menu that drops from the header's button. openMenu() makes a fresh widget
 * tree at each opening (dismiss layer, shadowed card, column of tiles) and hands it to one overlay
 * that is kept between openings. A chosen tile, the dismiss layer's callback and a change of
 * window size all end in closeMenu(). While the menu is open this widget filters its window's
 * events, so closing and destruction both take that filter off.
 */
#include "halvex_ui_library/headers/header_actions_popup_menu.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/overlays/dismiss_layer.h"
#include "halvex_ui_library/overlays/halvex_overlay.h"

namespace halvex::ui_library {
namespace {

constexpr int tileGlyph = 36;

constexpr double menuRadius = 10;

// The menu's surface: rounded with radius 10, a soft shadow around it; its tiles are clipped to it.
class MenuCard : public QWidget {
public:
  // The margins of 4 leave room for the shadow around the surface; paintEvent() insets its box by
  // the same 4, so change the two together.
  explicit MenuCard(QWidget* parent) : QWidget(parent) {
    setObjectName("headerMenuCard");
    surface_ = new QWidget(this);
    surface_->setObjectName("headerMenuSurface");
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(4, 4, 4, 4);
    frame->addWidget(surface_);
  }
  QWidget* surface() const { return surface_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    drawSoftShadow(painter, box, menuRadius, palette::shadow, 8, QPointF(0, 2));
  }

private:
  QWidget* surface_;
};

// Tiles paint inside the menu's rounded surface.
void clipToMenu(QPainter& painter, const QWidget* tile) {
  // Finds the surface by its object name, not by its type, so renaming it in MenuCard would end
  // the clipping. A tile placed outside a menu finds no such ancestor and paints unclipped.
  for (const QWidget* up = tile->parentWidget(); up; up = up->parentWidget())
    if (up->objectName() == QLatin1String("headerMenuSurface")) return clipToRoundedAncestor(painter, tile, up, menuRadius);
}

}  // namespace

PopupMenuTile::PopupMenuTile(const Theme& theme, bool selected, QString label, Glyph icon, bool divider,
                             std::function<void()> onChosen, QWidget* parent)
    : QWidget(parent), look_(theme.extension<PopupMenuTileTheme>()), selected_(selected), label_(std::move(label)),
      icon_(icon), divider_(divider), onChosen_(std::move(onChosen)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

TextStyle PopupMenuTile::textStyle() const {
  // Selection wins over hover: a selected tile looks the same under the pointer.
  if (selected_) return look_.selectedTextStyle;
  return hovered_ ? look_.hoveredTextStyle : look_.textStyle;
}

QSize PopupMenuTile::sizeHint() const {
  // Measured with the selected style whatever the state, so selection and hover do not alter the
  // hint. A label 50.2 wide rounds up to 51 and gives 16 + 36 + 16 + 51 + 16 = 135 by 60.
  return {16 + tileGlyph + 16 + static_cast<int>(std::ceil(textWidth(label_, look_.selectedTextStyle))) + 16,
          12 + tileGlyph + 12};
}

void PopupMenuTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  clipToMenu(painter, this);
  painter.fillRect(rect(), backgroundColor());
  // The divider covers the tile's own last pixel row, so it adds nothing to the height.
  if (divider_) painter.fillRect(QRect(0, height() - 1, width(), 1), look_.dividerColor);
  HalvexIcons::paint(painter, QRectF(16, (height() - tileGlyph) / 2.0, tileGlyph, tileGlyph), icon_,
                     selected_ ? look_.selectedIconColor : look_.iconColor);
  drawStyledText(painter, QRectF(16 + tileGlyph + 16, 0, width() - 16 - tileGlyph - 32, height()),
                 Qt::AlignLeft | Qt::AlignVCenter, label_, textStyle());
}

void PopupMenuTile::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void PopupMenuTile::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void PopupMenuTile::mouseReleaseEvent(QMouseEvent* event) {
  // The release must fall inside the tile, so dragging off before letting go cancels the choice.
  // onChosen_ is called unchecked and must hold a function.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onChosen_();
}

PopupMenuPrimaryTile::PopupMenuPrimaryTile(const Theme& theme, QString label, Glyph icon, std::function<void()> onChosen,
                                           QWidget* parent)
    : QWidget(parent), look_(theme.extension<PopupMenuPrimaryTileTheme>()), label_(std::move(label)), icon_(icon),
      onChosen_(std::move(onChosen)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

QSize PopupMenuPrimaryTile::sizeHint() const {
  return {16 + tileGlyph + 16 + static_cast<int>(std::ceil(textWidth(label_, look_.textStyle))) + 16, 12 + tileGlyph + 12};
}

void PopupMenuPrimaryTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  clipToMenu(painter, this);
  painter.fillRect(rect(), backgroundColor());
  HalvexIcons::paint(painter, QRectF(16, (height() - tileGlyph) / 2.0, tileGlyph, tileGlyph), icon_, look_.iconColor);
  drawStyledText(painter, QRectF(16 + tileGlyph + 16, 0, width() - 16 - tileGlyph - 32, height()),
                 Qt::AlignLeft | Qt::AlignVCenter, label_, look_.textStyle);
}

void PopupMenuPrimaryTile::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void PopupMenuPrimaryTile::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void PopupMenuPrimaryTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onChosen_();
}

HeaderActionsPopUpMenu::HeaderActionsPopUpMenu(const Theme& theme, QString title, std::vector<NavigationBarItem> items,
                                               int selectedIndex, std::optional<ButtonOptions> primaryButton,
                                               bool disabled, QWidget* parent)
    : QWidget(parent), theme_(theme), items_(std::move(items)), selectedIndex_(selectedIndex),
      primary_(std::move(primaryButton)) {
  // Without items no button is made: button_ stays null, sizeHint() gives 0 by 0 and openMenu()
  // returns at once.
  if (items_.empty()) {
    hide();
    return;
  }
  ButtonOptions o;
  o.text = std::move(title);
  o.icon = HalvexIcons::burger;
  o.isDisabled = disabled;
  o.onPressed = [this] { openMenu(); };
  button_ = new PrimaryButton(theme, o, this);
  button_->setObjectName("headerMenuButton");
  button_->resize(button_->sizeHint());
}

HeaderActionsPopUpMenu::~HeaderActionsPopUpMenu() {
  // An open menu must not outlive this object, since the layer's callback and the tiles' functions
  // hold a pointer to it.
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  if (overlay_) overlay_->remove();
}

QSize HeaderActionsPopUpMenu::sizeHint() const { return button_ ? button_->sizeHint() : QSize(0, 0); }

QWidget* HeaderActionsPopUpMenu::menu() const { return overlay_ ? overlay_->entry() : nullptr; }

void HeaderActionsPopUpMenu::openMenu() {
  if (!button_ || button_->isButtonDisabled()) return;
  open_ = true;
  if (!overlay_) overlay_ = std::make_unique<HalvexOverlay>(this);
  auto* layer = new DismissLayer([this] { closeMenu(); });
  layer->setObjectName("headerMenu");
  auto* card = new MenuCard(layer);
  layer->setCard(card);
  auto* column = new QVBoxLayout(card->surface());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const bool last = i + 1 == items_.size();
    auto onTap = items_[i].onTap;
    // A divider goes below each item that has something after it: with three items and no primary
    // button the first two get one, with a primary button all three do.
    column->addWidget(new PopupMenuTile(theme_, static_cast<int>(i) == selectedIndex_, items_[i].label, items_[i].icon,
                                        !last || primary_.has_value(), [this, onTap] {
                                          // Closing comes first, so the item's handler already
                                          // finds isOpen() false.
                                          closeMenu();
                                          if (onTap) onTap();
                                        },
                                        card->surface()));
  }
  if (primary_) {
    auto onPressed = primary_->onPressed;
    column->addWidget(new PopupMenuPrimaryTile(theme_, primary_->text, primary_->icon.value_or(HalvexIcons::discover),
                                               [this, onPressed] {
                                                 closeMenu();
                                                 if (onPressed) onPressed();
                                               },
                                               card->surface()));
  }
  const QPoint corner = button_->mapTo(window(), QPoint(0, 0));
  overlay_->show(layer, [card, corner](const QSize& window, QWidget*) {
    // With a window 800 wide and a card 300 wide, left runs from 0 to 500: a corner at 700 asks
    // for 630 and gets 500, one at 40 asks for -30 and gets 0. The inner max keeps the upper bound
    // at 0 or more in a narrow window, as std::clamp needs bounds in order.
    const QSize size = card->sizeHint();
    // Opened left of the button's corner, 30 below its top, kept inside the window.
    const int left = std::clamp(corner.x() - 70, 0, std::max(0, window.width() - size.width()));
    card->setGeometry(left, corner.y() + 30, size.width(), size.height());
    // The returned rectangle spans the whole window, while the card is placed by hand inside the
    // layer.
    return QRect(QPoint(), window);
  });
  layer->setFocus(Qt::PopupFocusReason);
  watchedWindow_ = window();
  lastWindowSize_ = watchedWindow_->size();
  watchedWindow_->installEventFilter(this);
}

void HeaderActionsPopUpMenu::closeMenu() {
  open_ = false;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  if (overlay_) overlay_->remove();
}

bool HeaderActionsPopUpMenu::eventFilter(QObject* watched, QEvent* event) {
  // A resize event that leaves the size as last recorded is ignored. The window still receives the
  // event in either case.
  if (watched == watchedWindow_ && event->type() == QEvent::Resize && open_ && watchedWindow_->size() != lastWindowSize_) {
    lastWindowSize_ = watchedWindow_->size();
    // Put off until control is back in the event loop, so the filter and the overlay are not
    // removed while the window's resize is still being delivered. With this object as context, the
    // call is dropped if the menu is destroyed first.
    QTimer::singleShot(0, this, [this] { closeMenu(); });
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace halvex::ui_library
