#pragma once
#include <QStackedWidget>

#include <functional>
#include <string>

#include "shared/async/stream.h"
#include "ui/navigation/route_stack.h"

namespace halvex::ui {

// Marks a widget of a page as allowing a back action or not; a back action leaves the page only
// when no shown widget of it says no.
void setPopAllowed(QWidget* widget, bool allowed);
bool popAllowedWithin(const QWidget* page);

// Builds the page of a route from its name and arguments.
using RouteBuilder = std::function<QWidget*(const std::string& name, const RouteArguments& arguments)>;

// Shows a route stack: one page per route, the top one visible; pages below keep their state.
class NavigatorView final : public QStackedWidget {
  Q_OBJECT
public:
  NavigatorView(RouteStack& stack, RouteBuilder builder, QWidget* parent = nullptr);
  ~NavigatorView() override;
  RouteStack& stack() const { return stack_; }
  QWidget* topPage() const { return currentWidget(); }

private:
  void pushPage(const Route& route);

  RouteStack& stack_;
  RouteBuilder builder_;
  Subscription changes_;
};

}  // namespace halvex::ui
