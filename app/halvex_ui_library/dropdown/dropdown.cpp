/*
 * Draws a form field and runs the menu that picks its value. A click or an opening key goes to
 * openMenu, which builds the menu once and reuses it; a choice is only reported through onChanged,
 * and the field shows it once setValue is called. While the menu is open its key presses pass
 * through eventFilter to takeTyped, which lengthens or shortens filter_ and lets applyFilter hide
 * the entries that do not match. Painting reads filter_ too, so the typed text stands in the field
 * until the menu really closes.
 */
#include "halvex_ui_library/dropdown/dropdown.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>

#include <algorithm>
#include <optional>

#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/icons/halvex_icons.h"

namespace halvex::ui_library {
namespace {
constexpr int labelHeight = 24, fieldHeight = 48, errorHeight = 22, gap = 8, adviceHeight = 36;

// A long list (the 249 countries) scrolls within the screen instead of spreading into columns
// beyond its edge.
class ScrollingMenuStyle final : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
    if (hint == SH_Menu_Scrollable) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// A menu whose entries can be shown and hidden in one go: QMenu lays itself out again for every
// entry that changes: 249 layouts of 249 entries for each letter typed into the countries.
class FilteringMenu final : public QMenu {
public:
  using QMenu::QMenu;
  // A visible QMenu resizes to its size hint after each change of an entry. While change() runs,
  // the hint is the size from before, so nothing is measured; afterwards held_ is empty again and
  // the next popup gets the real size.
  void changeEntries(const std::function<void()>& change) {
    held_ = size();
    change();
    held_.reset();
  }
  QSize sizeHint() const override { return held_ ? *held_ : QMenu::sizeHint(); }

private:
  std::optional<QSize> held_;
};

// An empty filter is contained in every text, which is how deleting the last typed letter brings
// all entries back.
bool matches(const QString& entry, const QString& filter) { return entry.contains(filter, Qt::CaseInsensitive); }
}  // namespace

// The height follows sizeHint alone, because the vertical policy is fixed. The cursor is chosen
// once, as neither the items nor onChanged are replaced later.
Dropdown::Dropdown(const Theme& theme, DropdownOptions options, QWidget* parent)
    : QWidget(parent), theme_(theme), look_(theme.extension<InputFieldTheme>()), options_(std::move(options)) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (!isDisabled()) setCursor(Qt::PointingHandCursor);
}

Dropdown::~Dropdown() = default;

// Does not call onChanged and leaves the menu as it is. An error text given together with a value
// does not show, since isInError asks for a missing value.
void Dropdown::setValue(std::optional<QVariant> value, std::optional<QString> errorText) {
  options_.value = std::move(value);
  options_.errorText = std::move(errorText);
  updateLabelColor();
  updateGeometry();
  update();
}

// The first item with an equal value wins. A value that no item has, or a disabled field, gives
// the hint.
QString Dropdown::shownText() const {
  if (options_.value && !isDisabled())
    for (const DropdownItem& item : options_.items)
      if (item.value == *options_.value) return item.text;
  return options_.hint;
}

QColor Dropdown::labelColor() const { return labelColor_.value_or(look_.labelStyle.resolvedColor()); }

QColor Dropdown::underlineColor() const { return isInError() ? theme_.colorScheme.error : underlineColor_; }

// The error goes before the focus, and the focus before the resting colour.
void Dropdown::updateLabelColor() {
  if (isInError()) labelColor_ = theme_.colorScheme.error;
  else if (hasFocus()) labelColor_ = theme_.colorScheme.primary;
  else labelColor_ = look_.labelStyle.resolvedColor();
  update();
}

QSize Dropdown::sizeHint() const {
  // Without an error 24 + 48 + 8 + 36 = 116; the error line adds 22 and makes it 138, so setValue
  // has to call updateGeometry.
  return {240, labelHeight + fieldHeight + (isInError() ? errorHeight : 0) + gap + adviceHeight};
}

// Returns null when disabled, which keyPressEvent uses to pass the key on. The entries are taken
// from the items at the first call.
QMenu* Dropdown::openMenu() {
  if (isDisabled()) return nullptr;
  if (!menu_) {
    menu_ = new FilteringMenu(this);
    // QWidget::setStyle takes no ownership, so the end of one menu leaves the style to the others.
    static auto* const scrolling = new ScrollingMenuStyle;  // shared by every menu, for the whole run
    menu_->setStyle(scrolling);
    for (const DropdownItem& item : options_.items) {
      QAction* action = menu_->addAction(item.text);
      const QVariant value = item.value;
      connect(action, &QAction::triggered, this, [this, value] {
        if (options_.onChanged) options_.onChanged(value);
      });
    }
    menu_->installEventFilter(this);
    connect(menu_, &QMenu::aboutToHide, this, [this] {
      // applyFilter hides the menu only to show it again; clearing here would lose the text just
      // typed.
      if (refiltering_) return;
      filter_.clear();
      update();
    });
  }
  if (menu_->isVisible()) return menu_;
  // Hidden, the menu lays out nothing while every entry comes back.
  filter_.clear();
  for (QAction* action : menu_->actions()) action->setVisible(true);
  // popup returns at once, so keyPressEvent can filter the menu straight after. The point is the
  // field's lower left corner, 24 + 48 = 72 down.
  menu_->popup(mapToGlobal(QPoint(0, labelHeight + fieldHeight)));
  return menu_;
}

QStringList Dropdown::shownEntries() const {
  QStringList shown;
  if (!menu_) return shown;
  for (const QAction* action : menu_->actions())
    if (action->isVisible()) shown << action->text();
  return shown;
}

// True makes eventFilter swallow the key, false leaves it to the menu. With "ge" typed, an "r"
// gives "ger" if an entry contains that; if none does, "ge" stays and the key is still swallowed.
bool Dropdown::takeTyped(const QKeyEvent& key) {
  if (key.key() == Qt::Key_Backspace) {
    if (!filter_.isEmpty()) applyFilter(filter_.chopped(1));
    return true;
  }
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key.text();
  // Arrows, Enter and Escape carry no printable text and so reach the menu.
  if (text.isEmpty() || !text.at(0).isPrint()) return false;
  if (text == QStringLiteral(" ") && filter_.isEmpty()) return false;  // the menu's own choice by space
  const QString wanted = filter_ + text;
  // A letter that leaves nothing is not taken: the field shows what still finds entries.
  const bool any = std::any_of(options_.items.begin(), options_.items.end(),
                               [&](const DropdownItem& item) { return matches(item.text, wanted); });
  if (any) applyFilter(wanted);
  return true;
}

// Needs menu_ to exist: takeTyped gets here only after openMenu, which creates it as a
// FilteringMenu, so the cast holds.
void Dropdown::applyFilter(const QString& filter) {
  filter_ = filter;
  auto* menu = static_cast<FilteringMenu*>(menu_);
  QAction* first = nullptr;
  menu->changeEntries([&] {
    for (QAction* action : menu->actions()) {
      const bool keep = matches(action->text(), filter);
      action->setVisible(keep);
      if (keep && !first) first = action;
    }
  });
  // Opened anew below the field: a menu keeps the scroll place of its long list, which would
  // leave a short one cut under its scroll arrow.
  refiltering_ = true;
  // aboutToHide is sent from within hide(), so refiltering_ must already be set here.
  menu->hide();
  menu->popup(mapToGlobal(QPoint(0, labelHeight + fieldHeight)));
  refiltering_ = false;
  // Enter right after typing then chooses the first match.
  if (first) menu->setActiveAction(first);
  menu->update();
  update();
}

bool Dropdown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == menu_ && event->type() == QEvent::KeyPress) return takeTyped(*static_cast<QKeyEvent*>(event));
  return QWidget::eventFilter(watched, event);
}

void Dropdown::keyPressEvent(QKeyEvent* event) {
  // On the field: the keys that open a list open it, and a letter opens it already filtered.
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_F4:
      if (openMenu()) return;
      break;
    default: {
      const QString text = event->text();
      // openMenu stands last so that only a printable key opens the menu; takeTyped needs the menu
      // it creates.
      if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
          openMenu()) {
        takeTyped(*event);
        return;
      }
    }
  }
  QWidget::keyPressEvent(event);
}

void Dropdown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  drawStyledText(painter, QRectF(0, 0, width(), labelHeight), Qt::AlignLeft | Qt::AlignVCenter, labelText(),
                 look_.labelStyle.withColor(labelColor()));
  const QRectF field(0, labelHeight, width(), fieldHeight);
  const double prefix = look_.prefixIconSize, suffix = look_.suffixIconSize;
  HalvexIcons::paint(painter, QRectF(0, field.center().y() - prefix / 2, prefix, prefix), HalvexIcons::search,
                     palette::black);
  HalvexIcons::paint(painter, QRectF(width() - suffix, field.center().y() - suffix / 2, suffix, suffix),
                     HalvexIcons::downArrow, palette::black);
  const bool searching = !filter_.isEmpty();
  // A chosen entry that happens to read like the hint keeps the normal text colour.
  const bool showingHint = !searching && shownText() == options_.hint && (!options_.value || isDisabled());
  const TextStyle text = showingHint ? look_.textStyle.withColor(look_.hintColor) : look_.textStyle;
  drawStyledText(painter, field.adjusted(prefix + 8, 0, -suffix - 8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                 searching ? filter_ : shownText(), text);
  drawUnderlineBorder(painter, field, theme_.inputDecoration.topCornerRadius, underlineColor(), isInError() ? 2 : 1);
  double y = field.bottom();
  if (isInError()) {
    drawStyledText(painter, QRectF(12, y + 4, width() - 12, errorHeight - 4), Qt::AlignLeft | Qt::AlignVCenter,
                   *options_.errorText, theme_.inputDecoration.errorStyle);
  }
}

void Dropdown::enterEvent(QEnterEvent* event) {
  if (!isInError()) {
    underlineColor_ = theme_.colorScheme.primary;
    update();
  }
  QWidget::enterEvent(event);
}

void Dropdown::leaveEvent(QEvent* event) {
  if (!isInError()) {
    underlineColor_ = theme_.inputDecoration.enabledBorderColor;
    update();
  }
  QWidget::leaveEvent(event);
}

void Dropdown::mouseReleaseEvent(QMouseEvent* event) {
  // The widget keeps the mouse while the button is down, so dragging off the field before letting
  // go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openMenu();
}

void Dropdown::focusInEvent(QFocusEvent* event) {
  updateLabelColor();
  QWidget::focusInEvent(event);
}

void Dropdown::focusOutEvent(QFocusEvent* event) {
  // Qt moves the focus before it sends this event, so hasFocus() already gives the new state.
  updateLabelColor();
  if (options_.onFocusLost) options_.onFocusLost();
  QWidget::focusOutEvent(event);
}

}  // namespace halvex::ui_library
