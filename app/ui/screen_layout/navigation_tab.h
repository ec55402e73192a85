#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/navigation/route_stack.h"

namespace halvex::ui {

enum class TabKind { home, feed, help, settings, manufacturingTool, versionChecker };

// One tab of the main screen. It owns its navigation stack, which lives for the whole run, so a
// device view on the home tab survives a visit to another tab. Tabs compare by identity.
class NavigationTab {
public:
  explicit NavigationTab(TabKind kind);
  TabKind kind() const { return kind_; }
  RouteStack& navigator() const { return *navigator_; }
  const std::string& debugLabel() const { return navigator_->debugLabel(); }

private:
  TabKind kind_;
  std::shared_ptr<RouteStack> navigator_;
};

using TabPtr = std::shared_ptr<const NavigationTab>;
using TabList = std::vector<TabPtr>;

// The six tabs in order (home, feed, help, settings, manufacturing tool, version checker), made
// once per run.
const TabList& allTabs();
// A fresh set of the six tabs (tests, the gallery).
TabList makeTabs();

const char* tabName(TabKind kind);

}  // namespace halvex::ui
