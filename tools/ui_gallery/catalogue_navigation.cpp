/*
 * Adds the header, breadcrumb and navigation bar components to the gallery. Each entry pairs a
 * component name with its state names and a function that builds the widget for one state; the
 * responsive header has a second function that acts on the built widget. The builders compare the
 * state name through is() and change only the options that state is about, so a name without a
 * branch gives the default look. Button and tab callbacks are empty, and the entries share no
 * state.
 */
#include <QLineEdit>
#include <QVBoxLayout>

#include "halvex_ui_library/breadcrumb/breadcrumb.h"
#include "halvex_ui_library/buttons/halvex_close_button.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/headers/header_actions_popup_menu.h"
#include "halvex_ui_library/headers/mobile_header.h"
#include "halvex_ui_library/headers/responsive_header.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/navigation_bar/mobile_navigation_bar.h"
#include "ui_gallery/gallery.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
// The match is exact and case-sensitive, so a state renamed in an entry's list but not in its
// builder silently falls through to the default branch.
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

// The same four destinations feed the responsive header and the mobile navigation bar. longLabels
// lengthens only the second label, so one wide tab stands among short ones.
std::vector<NavigationBarItem> tabs(bool longLabels = false) {
  // iconDataFromValue() gives an optional, and the list icon stands in for a name it does not
  // know, so a tab has an icon either way.
  auto glyph = [](const char* name) { return HalvexIcons::iconDataFromValue(name).value_or(HalvexIcons::list); };
  return {{QStringLiteral("Connect"), glyph("converter"), [] {}},
          {longLabels ? QStringLiteral("Device configuration reports") : QStringLiteral("Reports"), glyph("reports"), [] {}},
          {QStringLiteral("Settings"), glyph("settings"), [] {}},
          {QStringLiteral("Help"), glyph("help"), [] {}}};
}

QWidget* logo(const Theme& theme) {
  return new StyledText(QStringLiteral("HALVEX"), theme.textTheme.titleLarge.withColor(theme.colorScheme.primary), 1);
}

}  // namespace

void addNavigationEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"ResponsiveHeader", {"rest", "disabled", "long texts", "menu open"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       ResponsiveHeaderOptions o;
                       o.items = tabs(is(state, "long texts"));
                       o.selectedIndex = 1;
                       o.menuTitle = QStringLiteral("Menu");
                       ButtonOptions b;
                       b.text = QStringLiteral("Discover");
                       b.icon = HalvexIcons::discover;
                       b.onPressed = [] {};
                       o.primaryButton = b;
                       o.disabled = is(state, "disabled");
                       o.logo = logo(theme);
                       // The cast makes this return type agree with the QWidget* returned below,
                       // as a lambda with a deduced return type needs. The options carry one logo
                       // widget, so just one header is built from them on either path.
                       if (!is(state, "menu open")) return static_cast<QWidget*>(new ResponsiveHeader(theme, o, host));
                       // The header at the top of a taller page, so that the open menu has room below it.
                       auto* page = new QWidget(host);
                       page->setMinimumHeight(420);
                       auto* column = new QVBoxLayout(page);
                       column->setContentsMargins(0, 0, 0, 0);
                       column->addWidget(new ResponsiveHeader(theme, o, page));
                       // The stretch takes the height left over, so the header keeps to the top of
                       // the page.
                       column->addStretch(1);
                       return page;
                     },
                     [](QWidget* component, const QString& state) {
                       if (!is(state, "menu open")) return;
                       // The search goes through all descendants, which finds the menu even though
                       // the component here is the page around the header.
                       if (auto* menu = component->findChild<HeaderActionsPopUpMenu*>()) menu->openMenu();
                     }});
  entries.push_back({"MobileHeader", {"rest", "title", "long texts"}, false,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       host->setFixedWidth(400);
                       // Stays null for "rest", which shows the header with logo and close button
                       // but no title.
                       HeaderTitle* title = nullptr;
                       if (!is(state, "rest"))
                         title = new HeaderTitle(theme,
                                                 is(state, "long texts") ? QStringLiteral("Variable air volume controller, upper floor east wing")
                                                                         : QStringLiteral("Actuator QV1"),
                                                 QStringLiteral("Device"));
                       return static_cast<QWidget*>(
                           new MobileHeader(theme, logo(theme), title, new HalvexCloseButton(theme, [] {}), host));
                     }});
  entries.push_back({"Breadcrumb", {"rest", "single", "long texts"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       std::vector<BreadcrumbRouteData> routes;
                       if (is(state, "single")) routes = {{QStringLiteral("Settings"), [] {}}};
                       else routes = {{QStringLiteral("Settings"), [] {}}, {QStringLiteral("Converters"), [] {}},
                                      {is(state, "long texts") ? QStringLiteral("Converter on the upper floor, east wing, room 4.12")
                                                               : QStringLiteral("Converter 1"), [] {}}};
                       // With "long texts" the path grows to four routes: Settings, the inserted
                       // one, Converters and the long converter name. Inserting at begin() + 1
                       // needs at least one route, which the three set above ensure.
                       if (is(state, "long texts"))
                         routes.insert(routes.begin() + 1, {QStringLiteral("Connections and converters of this computer"), [] {}});
                       ButtonOptions back;
                       back.icon = HalvexIcons::leftArrow;
                       back.onPressed = [] {};
                       ButtonOptions refresh;
                       refresh.icon = HalvexIcons::iconDataFromValue("reload");
                       refresh.onPressed = [] {};
                       return static_cast<QWidget*>(new Breadcrumb(theme, routes, new SecondaryIconButton(theme, back),
                                                                   new SecondaryIconButton(theme, refresh), host));
                     }});
  entries.push_back({"MobileNavigationBar", {"rest", "disabled", "large text"}, false,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       host->setFixedWidth(400);
                       // Only one argument differs from "rest" in either other state: the flag for
                       // "disabled", the factor 1.5 instead of 1.0 for "large text".
                       return static_cast<QWidget*>(new MobileNavigationBar(theme, tabs(), 2, is(state, "disabled"),
                                                                            is(state, "large text") ? 1.5 : 1.0, host));
                     }});
}

}  // namespace halvex::gallery
