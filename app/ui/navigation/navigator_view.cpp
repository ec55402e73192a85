#include "ui/navigation/navigator_view.h"

namespace halvex::ui {

NavigatorView::NavigatorView(RouteStack& stack, RouteBuilder builder, QWidget* parent)
    : QStackedWidget(parent), stack_(stack), builder_(std::move(builder)) {
  setObjectName(QString::fromStdString(stack.debugLabel()));
  for (const auto& route : stack.routes()) pushPage(route);
  changes_ = stack.changes().listen([this](const RouteStack::Change& change) {
    if (change.kind == RouteStack::ChangeKind::pop) {
      if (QWidget* top = widget(count() - 1)) {
        removeWidget(top);
        top->deleteLater();
      }
    } else {
      pushPage(change.route);
    }
  });
}

NavigatorView::~NavigatorView() { changes_.cancel(); }

void NavigatorView::pushPage(const Route& route) {
  QWidget* page = builder_(route.name, route.arguments);
  if (page == nullptr) page = new QWidget;
  page->setProperty("routeName", QString::fromStdString(route.name));
  addWidget(page);
  setCurrentWidget(page);
}

}  // namespace halvex::ui
