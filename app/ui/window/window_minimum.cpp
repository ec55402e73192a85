#include "ui/window/window_minimum.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {

namespace {

struct Hold {
  QPointer<QObject> owner;
  WindowSize minimum;
};

std::vector<Hold>& holds() {
  static std::vector<Hold> all;
  return all;
}

void applyHolds(const std::weak_ptr<WindowManager>& weak, const QObject* gone = nullptr) {
  auto& all = holds();
  // A widget signals its destruction while pointers to it still hold it: matched by address.
  std::erase_if(all, [gone](const Hold& hold) { return hold.owner.isNull() || hold.owner.data() == gone; });
  auto windows = weak.lock();
  if (!windows || QCoreApplication::closingDown()) return;
  fireAndForget(windows->setMinimumSize(all.empty() ? kMainScreenMinimumSize : all.back().minimum));
}

}  // namespace

void holdWindowMinimum(QObject* owner, WindowSize minimum, std::shared_ptr<WindowManager> windows) {
  if (!owner || !windows) return;
  holds().push_back({owner, minimum});
  std::weak_ptr<WindowManager> weak = windows;
  QObject::connect(owner, &QObject::destroyed, [weak](QObject* gone) { applyHolds(weak, gone); });
  applyHolds(weak);
}

std::shared_ptr<WindowManager> windowManagerOfLocator() {
  if (!ioc::hasServiceLocator()) return nullptr;
  auto locator = ioc::serviceLocator();
  return locator->isRegistered<WindowManager>() ? locator->get<WindowManager>() : nullptr;
}

}  // namespace halvex::ui
