/*
 * Shows a trail of text buttons between an optional back button and an optional trailing widget,
 * wrapping the entries when the width runs out. One routine both measures and places the entries,
 * so the height reported to a parent layout follows the same wrapping as the final geometry. An
 * entry reserves room for its arrow in its size hint and paints the arrow there itself.
 */
#include "halvex_ui_library/breadcrumb/breadcrumb.h"

#include <QPainter>

#include "halvex_ui_library/buttons/text_button.h"

namespace halvex::ui_library {
namespace {

// Text buttons whose label carries only the breadcrumb's font size and colour.
class BreadcrumbButton : public HalvexTextButton {
public:
  BreadcrumbButton(const Theme& theme, ButtonOptions options, QColor color, double fontSize, QWidget* parent)
      : HalvexTextButton(themed(theme, fontSize), std::move(options), parent), color_(std::move(color)) {}
  ButtonLook look(const ControlStates& s) const override {
    ButtonLook l = HalvexTextButton::look(s);
    // Under the pointer or pressed, the base class's foreground stays. The disabled check comes
    // last so that it wins even when the pointer is over the current page.
    if (!s.pressed && !s.hovered) l.foreground = color_;
    if (s.disabled) l.foreground = color_;  // the current page shows in its own colour
    return l;
  }

private:
  // Works on a copy, so the caller's theme is untouched. The fresh TextStyle drops whatever else
  // titleSmall had set.
  static Theme themed(Theme theme, double fontSize) {
    theme.textTheme.titleSmall = TextStyle().withSize(fontSize);
    return theme;
  }
  QColor color_;
};

}  // namespace

BreadcrumbRoute::BreadcrumbRoute(const Theme& theme, BreadcrumbRouteData data, bool isLast, QWidget* parent)
    : QWidget(parent), isLast_(isLast) {
  const BreadcrumbTheme look = theme.extension<BreadcrumbTheme>();
  color_ = isLast_ ? look.currentColor : look.color;
  separatorSize_ = look.separatorIconSize;
  ButtonOptions o;
  o.text = data.label;
  // Without onPressed the button counts as disabled, which makes the current page inert; an onTap
  // given for it is ignored.
  if (!isLast_) o.onPressed = std::move(data.onTap);
  button_ = new BreadcrumbButton(theme, o, color_, look.textStyle.size.value_or(16), this);
  // No layout manages the button, so it is sized by hand; paintEvent relies on its width to place
  // the arrow.
  button_->resize(button_->sizeHint());
}

QSize BreadcrumbRoute::sizeHint() const {
  const QSize b = button_->sizeHint();
  return {b.width() + (isLast_ ? 0 : static_cast<int>(separatorSize_)), std::max(b.height(), static_cast<int>(separatorSize_))};
}

void BreadcrumbRoute::paintEvent(QPaintEvent*) {
  if (isLast_) return;
  QPainter painter(this);
  HalvexIcons::paint(painter, QRectF(button_->width(), (height() - separatorSize_) / 2, separatorSize_, separatorSize_),
                     HalvexIcons::rightArrow, palette::black);
}

// Reparenting hands ownership of both side widgets to the breadcrumb. The entries are children of
// entries_, so their positions are relative to that area.
Breadcrumb::Breadcrumb(const Theme& theme, std::vector<BreadcrumbRouteData> routes, QWidget* backButton, QWidget* trailing,
                       QWidget* parent)
    : QWidget(parent), back_(backButton), trailing_(trailing), entries_(new QWidget(this)) {
  if (back_) back_->setParent(this);
  if (trailing_) trailing_->setParent(this);
  for (std::size_t i = 0; i < routes.size(); ++i)
    routes_.push_back(new BreadcrumbRoute(theme, std::move(routes[i]), i + 1 == routes.size(), entries_));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Places entries left to right and returns the total height, 0 for an empty trail; with apply
// false it only measures. At width 200, entries 90, 80 and 60 wide and 36 high put the third on a
// new line, since 170 + 60 exceeds 200, and the result is 72.
int Breadcrumb::layoutEntries(int width, bool apply) const {
  int x = 0, y = 0, lineHeight = 0;
  for (BreadcrumbRoute* r : routes_) {
    const QSize s = r->sizeHint();
    // The x > 0 test keeps an entry wider than the whole line from leaving an empty line before
    // it.
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += lineHeight;
      lineHeight = 0;
    }
    if (apply) r->setGeometry(x, y, s.width(), s.height());
    x += s.width();
    lineHeight = std::max(lineHeight, s.height());
  }
  return y + lineHeight;
}

int Breadcrumb::heightForWidth(int width) const {
  const int sides = (back_ ? back_->sizeHint().width() : 0) + (trailing_ ? trailing_->sizeHint().width() : 0);
  // Side widgets may be wider than the space given, so the width left for the entries is kept at 1
  // or more.
  int h = layoutEntries(std::max(1, width - sides), false);
  if (back_) h = std::max(h, back_->sizeHint().height());
  if (trailing_) h = std::max(h, trailing_->sizeHint().height());
  return h;
}

QSize Breadcrumb::sizeHint() const { return {480, heightForWidth(480)}; }

// The side widgets are placed first because the entries get what remains: at width 300 with a 36
// wide back button and a 40 wide trailing widget, they start at 36 and have 224.
void Breadcrumb::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  int left = 0, right = width();
  if (back_) {
    const QSize s = back_->sizeHint();
    back_->setGeometry(0, 0, s.width(), s.height());
    left = s.width();
  }
  if (trailing_) {
    const QSize s = trailing_->sizeHint();
    trailing_->setGeometry(width() - s.width(), 0, s.width(), s.height());
    right -= s.width();
  }
  const int h = layoutEntries(right - left, true);
  entries_->setGeometry(left, 0, right - left, h);
}

}  // namespace halvex::ui_library
