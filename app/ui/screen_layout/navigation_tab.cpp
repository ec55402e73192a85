/*
 * Builds the tabs, each with its own route stack labelled after its kind: home gets
 * "HomeTabNavigator".
 */
#include "ui/screen_layout/navigation_tab.h"

namespace halvex::ui {

NavigationTab::NavigationTab(TabKind kind)
    : kind_(kind), navigator_(std::make_shared<RouteStack>(std::string(tabName(kind)) + "Navigator")) {}

TabList makeTabs() {
  TabList list;
  for (auto kind : {TabKind::home, TabKind::feed, TabKind::help, TabKind::settings, TabKind::manufacturingTool,
                    TabKind::versionChecker}) {
    list.push_back(std::make_shared<const NavigationTab>(kind));
  }
  return list;
}

const TabList& allTabs() {
  // Built on the first call and shared from then on. Tabs match by pointer, so a tab from another
  // makeTabs() set is a different tab even when its kind is equal.
  static const TabList tabs = makeTabs();
  return tabs;
}

const char* tabName(TabKind kind) {
  switch (kind) {
    case TabKind::home: return "HomeTab";
    case TabKind::feed: return "FeedTab";
    case TabKind::help: return "HelpTab";
    case TabKind::settings: return "SettingsTab";
    case TabKind::manufacturingTool: return "ManufacturingToolTab";
    case TabKind::versionChecker: return "VersionCheckerTab";
  }
  return "Tab";
}

}  // namespace halvex::ui
