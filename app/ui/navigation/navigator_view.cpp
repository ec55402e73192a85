/*
 * Keeps one page widget per route of a RouteStack and shows the page added last. The constructor
 * builds pages for the routes already there, then follows the stack's changes: a pop drops the
 * last page and a push or replace adds one. It also lends the stack a guard, so that a widget on
 * the current page can refuse a back action.
 */
#include "ui/navigation/navigator_view.h"

namespace halvex::ui {

namespace {
constexpr const char* kPopAllowed = "popAllowed";
}

void setPopAllowed(QWidget* widget, bool allowed) { widget->setProperty(kPopAllowed, allowed); }

bool popAllowedWithin(const QWidget* page) {
  if (!page) return true;
  const auto refuses = [](const QWidget* w) {
    const auto value = w->property(kPopAllowed);
    // A widget that never had the property set does not refuse.
    return value.isValid() && !value.toBool();
  };
  if (refuses(page)) return false;
  for (const auto* child : page->findChildren<QWidget*>()) {
    // A hidden child's refusal is ignored, whereas the page's own refusal counts even while it is
    // hidden.
    if (refuses(child) && child->isVisibleTo(page)) return false;
  }
  return true;
}

NavigatorView::NavigatorView(RouteStack& stack, RouteBuilder builder, QWidget* parent)
    : QStackedWidget(parent), stack_(stack), builder_(std::move(builder)) {
  setObjectName(QString::fromStdString(stack.debugLabel()));
  for (const auto& route : stack.routes()) pushPage(route);
  stack_.setPopGuard(this, [this] { return popAllowedWithin(currentWidget()); });
  changes_ = stack.changes().listen([this](const RouteStack::Change& change) {
    if (change.kind == RouteStack::ChangeKind::pop) {
      if (QWidget* top = widget(count() - 1)) {
        removeWidget(top);
        top->deleteLater();
      }
    } else {
      // A replace needs no removal here, because the stack has already sent a pop for the replaced
      // route.
      pushPage(change.route);
    }
  });
}

NavigatorView::~NavigatorView() {
  changes_.cancel();
  stack_.clearPopGuard(this);
}

void NavigatorView::pushPage(const Route& route) {
  QWidget* page = builder_(route.name, route.arguments);
  if (page == nullptr) page = new QWidget;
  page->setProperty("routeName", QString::fromStdString(route.name));
  addWidget(page);
  setCurrentWidget(page);
}

}  // namespace halvex::ui
