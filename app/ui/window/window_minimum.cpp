#include "ui/window/window_minimum.h"

#include <QCoreApplication>
#include <QEvent>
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

// Ends a hold when its dialog is hidden on purpose (a popup taken away hides it before it is
// deleted on a later turn); a minimised window's hide is no end.
class HoldWatcher final : public QObject {
public:
  HoldWatcher(QObject* owner, std::weak_ptr<WindowManager> windows) : QObject(owner), windows_(std::move(windows)) {
    owner->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && !event->spontaneous()) {
      const bool held = std::any_of(holds().begin(), holds().end(), [watched](const Hold& h) { return h.owner.data() == watched; });
      if (held) applyHolds(windows_, watched);
    }
    return false;
  }

private:
  std::weak_ptr<WindowManager> windows_;
};

}  // namespace

void holdWindowMinimum(QObject* owner, WindowSize minimum, std::shared_ptr<WindowManager> windows) {
  if (!owner || !windows) return;
  holds().push_back({owner, minimum});
  std::weak_ptr<WindowManager> weak = windows;
  new HoldWatcher(owner, weak);
  QObject::connect(owner, &QObject::destroyed, [weak](QObject* gone) {
    const bool held = std::any_of(holds().begin(), holds().end(),
                                  [gone](const Hold& h) { return h.owner.isNull() || h.owner.data() == gone; });
    if (held) applyHolds(weak, gone);
  });
  applyHolds(weak);
}

std::shared_ptr<WindowManager> windowManagerOfLocator() {
  if (!ioc::hasServiceLocator()) return nullptr;
  auto locator = ioc::serviceLocator();
  return locator->isRegistered<WindowManager>() ? locator->get<WindowManager>() : nullptr;
}

}  // namespace halvex::ui
