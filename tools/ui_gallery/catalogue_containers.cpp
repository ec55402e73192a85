/*
 * Appends entries for cards, list rows, tiles, step and spinner indicators and the expandable row
 * to the gallery's list. Each entry pairs state names with a factory that turns a name into
 * options or constructor arguments and builds the widget on the host. The names are matched as
 * strings, and one without a match yields the factory's default look. The grid tile also has a
 * second callback that works on the finished widget, because its tooltip bubble can be opened only
 * once the tile exists.
 */
#include <QLineEdit>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/expandable/expandable.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/info_box/info_box.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/progress_indicators/step_progress_indicator.h"
#include "halvex_ui_library/tooltip/halvex_tooltip.h"
#include "ui_gallery/gallery.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }
// An unknown name falls back to the list glyph, so a misspelt name shows a wrong icon instead of
// reading an empty optional.
Glyph glyph(const char* name) { return HalvexIcons::iconDataFromValue(name).value_or(HalvexIcons::list); }

}  // namespace

// The factories stored here run later than this call. They capture nothing and take all they need
// from theme, state and host.
void addContainerEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"ListItem", {"rest", "hover", "standalone", "warning", "error", "subtitle", "long texts"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       ListItemOptions o;
                       // Created without a parent and handed over through the options, like
                       // trailingIcon below. New icons are made on each call, since a widget can
                       // sit in only one row.
                       o.leading = new HalvexIcon(glyph("temperature"), 24);
                       // Both the title and the trailing text grow in "long texts", so the two
                       // compete for the width of the row.
                       o.title = is(state, "long texts") ? QStringLiteral("Supply air temperature set point of the second zone")
                                                         : QStringLiteral("Set point");
                       o.trailingText = is(state, "long texts") ? QStringLiteral("21.5 °C measured at the outlet of the unit")
                                                                : QStringLiteral("21.5 °C");
                       o.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 24);
                       o.onTap = [] {};
                       if (is(state, "subtitle")) o.subtitle = QStringLiteral("Zone 2");
                       // Warning and error rows are also given the standalone position, so these
                       // two differ from "standalone" by type alone. The remaining states keep the
                       // default position.
                       if (is(state, "standalone") || is(state, "warning") || is(state, "error")) o.position = ListItemPosition::standalone;
                       if (is(state, "warning")) o.type = ListItemType::warning;
                       if (is(state, "error")) o.type = ListItemType::error;
                       return static_cast<QWidget*>(new ListItem(theme, o, host));
                     }});
  entries.push_back({"HalvexCard", {"primary", "success", "warning", "error", "info"}, false,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       // "primary" needs no test of its own because it is the starting value; at
                       // most one of the lines below replaces it.
                       HalvexCardType type = HalvexCardType::primary;
                       if (is(state, "success")) type = HalvexCardType::success;
                       if (is(state, "warning")) type = HalvexCardType::warning;
                       if (is(state, "error")) type = HalvexCardType::error;
                       if (is(state, "info")) type = HalvexCardType::info;
                       auto* text = new StyledText(QStringLiteral("Firmware 2.4.1 is installed"), theme.textTheme.bodyLarge, 1);
                       // The margins belong to the text, not to the card, and the minimum size
                       // keeps the card from shrinking to the bare line of text.
                       text->setContentsMargins(16, 16, 16, 16);
                       text->setMinimumSize(280, 56);
                       return static_cast<QWidget*>(new HalvexCard(theme, text, type, host));
                     }});
  entries.push_back({"LabeledCard", {"rest", "checkbox", "mixed"}, true, [](const Theme& theme, const QString& state, QWidget* host) {
                       auto* body = new StyledText(QStringLiteral("Damper QV4 · Actuator QV5"), theme.textTheme.bodyLarge, 1);
                       body->setMinimumHeight(60);
                       // Three outcomes from one optional: no value means mixed, and true means
                       // ticked. "rest" gets true as well, but without the change callback set
                       // below.
                       std::optional<bool> value = is(state, "mixed") ? std::nullopt : std::optional<bool>(true);
                       std::function<void(bool)> change;
                       // Leaving the callback empty is what separates "rest" from "checkbox", as
                       // their value is the same. The no-op ignores the new value.
                       if (!is(state, "rest")) change = [](bool) {};
                       return static_cast<QWidget*>(new LabeledCard(theme, QStringLiteral("Devices to write"), body, nullptr,
                                                                    value, change, host));
                     }});
  entries.push_back({"Expandable", {"rest", "hover", "expanded", "highlighted"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       ExpandableOptions o;
                       o.leading = new HalvexIcon(glyph("write"), 24);
                       o.title = QStringLiteral("Converter name");
                       o.value = QStringLiteral("Upper floor");
                       o.highlight = is(state, "highlighted");
                       // The same line edit is passed twice, as the editor to show and as the
                       // controller of its text, so the two always refer to one widget. Its text
                       // equals o.value, so the collapsed and the opened row agree.
                       auto* editor = new QLineEdit(QStringLiteral("Upper floor"));
                       o.editor = editor;
                       o.textController = editor;
                       o.onSubmit = [](const QString&) {};
                       auto* expandable = new Expandable(theme, o, host);
                       // Expansion is not part of the options, so it is applied to the finished
                       // widget.
                       if (is(state, "expanded")) expandable->setExpanded(true);
                       return static_cast<QWidget*>(expandable);
                     }});
  entries.push_back({"MobileStepProgressIndicator", {"first of 3", "second of 3", "done of 3", "first of 5", "last of 5"}, false,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       std::vector<QString> three{QStringLiteral("Introduction"), QStringLiteral("Update"), QStringLiteral("Done")};
                       std::vector<QString> five{QStringLiteral("Connect"), QStringLiteral("Read"), QStringLiteral("Check"),
                                                 QStringLiteral("Write"), QStringLiteral("Report")};
                       // The ending of the state name chooses the list of steps: "last of 5" takes
                       // the five names, "done of 3" the three.
                       const bool isFive = state.endsWith(QLatin1String("of 5"));
                       // The index counts from zero, so the "first of" states need no branch.
                       // "done of 3" gives 2 and "last of 5" gives 4, each the last valid index of
                       // its list; a new state must stay within the list it selects.
                       int current = 0;
                       if (is(state, "second of 3")) current = 1;
                       if (is(state, "done of 3")) current = 2;
                       if (is(state, "last of 5")) current = 4;
                       auto* indicator = new MobileStepProgressIndicator(theme, isFive ? five : three, current, host);
                       // A fixed width puts three and five steps into the same space, so the two
                       // can be compared.
                       indicator->setFixedWidth(204);
                       return static_cast<QWidget*>(indicator);
                     }});
  entries.push_back({"HalvexSpinner", {"rest", "still"}, false, [](const Theme& theme, const QString& state, QWidget* host) {
                       // The flag is true only for "rest"; "still" builds the same spinner with it
                       // false.
                       auto* spinner = new HalvexSpinner(theme, is(state, "rest"), host);
                       spinner->setFixedSize(80, 80);
                       return static_cast<QWidget*>(spinner);
                     }});
  entries.push_back({"InfoBoxGridTile", {"rest", "secondary", "long texts", "tooltip"}, false,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       std::optional<QString> secondary;
                       // All states but "rest" carry the unit as a secondary text.
                       if (!is(state, "rest")) secondary = QStringLiteral("m³/h");
                       // "tooltip" uses the same long value as "long texts". With the tile fixed
                       // at 180 wide below, "1234567.891 m³/h" has far less room than "420".
                       const bool longValue = is(state, "long texts") || is(state, "tooltip");
                       auto* tile = InfoBoxGridTile::text(theme, QStringLiteral("Air volume"),
                                                          longValue ? QStringLiteral("1234567.891 m³/h") : QStringLiteral("420"),
                                                          secondary, std::nullopt, host);
                       tile->setFixedWidth(180);
                       return static_cast<QWidget*>(tile);
                     },
                     [](QWidget* component, const QString& state) {
                       // Does nothing for the other states, so they keep the tile as the factory
                       // built it.
                       if (!is(state, "tooltip")) return;
                       // The cast holds because this entry's factory returns the tile itself.
                       // Wrapping the tile in another widget there would make it invalid.
                       auto* tile = static_cast<InfoBoxGridTile*>(component);
                       // The value may have no tooltip, in which case nothing is shown.
                       if (auto* tip = tile->content()->value()->tooltip()) tip->showBubble();
                     }});
  entries.push_back({"InfoBoxListTile", {"rest", "no unit", "long texts"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       std::optional<QString> unit;
                       // The unit is an optional, and "no unit" leaves it unset instead of passing
                       // an empty string.
                       if (!is(state, "no unit")) unit = QStringLiteral("°C");
                       return static_cast<QWidget*>(new InfoBoxListTile(
                           theme,
                           is(state, "long texts") ? QStringLiteral("Supply air temperature measured at the outlet of the second zone unit")
                                                   : QStringLiteral("Supply air"),
                           QStringLiteral("21.5"), unit, std::nullopt, host));
                     }});
  // There is one state, so the factory ignores the name. The text and the icon are made without a
  // parent and given to the tile.
  entries.push_back({"HalvexTile", {"rest"}, false, [](const Theme& theme, const QString&, QWidget* host) {
                       auto* first = new StyledText(QStringLiteral("Bus line 1"), theme.textTheme.titleSmall, 1);
                       auto* second = new HalvexIcon(glyph("usb"), 36, palette::white);
                       auto* tile = new HalvexTile(theme, first, second, host);
                       tile->setFixedSize(300, 72);
                       return static_cast<QWidget*>(tile);
                     }});
}

}  // namespace halvex::gallery
