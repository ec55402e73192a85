/*
 * Appends entries for the widgets that show or take data: option lists, dropdown, table, chart,
 * web view, file drop zone, paragraph and dashed line. A factory builds the widget for a state
 * name from fixed sample data. Where a state comes from an action, such as opening a list or
 * dragging a file, a second callback performs it on the built component. The two halves belong
 * together: the callback casts or searches according to what its factory returned, so a change in
 * one must be followed in the other.
 */
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <cmath>
#include <QLabel>
#include <QtTest/QTest>

#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/chart/halvex_chart.h"
#include "halvex_ui_library/dropdown/dropdown.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/file_picker/file_drop_zone.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/layouts/dashed_line.h"
#include "halvex_ui_library/layouts/halvex_paragraph.h"
#include "halvex_ui_library/table/halvex_table.h"
#include "halvex_ui_library/web_view/halvex_web_view.h"
#include "ui_gallery/gallery.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

// A new widget without a parent for each cell; the table receives it through its data. Headers
// differ from body cells only in text style.
QWidget* cellText(const Theme& theme, const QString& text, bool header = false) {
  return new StyledText(text, header ? theme.textTheme.titleSmall : theme.textTheme.bodyLarge, 1);
}

// Computes the points from the index alone, so a larger count repeats the smaller series exactly
// and adds points at its end. The chart entry relies on this to imitate a live sample.
std::vector<HalvexChartGraph> sampleGraphs(int count) {
  HalvexChartGraph temperature{QStringLiteral("Supply air"), QColor::fromRgba(0xFF437FA3), 10, 30, QStringLiteral("°C"), {}};
  HalvexChartGraph position{QStringLiteral("Damper position"), QColor::fromRgba(0xFFFF6600), 0, 100, QStringLiteral("%"), {}};
  for (int i = 0; i < count; ++i) {
    // Swings between 14 and 26, inside the 10 to 30 given for the graph. At i = 0 the sine is 0,
    // so the first point is 20 with the label "20.0".
    const double t = 20 + 6 * std::sin(i / 9.0);
    // Stays between 10 and 90, within 0 to 100. At i = 0 the cosine is 1, so the series starts at
    // 90, labelled "90" without decimals.
    const double p = 50 + 40 * std::cos(i / 13.0);
    temperature.points.push_back({double(i), t, QString::number(t, 'f', 1)});
    position.points.push_back({double(i), p, QString::number(p, 'f', 0)});
  }
  return {temperature, position};
}

}  // namespace

void addDataEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"OptionsList", {"rest", "hover", "open", "updated value", "long texts"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       std::vector<OptionsListItem> items;
                       // fromUtf8 is needed for names such as "Français", whose bytes would be
                       // misread as Latin-1.
                       for (const char* t : {"English", "Deutsch", "Français", "Italiano"}) items.push_back({QString::fromUtf8(t)});
                       if (is(state, "long texts"))
                         items.push_back({QStringLiteral("A language entry whose name is much too long to stand on one line "
                                                         "of the panel and even too long for two lines of it, so it is cut")});
                       OptionsListOptions o;
                       // The last field matches the entry's place in the list counted from zero:
                       // "Deutsch" is the second item, so 1. Keep it in step if the items are
                       // reordered.
                       o.selectedOption = OptionsListItem{QStringLiteral("Deutsch"), true, 1};
                       o.isValueUpdated = is(state, "updated value");
                       auto* list = new OptionsList(theme, items, is(state, "long texts") ? QStringLiteral("Language of the program and of its reports") : QStringLiteral("Language"),
                                                    QString(), [](const OptionsListItem&) {}, o, host);
                       // Closed states return the bare list. The two that get opened go on to a
                       // container with free space below the row.
                       if (!is(state, "open") && !is(state, "long texts")) return static_cast<QWidget*>(list);
                       // Room below the row for the panel that lies over it.
                       host->setMinimumHeight(420);
                       // The list was created on the host and now moves into this container, which
                       // becomes the component. The stretch after it keeps the row at the top and
                       // leaves the rest of the height empty.
                       auto* room = new QWidget(host);
                       auto* column = new QVBoxLayout(room);
                       column->setContentsMargins(0, 0, 0, 0);
                       list->setParent(room);
                       column->addWidget(list);
                       column->addStretch();
                       return room;
                     },
                     [](QWidget* component, const QString& state) {
                       // The same condition as in the factory, and it has to stay so: findChild
                       // searches below the component, not the component itself, so it finds the
                       // list only when it was wrapped in the container.
                       if (!is(state, "open") && !is(state, "long texts")) return;
                       if (auto* list = component->findChild<OptionsList*>()) list->toggleExpansion();
                     }});
  // The lists of a settings card in a scrolling page of a 768 high window, opened: the panel lies
  // over the page below its row, or above it when the row stands low.
  entries.push_back({"OptionsListInCard", {"closed", "language open", "scan mode open low", "language open low"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       // Gives 736, which is the 768 of the window less 32.
                       host->setMinimumHeight(768 - 32);
                       auto* page = new QWidget;
                       auto* column = new QVBoxLayout(page);
                       column->setContentsMargins(0, 0, 0, 0);
                       // The number of rows above the card decides how low the lists stand. With
                       // one row there is space underneath; with seven the opened list has little
                       // left below it.
                       const int rowsAbove = is(state, "scan mode open low") || is(state, "language open low") ? 7 : 1;
                       for (int i = 0; i < rowsAbove; ++i) {
                         ListItemOptions row;
                         // Numbered from one, so seven rows read "Setting 1" to "Setting 7".
                         row.title = QStringLiteral("Setting %1").arg(i + 1);
                         row.trailingText = QStringLiteral("On");
                         column->addWidget(new ListItem(theme, row));
                       }
                       auto* card = new QWidget;
                       auto* rows = new QVBoxLayout(card);
                       rows->setContentsMargins(0, 0, 0, 0);
                       rows->setSpacing(0);
                       std::vector<OptionsListItem> languages;
                       // Twelve languages make a tall panel, in contrast to the three scan modes,
                       // so the choice of side is tried with both lengths.
                       for (const char* t : {"English", "Deutsch", "Français", "Italiano", "Español", "Nederlands", "Polski",
                                             "Русский", "Čeština", "Svenska", "Dansk", "Suomi"})
                         languages.push_back({QString::fromUtf8(t)});
                       OptionsListOptions chosen;
                       chosen.selectedOption = OptionsListItem{QStringLiteral("Deutsch"), true, 1};
                       auto* language = new OptionsList(theme, languages, QStringLiteral("Language"), QString(),
                                                        [](const OptionsListItem&) {}, chosen);
                       // The card holds two lists of the same type, so each gets an object name.
                       // The callback below looks them up by these names, and the strings must
                       // match.
                       language->setObjectName("galleryLanguage");
                       OptionsListOptions scan;
                       // "QV/PP" is the first scan mode, hence position 0.
                       scan.selectedOption = OptionsListItem{QStringLiteral("QV/PP"), true, 0};
                       auto* scanMode = new OptionsList(theme, {{QStringLiteral("QV/PP")}, {QStringLiteral("Nur PP")}, {QStringLiteral("Nur QV")}},
                                                        QStringLiteral("Scan mode"), QString(), [](const OptionsListItem&) {}, scan);
                       scanMode->setObjectName("galleryScanMode");
                       rows->addWidget(language);
                       rows->addWidget(scanMode);
                       column->addWidget(new HalvexCard(theme, card, HalvexCardType::secondary));
                       column->addStretch();
                       // The scroll area is the component returned, with the page inside it. The
                       // page's layout is set before setWidget, as QScrollArea requires, and
                       // setWidget takes ownership of the page.
                       auto* scroll = new QScrollArea(host);
                       scroll->setFrameShape(QFrame::NoFrame);
                       // Lets the page follow the width of the scroll area; without it the page
                       // would keep its own size.
                       scroll->setWidgetResizable(true);
                       scroll->setWidget(page);
                       return static_cast<QWidget*>(scroll);
                     },
                     [](QWidget* component, const QString& state) {
                       // All names other than "scan mode open low" select the language list, so
                       // "language open" and "language open low" open the same one and differ only
                       // in the rows above. "closed" returns before the name is used.
                       const char* name = is(state, "scan mode open low") ? "galleryScanMode" : "galleryLanguage";
                       if (is(state, "closed")) return;
                       if (auto* list = component->findChild<OptionsList*>(QString::fromLatin1(name))) list->toggleExpansion();
                     }});
  entries.push_back({"Dropdown", {"rest", "hover", "focused", "chosen", "error", "disabled"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       DropdownOptions o;
                       o.items = {{1, QStringLiteral("Switzerland")}, {2, QStringLiteral("Germany")}};
                       o.label = QStringLiteral("Country");
                       o.hint = QStringLiteral("Choose a country");
                       // Without a change callback the dropdown is built as disabled; the other
                       // states get one that ignores the choice.
                       if (!is(state, "disabled")) o.onChanged = [](const QVariant&) {};
                       // The value is an item's key, not its position: 2 selects "Germany".
                       if (is(state, "chosen")) o.value = 2;
                       auto* dropdown = new Dropdown(theme, o, host);
                       // The error is applied after construction, with no value chosen and the
                       // message passed alongside.
                       if (is(state, "error")) dropdown->setValue(std::nullopt, QStringLiteral("Choose your country"));
                       return static_cast<QWidget*>(dropdown);
                     }});
  entries.push_back({"HalvexTable", {"rest", "titled", "empty", "long texts"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       HalvexTableData data;
                       // The first string of each column is the key under which the rows below
                       // supply their cells, so the keys must be the same in both places.
                       data.columns = {{"serial", cellText(theme, "Serial number", true)},
                                       {"type", cellText(theme, "Type", true)},
                                       {"state", cellText(theme, "State", true)}};
                       // "empty" keeps the columns and adds no rows, so what remains is the header
                       // and the table's own handling of no data.
                       if (!is(state, "empty"))
                         for (int i = 0; i < 4; ++i)
                           data.rows.push_back({{{"serial", cellText(theme, QStringLiteral("00%1-4411-2200").arg(i + 1))},
                                                 {"type", cellText(theme, is(state, "long texts") && i == 1 ? QStringLiteral("Variable air volume controller with pressure sensor") : QStringLiteral("Actuator"))},
                                                 {"state", cellText(theme, i % 2 ? QStringLiteral("Written") : QStringLiteral("Pending"))}}});
                       std::optional<QString> title;
                       QWidget* action = nullptr;
                       // Title and action come together, for "empty" and "long texts" as well as
                       // "titled". In "rest" the title is unset and the action null.
                       if (!is(state, "rest")) {
                         title = QStringLiteral("Devices of the batch");
                         ButtonOptions b;
                         b.text = QStringLiteral("Export");
                         b.onPressed = [] {};
                         action = new SecondaryButton(theme, b);
                       }
                       auto* table = new HalvexTable(theme, data, 54, title, action, host);
                       // Asks for the height the content wants but no more than 420, so a short
                       // table is not stretched and a long one does not push the gallery page.
                       table->setMinimumHeight(std::min(420, table->sizeHint().height()));
                       return static_cast<QWidget*>(table);
                     }});
  entries.push_back({"HalvexChart", {"rest", "read-out", "live filling", "live scrolled"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       HalvexChartOptions o;
                       // Covers both "live filling" and "live scrolled" through their common
                       // prefix.
                       o.isLive = state.startsWith(QLatin1String("live"));
                       o.xUnit = QStringLiteral("s");
                       o.padding = QMarginsF(8, 24, 8, 32);
                       o.aspectRatio = 2.5;
                       auto* chart = new HalvexChart(theme, sampleGraphs(is(state, "live filling") ? 40 : 300), o, host);
                       // A second set with one point more follows the first, as when a new sample
                       // arrives: 40 then 41 for "live filling", 300 then 301 otherwise. The
                       // earlier points are identical, so the last one is the only change.
                       // "read-out" goes through this step too, though it is not live.
                       if (!is(state, "rest")) chart->setGraphs(sampleGraphs(is(state, "live filling") ? 41 : 301));
                       return static_cast<QWidget*>(chart);
                     }});
  entries.push_back({"HalvexWebView", {"rest", "missing asset"}, true, [](const Theme& theme, const QString& state, QWidget* host) {
                       // Any state but "rest" asks for the missing page, to show what the view
                       // does when its asset is not there.
                       auto* view = new HalvexWebView(theme, is(state, "rest") ? QStringLiteral("licenses/halvex_LicensesV5.2.3_en_windows.html")
                                                                                : QStringLiteral("licenses/missing.html"),
                                                      [](const QUrl&) {}, host);
                       view->setMinimumHeight(260);
                       return static_cast<QWidget*>(view);
                     }});
  entries.push_back({"FileDropZone", {"rest", "dragging", "disabled drop", "wrong drop"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       FileDropZoneOptions o;
                       o.title = QStringLiteral("Drag & Drop file here");
                       o.draggingText = QStringLiteral("Drop your file here");
                       o.orText = QStringLiteral("or");
                       o.browseLabel = QStringLiteral("Browse");
                       o.tooManyFilesTitle = QStringLiteral("Only one file is allowed");
                       o.tooManyFilesMessage = QStringLiteral("Please select only one file");
                       o.wrongExtensionTitle = QStringLiteral("File extension not allowed");
                       o.wrongExtensionMessage = QStringLiteral("Please select a file with one of the following extension(s):");
                       // Only "txt" is accepted. The sample files in the callback depend on this:
                       // the .csv is refused and the .txt is allowed.
                       o.allowedExtensions = {QStringLiteral("txt")};
                       // The zone is still built with its texts and its browse action; only
                       // dropping is switched off.
                       o.isDropEnabled = !is(state, "disabled drop");
                       o.onFileDropped = [](const QStringList&) {};
                       o.onBrowsePressed = [] {};
                       auto* zone = new FileDropZone(theme, o, host);
                       zone->setMinimumHeight(220);
                       return static_cast<QWidget*>(zone);
                     },
                     [](QWidget* component, const QString& state) {
                       // Valid because the factory returns the zone itself, without a wrapper.
                       auto* zone = static_cast<FileDropZone*>(component);
                       // Calls the drop handler directly, with no drag before it. The extension
                       // csv is not in the allowed list, so this takes the path for a wrong file
                       // type.
                       if (is(state, "wrong drop")) zone->onFileDrop({QStringLiteral("/tmp/production.csv")});
                       if (is(state, "dragging")) {
                         // The mime data lives on the stack and the event only points to it. That
                         // works because sendEvent delivers the event before it returns; a posted
                         // event would outlive the data.
                         QMimeData data;
                         data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/production.txt"))});
                         // Only the enter event is sent, with no leave or drop after it, so the
                         // zone stays in its dragging look.
                         QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                         QApplication::sendEvent(zone, &enter);
                       }
                     }});
  entries.push_back({"HalvexParagraph", {"rest", "no title"}, true, [](const Theme& theme, const QString& state, QWidget* host) {
                       std::optional<QString> title;
                       // The title is an optional; "no title" passes none, which is not the same
                       // as an empty heading.
                       if (is(state, "rest")) title = QStringLiteral("Before you start");
                       return static_cast<QWidget*>(new HalvexParagraph(
                           theme, title,
                           QStringLiteral("Connect the converter to the bus line and to this computer. The program finds "
                                          "the devices on the line and lists them with their addresses."),
                           host));
                     }});
  // The line takes its colour and its first argument directly, so theme and state go unused.
  entries.push_back({"DashedLine", {"rest"}, true, [](const Theme&, const QString&, QWidget* host) {
                       return static_cast<QWidget*>(new DashedLine(2, palette::lightGrey, host));
                     }});
}

}  // namespace halvex::gallery
