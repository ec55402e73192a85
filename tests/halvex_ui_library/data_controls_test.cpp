/*
 * Exercises the data controls of the UI library: options list, dropdown, table, chart, web view
 * and file drop zone. The options list tests share a scrolling card and send clicks to whatever
 * lies at a point of the window, so an overlay that covers a row is hit just as it would be by a
 * user. The web view tests change state of the whole process, namely the assets directory and in
 * one case the error handler, and put it back at their end, because later tests would otherwise
 * see it. Loading is asynchronous and is awaited by turning the event loop a limited number of
 * times. Chart animations and toast timers are moved by hand to exact times.
 */
#include <gtest/gtest.h>

#include <QVariantAnimation>

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include "halvex_ui_library/chart/halvex_chart.h"
#include "halvex_ui_library/dropdown/dropdown.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/file_picker/file_drop_zone.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/halvex_overlay.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/table/halvex_table.h"
#include "halvex_ui_library/web_view/halvex_web_view.h"
#include "shared/assets/assets_directory.h"
#include "shared/async/tasks.h"
#include "tests/halvex_ui_library/manual_overlay_timers.h"
#include "tests/halvex_ui_library/ui_test_support.h"

namespace halvex::ui_library {
namespace {

using namespace testing;

// The entries carry only a text, so the list numbers them itself.
std::vector<OptionsListItem> languages() {
  return {{QStringLiteral("English")}, {QStringLiteral("Deutsch")}, {QStringLiteral("Français")}};
}

TEST(OptionsListTest, CurrentEntryByIndexAndChoosing) {
  const Theme theme = Theme::light();
  std::vector<QString> chosen;
  OptionsListOptions o;
  // The selection is matched by index and not by text: the row shows "whatever", though no entry
  // has that text, and the entry at index 2, Français, is the current one.
  o.selectedOption = OptionsListItem{QStringLiteral("whatever"), true, 2};
  OptionsList list(theme, languages(), QStringLiteral("Language"), QStringLiteral("-"),
                   [&](const OptionsListItem& item) { chosen.push_back(item.text); }, o);
  showAt(&list, 400);
  EXPECT_EQ(list.valueText(), QStringLiteral("whatever"));
  // The list has numbered the entries by their position, since the options do not suppress it.
  EXPECT_EQ(list.items()[2].index, 2);
  EXPECT_FALSE(list.isOpen());
  QTest::mouseClick(list.row(), Qt::LeftButton);
  ASSERT_TRUE(list.isOpen());
  // The entries are fetched after opening, and their number is asserted before they are indexed.
  const auto entries = list.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[2]->isCurrent());
  EXPECT_EQ(argb(entries[2]->textStyle().resolvedColor()), 0xFFFF6600u);
  // Hovering turns the text white, while the current entry is marked in orange.
  hover(entries[0]);
  EXPECT_EQ(argb(entries[0]->textStyle().resolvedColor()), 0xFFFFFFFFu);
  EXPECT_EQ(entries[0]->height(), 60);
  EXPECT_EQ(list.panel()->x(), 16);  // inset 16 on both sides of the row
  EXPECT_EQ(list.panel()->width(), 400 - 32);
  QTest::mouseClick(entries[2], Qt::LeftButton);  // the current one still reports
  EXPECT_EQ(chosen, (std::vector<QString>{"Français"}));
  EXPECT_FALSE(list.isOpen());
}

// Clicks where a user would: on whatever lies at that point of the window.
void clickAt(QWidget* window, QPoint point) {
  // The topmost visible child at the point gets the click, and the window itself where no child
  // lies. The point has to be converted into the coordinates of that child.
  QWidget* target = window->childAt(point);
  if (!target) target = window;
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, point));
}

// The result holds only until something scrolls or is laid out again, so callers compute it right
// before clicking. The widget must be a descendant of the window.
QPoint centreIn(QWidget* window, QWidget* w) { return w->mapTo(window, w->rect().center()); }

// Twelve entries of 60 px make 720 px, which leaves 48 px of a 768 px window for everything else,
// so this list puts the fitting and scrolling of its panel to the test.
std::vector<OptionsListItem> manyLanguages() {
  std::vector<OptionsListItem> items;
  for (const char* name : {"English", "Deutsch", "Français", "Italiano", "Español", "Nederlands", "Polski", "Русский",
                           "Čeština", "Svenska", "Dansk", "Suomi"})
    items.push_back({QString::fromUtf8(name)});
  return items;
}

// A settings-like card: rows above and below the list, all in a page that scrolls.
struct ScrollingCard {
  // The window is held by value and owns the widgets below it, so they go when the card goes.
  QWidget window;
  QScrollArea* scroll = new QScrollArea(&window);
  // Not owned here: both lists belong to the widget tree under the window, and a test may delete
  // one of them itself.
  OptionsList* languages = nullptr;
  OptionsList* scanMode = nullptr;
  // Both lists report into this one vector, so a choice made in the wrong list shows up as well.
  std::vector<QString> chosen;

  ScrollingCard(const Theme& theme, QSize size, int rowsAbove) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(0);
    for (int i = 0; i < rowsAbove; ++i) {
      ListItemOptions row;
      row.title = QStringLiteral("Row %1").arg(i);
      column->addWidget(new ListItem(theme, row));
    }
    // The callback keeps a pointer to this card, so the card must stay where it was built; its
    // QWidget member already rules out copying.
    auto record = [this](const OptionsListItem& item) { chosen.push_back(item.text); };
    languages = new OptionsList(theme, manyLanguages(), QStringLiteral("Language"), QStringLiteral("English"), record);
    scanMode = new OptionsList(theme, {{QStringLiteral("QV/PP")}, {QStringLiteral("Nur PP")}, {QStringLiteral("Nur QV")}},
                               QStringLiteral("Scan mode"), QStringLiteral("QV/PP"), record);
    column->addWidget(languages);
    column->addWidget(scanMode);
    for (int i = 0; i < 10; ++i) {
      ListItemOptions row;
      row.title = QStringLiteral("Below %1").arg(i);
      column->addWidget(new ListItem(theme, row));
    }
    // The page takes the width of the viewport, so the rows follow the window size under test and
    // only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Shown last, when the tree is complete, so that the first layout already covers every row.
    showAt(&window, size.width(), size.height());
  }
};

TEST(OptionsListTest, ClosesWithoutAChoiceOnEscapeAnOutsideClickOrASecondTap) {
  const Theme theme = Theme::light();
  struct Case {
    const char* what;
    std::function<void(ScrollingCard&)> act;
  };
  // The first four cases act on whatever has the focus or lies at the point while the panel is
  // open. The last one sends its click straight to the row, past anything lying over it, and has
  // to close the list all the same.
  const Case cases[] = {
      {"Escape", [](ScrollingCard&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
      {"a click outside", [](ScrollingCard& c) { clickAt(&c.window, QPoint(5, c.window.height() - 5)); }},
      {"a click on another row", [](ScrollingCard& c) { clickAt(&c.window, QPoint(c.window.width() / 2, 20)); }},
      {"a second tap on the row", [](ScrollingCard& c) { clickAt(&c.window, centreIn(&c.window, c.languages->row())); }},
      {"a second tap reaching the row itself", [](ScrollingCard& c) { QTest::mouseClick(c.languages->row(), Qt::LeftButton); }},
  };
  for (const Case& c : cases) {
    ScrollingCard card(theme, {1366, 768}, 2);
    // Qt reports a focus widget only for the active window, and both the Escape case and the focus
    // check below rely on it.
    QApplication::setActiveWindow(&card.window);
    clickAt(&card.window, centreIn(&card.window, card.languages->row()));
    ASSERT_TRUE(card.languages->isOpen()) << c.what;
    ASSERT_NE(card.languages->layer(), nullptr) << c.what;
    EXPECT_EQ(QApplication::focusWidget(), card.languages->layer()) << c.what << ": the open panel takes the keys";
    const int scrolled = card.scroll->verticalScrollBar()->value();
    // One wheel notch downwards, sent to whatever lies at (10, 10). With the list closed it would
    // move the page; the position saved before shows whether it did.
    QWheelEvent wheel(QPointF(10, 10), card.window.mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(card.window.childAt(10, 10), &wheel);
    EXPECT_EQ(card.scroll->verticalScrollBar()->value(), scrolled) << c.what << ": the page under it stays";
    c.act(card);
    EXPECT_FALSE(card.languages->isOpen()) << c.what;
    EXPECT_TRUE(card.chosen.empty()) << c.what;
    EXPECT_FALSE(card.scanMode->isOpen()) << c.what << ": the click opened nothing else";
    // Closed layers are removed by a deferred deletion. Sending those events now makes the check
    // for left-over overlay entries meaningful without returning to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(HalvexOverlay::entriesOf(&card.window).empty()) << c.what;
    // It opens again as before.
    clickAt(&card.window, centreIn(&card.window, card.languages->row()));
    // Opening again shows that closing left no stale state, such as a list that still believes it
    // is open.
    EXPECT_TRUE(card.languages->isOpen()) << c.what;
  }
}

TEST(OptionsListTest, EachEntryClickedChoosesThatEntryInAScrollingCard) {
  const Theme theme = Theme::light();
  struct Case {
    QSize window;
    int rowsAbove;  // puts the list high or low in the window
  };
  // A list near the top and one near the bottom, in a wide and in a narrow window, so that the
  // panel has to find its place below or above the row.
  for (const Case& c : {Case{{1366, 768}, 0}, Case{{1366, 768}, 9}, Case{{400, 768}, 3}, Case{{400, 768}, 10}}) {
    ScrollingCard card(theme, c.window, c.rowsAbove);
    const QString where = QStringLiteral("%1x%2, %3 rows above").arg(c.window.width()).arg(c.window.height()).arg(c.rowsAbove);
    for (OptionsList* list : {card.languages, card.scanMode}) {
      // Each entry gets its own round of opening, clicking and closing: 12 languages and 3 scan
      // modes make 15 rounds per case and 60 in all.
      for (std::size_t i = 0; i < list->items().size(); ++i) {
        // Emptied each time, so that the comparison below also fails on a choice reported twice.
        card.chosen.clear();
        // The row may lie outside the viewport after earlier rounds. It is scrolled into view
        // first, and its centre is computed after that.
        card.scroll->ensureWidgetVisible(list->row(), 0, 0);
        clickAt(&card.window, centreIn(&card.window, list->row()));
        ASSERT_TRUE(list->isOpen()) << where.toStdString();
        QWidget* panel = list->panel();
        // The row is converted to window coordinates, while the geometry of the panel is relative
        // to its parent. The comparison therefore relies on that parent starting at the origin of
        // the window.
        const QRect row(list->row()->mapTo(&card.window, QPoint()), list->row()->size());
        EXPECT_TRUE(panel->geometry().top() > row.bottom() || panel->geometry().bottom() < row.top())
            << where.toStdString() << ": the panel never covers its row";
        EXPECT_GE(panel->geometry().top(), 0);
        EXPECT_LE(panel->geometry().bottom(), card.window.height());
        // Fetched again after every opening, because the panel of the previous round has been
        // closed.
        OptionsListEntry* entry = list->entries().at(i);
        EXPECT_EQ(entry->height(), 60);
        // Entries further down can be hidden inside the scroll area of the panel; without this
        // step their centre would lie outside the visible part and the click would miss them.
        panel->findChild<QScrollArea*>()->ensureWidgetVisible(entry, 0, 0);
        const QPoint at = centreIn(&card.window, entry);
        // The entry itself must be what is found there. A label inside it or a neighbour on top
        // would take the click instead.
        ASSERT_EQ(card.window.childAt(at), entry) << where.toStdString() << ", entry " << i << ": its own hit area";
        clickAt(&card.window, at);
        EXPECT_FALSE(list->isOpen());
        EXPECT_EQ(card.chosen, std::vector<QString>{list->items()[i].text}) << where.toStdString();
        // Removes the closed panel before the next round, so that it cannot take the next click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
    }
  }
}

TEST(OptionsListTest, ThePanelGoesWithItsList) {
  const Theme theme = Theme::light();
  ScrollingCard card(theme, {800, 600}, 1);
  clickAt(&card.window, centreIn(&card.window, card.languages->row()));
  // A QPointer becomes null when its widget is destroyed, so it can be tested safely after the
  // list is gone.
  QPointer<QWidget> layer = card.languages->layer();
  ASSERT_TRUE(layer);
  delete card.languages;
  // The layer may be removed by a deferred deletion, which has to be carried out before the
  // pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(layer);
  // A list hidden with its screen closes.
  clickAt(&card.window, centreIn(&card.window, card.scanMode->row()));
  ASSERT_TRUE(card.scanMode->isOpen());
  // Hides an ancestor and not the list itself; the list has to notice this and close its panel.
  card.scroll->hide();
  EXPECT_FALSE(card.scanMode->isOpen());
}

TEST(OptionsListTest, KeptIndicesHighlightAndLongEntries) {
  const Theme theme = Theme::light();
  // The entries bring their own indices 7, 9 and 11, which differ from their positions. With
  // numbering suppressed they are kept, and the selection with index 9 therefore finds the second
  // entry.
  std::vector<OptionsListItem> items{{QStringLiteral("A"), false, 7}, {QStringLiteral("B"), false, 9},
                                     {QString(QStringLiteral("very long entry text ")).repeated(12), false, 11}};
  OptionsListOptions o;
  o.suppressAssigningNewIndex = true;
  o.selectedOption = OptionsListItem{QStringLiteral("B"), true, 9};
  // Marks the value as changed, which colours it orange as long as no colour is given.
  o.isValueUpdated = true;
  OptionsList list(theme, items, QStringLiteral("Box"), QString(), nullptr, o);
  showAt(&list, 320);
  EXPECT_EQ(list.items()[0].index, 7);
  EXPECT_EQ(argb(list.valueStyle().resolvedColor()), 0xFFFF6600u);
  list.toggleExpansion();
  // The shortening of a long entry depends on its real width, so the panel has to be laid out
  // first.
  QApplication::processEvents();
  const auto entries = list.entries();
  EXPECT_TRUE(entries[1]->isCurrent());
  const QString shown = entries[2]->shownText();
  // One line break and a final ellipsis: the text fills two lines and the rest is cut.
  EXPECT_EQ(shown.count(QLatin1Char('\n')), 1);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  // isValueUpdated is still set, so this shows that an explicit colour takes precedence over the
  // orange.
  o.optionColor = QColor::fromRgba(0xFF437FA3);
  EXPECT_EQ(argb(OptionsList(theme, items, QStringLiteral("Box"), QString(), nullptr, o).valueStyle().resolvedColor()), 0xFF437FA3u);
}

TEST(DropdownTest, ErrorOnlyWithoutValueAndNoHoverInError) {
  const Theme theme = Theme::light();
  std::vector<int> changes;
  DropdownOptions o;
  o.items = {{1, QStringLiteral("Switzerland")}, {2, QStringLiteral("Germany")}};
  o.label = QStringLiteral("Country");
  o.hint = QStringLiteral("Choose");
  o.onChanged = [&](const QVariant& v) { changes.push_back(v.toInt()); };
  Dropdown dropdown(theme, o);
  showAt(&dropdown, 300);
  EXPECT_EQ(dropdown.labelText(), QStringLiteral("Country (*)"));
  EXPECT_EQ(dropdown.shownText(), QStringLiteral("Choose"));
  // The underline is black before any hover but grey once the pointer has left, so the two resting
  // states are checked separately.
  EXPECT_EQ(argb(dropdown.underlineColor()), 0xFF000000u);
  hover(&dropdown);
  EXPECT_EQ(argb(dropdown.underlineColor()), 0xFFFF6600u);
  unhover(&dropdown);
  EXPECT_EQ(argb(dropdown.underlineColor()), 0xFF787878u);
  dropdown.setValue(std::nullopt, QStringLiteral("Required"));
  EXPECT_TRUE(dropdown.isInError());
  EXPECT_EQ(argb(dropdown.labelColor()), 0xFFA40606u);
  hover(&dropdown);
  // The error colour has priority over the hover colour.
  EXPECT_EQ(argb(dropdown.underlineColor()), 0xFFA40606u);
  // The error text is passed again on purpose: with a value present it has no effect, and the
  // dropdown leaves the error state.
  dropdown.setValue(2, QStringLiteral("Required"));
  EXPECT_FALSE(dropdown.isInError());
  EXPECT_EQ(dropdown.shownText(), QStringLiteral("Germany"));
  QMenu* menu = dropdown.openMenu();
  ASSERT_NE(menu, nullptr);
  // Triggering the action stands for choosing it. The callback receives the value 1 of the entry
  // and not its position 0.
  menu->actions().at(0)->trigger();
  EXPECT_EQ(changes, (std::vector<int>{1}));
  // Without a callback the dropdown is disabled. It then shows the hint although the value 1 would
  // match Switzerland, and it opens no menu.
  o.onChanged = nullptr;
  o.value = 1;
  Dropdown disabled(theme, o);
  EXPECT_TRUE(disabled.isDisabled());
  EXPECT_EQ(disabled.shownText(), QStringLiteral("Choose"));
  EXPECT_EQ(disabled.openMenu(), nullptr);
}

// A list longer than the screen (the 249 countries) stays on the screen in one column and scrolls
// with the wheel to its last entry.
TEST(DropdownTest, ALongListScrollsWithinTheScreen) {
  const Theme theme = Theme::light();
  DropdownOptions o;
  for (int i = 0; i < 249; ++i) o.items.push_back({i, QStringLiteral("Country %1").arg(i)});
  o.onChanged = [](const QVariant&) {};
  Dropdown dropdown(theme, o);
  showAt(&dropdown, 300);
  QMenu* menu = dropdown.openMenu();
  ASSERT_NE(menu, nullptr);
  // The size and place of the menu are final only once its window is exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  const QRect screen = menu->screen()->availableGeometry();
  EXPECT_LE(menu->height(), screen.height())
      << menu->x() << "," << menu->y() << " " << menu->width() << " x " << menu->height() << " on " << screen.x() << ","
      << screen.y() << " " << screen.width() << " x " << screen.height();
  // A menu that does not scroll wraps into further columns when it is too tall. A width below that
  // of two entries rules this out.
  EXPECT_LT(menu->width(), 2 * menu->actionGeometry(menu->actions().front()).width()) << "one column";
  QAction* last = menu->actions().back();
  // One wheel notch per turn until the last entry lies inside the menu. The limit of 400 turns
  // lets a menu that does not scroll fail instead of looping forever.
  for (int turn = 0; turn < 400 && !menu->rect().contains(menu->actionGeometry(last)); ++turn) {
    QWheelEvent wheel(QPointF(menu->width() / 2.0, menu->height() / 2.0), menu->mapToGlobal(QPointF(menu->width() / 2.0, menu->height() / 2.0)),
                      QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(menu, &wheel);
  }
  EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(last))) << "the last entry is out of reach";
  menu->close();
}

TEST(TableTest, CellsByKeyFrameAndEmptyTable) {
  const Theme theme = Theme::light();
  auto text = [&](const char* t) { return new StyledText(QString::fromLatin1(t), theme.textTheme.bodyLarge, 1); };
  HalvexTableData data;
  data.columns = {{"a", text("A")}, {"b", text("B")}};
  // Stored under a key that no column has. Such a cell must not appear, and in particular must not
  // slip into the empty place of column b.
  auto* stray = text("never shown");
  data.rows = {{{{"a", text("a1")}, {"b", text("b1")}}}, {{{"a", text("a2")}, {"zzz", stray}}}};
  HalvexTable table(theme, data, 54);
  showAt(&table, 400, 300);
  EXPECT_FALSE(table.isFramed());
  EXPECT_NE(table.cellAt(0, 1), nullptr);
  EXPECT_EQ(table.cellAt(1, 1), nullptr);  // no such key: an empty cell
  EXPECT_FALSE(stray->isVisible());
  // The 54 passed to the constructor is an upper limit for the height of a row.
  EXPECT_LE(table.cellAt(0, 0)->height(), 54);
  // A table with columns but no rows. The title gives it a frame, and the grid still takes some
  // height.
  HalvexTable titled(theme, {{{"a", text("A")}}, {}}, 68, QStringLiteral("Devices"));
  EXPECT_TRUE(titled.isFramed());
  showAt(&titled, 400, 300);
  EXPECT_GT(titled.grid()->height(), 0);
  // Wider than its space: it scrolls sideways.
  HalvexTableData wide;
  // Twelve long headers need far more than 400 px; they must keep their width and make the table
  // scroll instead of being squeezed.
  for (int i = 0; i < 12; ++i) wide.columns.push_back({QString::number(i), text("A long column header")});
  HalvexTable scrolling(theme, wide, 54, QStringLiteral("Wide"));
  showAt(&scrolling, 400, 300);
  EXPECT_GT(scrolling.horizontalScrollBar()->maximum(), 0);
}

// Points at x 0, 1, 2 and so on, moved by the offset, with y equal to the position. samples(40)
// therefore ends at x 39.
std::vector<ChartPoint> samples(int count, double offset = 0) {
  std::vector<ChartPoint> points;
  for (int i = 0; i < count; ++i) points.push_back({i + offset, double(i), QString::number(i)});
  return points;
}

TEST(ChartTest, LiveWindowAndBounds) {
  HalvexChartGraph g{QStringLiteral("a"), Qt::red, 0, 100, QStringLiteral("%"), samples(40)};
  auto shown = chart::buildGraphs({g}, 100, true);
  EXPECT_EQ(shown[0].points.size(), 40u);
  auto bounds = chart::minAndMaxX(shown, 100, true);
  ASSERT_TRUE(bounds);
  // Forty samples are 60 short of the window of 100, so the range starts 60 before the first
  // sample at 0. The right edge lies 26 beyond the newest x, 39.
  EXPECT_DOUBLE_EQ(bounds->first, -60);
  EXPECT_DOUBLE_EQ(bounds->second, 39 + 20 + 6);
  g.points = samples(130);
  shown = chart::buildGraphs({g}, 100, true);
  // Of 130 samples a live chart keeps the newest 100, which are x 30 to 129. The range then starts
  // at the first one kept, and the right margin is 35.
  ASSERT_EQ(shown[0].points.size(), 100u);
  EXPECT_DOUBLE_EQ(shown[0].points.front().x, 30);
  bounds = chart::minAndMaxX(shown, 100, true);
  EXPECT_DOUBLE_EQ(bounds->first, 30);
  EXPECT_DOUBLE_EQ(bounds->second, 129 + 35);
  // A chart that is not live gets no fixed range and keeps all of its points, whatever the limit.
  EXPECT_FALSE(chart::minAndMaxX(shown, 100, false));
  EXPECT_EQ(chart::buildGraphs({g}, 100, false)[0].points.size(), 130u);
}

TEST(ChartTest, ScalingSortingAndMarks) {
  HalvexChartGraph g{QStringLiteral("a"), Qt::red, 10, 30, QStringLiteral("°C"), {}};
  // The value is placed as a percentage of its own range: (20 - 10) / (30 - 10) gives 50. Values
  // outside the range stop at the edges, so 40 gives 100 and 0 gives 0.
  EXPECT_DOUBLE_EQ(chart::plotY(g, 20), 50);
  EXPECT_DOUBLE_EQ(chart::plotY(g, 40), 100);
  EXPECT_DOUBLE_EQ(chart::plotY(g, 0), 0);
  HalvexChartGraph low{QStringLiteral("low"), Qt::blue, 0, 100, QStringLiteral("%"), {{0, 10, "10"}}};
  HalvexChartGraph high{QStringLiteral("high"), Qt::red, 0, 100, QStringLiteral("%"), {{0, 90, "90"}}};
  // Passed in the opposite order, so the result shows the sorting by newest value and not the
  // order of input.
  const auto sorted = chart::buildGraphs({high, low}, 100, false);
  EXPECT_EQ(sorted[0].name, QStringLiteral("low"));  // drawn first; the highest newest value on top
  // A mark at 95 % has its labels below the line.
  HalvexChartGraph top{QStringLiteral("t"), Qt::red, 0, 100, QStringLiteral("%"), {{0, 95, "95"}}};
  auto marks = chart::horizontalLines({top}, 200, 0);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(marks[0].labelBelow);
  // Two marks 5 px apart above 10 %: the lower one's labels move below its line.
  HalvexChartGraph a{QStringLiteral("a"), Qt::red, 0, 100, QStringLiteral("%"), {{0, 50, "50"}}};
  HalvexChartGraph b{QStringLiteral("b"), Qt::blue, 0, 100, QStringLiteral("%"), {{0, 47.5, "47.5"}}};
  // The vector has a name because the marks refer to their graph through a pointer, which is
  // followed below; a temporary could be gone by then.
  const std::vector<HalvexChartGraph> pair{a, b};
  // At a plot height of 200, the difference between 50 and 47.5 percent is 5 px. The marks come
  // back from the lowest to the highest, so b is first although it was passed second.
  marks = chart::horizontalLines(pair, 200, 0);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].graph->name, QStringLiteral("b"));
  EXPECT_TRUE(marks[0].labelBelow);
  EXPECT_FALSE(marks[1].labelBelow);
  // A series without a sample at the read-out shows the value 0 and an empty label.
  HalvexChartGraph missing{QStringLiteral("m"), Qt::red, 0, 100, QStringLiteral("%"), {{1, 50, "50"}}};
  // The series has its only sample at x 1 while the read-out is at 0. It still gets a mark, so the
  // number of marks matches the number of series.
  marks = chart::horizontalLines({missing}, 200, 0);
  EXPECT_DOUBLE_EQ(marks[0].y, 0);
  EXPECT_TRUE(marks[0].valueLabel.isEmpty());
}

TEST(ChartTest, ReadOutFollowsTheDataUntilThePointerRests) {
  const Theme theme = Theme::light();
  HalvexChartGraph g{QStringLiteral("a"), Qt::red, 0, 100, QStringLiteral("%"), samples(10)};
  HalvexChartOptions o;
  o.isLive = true;
  HalvexChart chartWidget(theme, {g}, o);
  showAt(&chartWidget, 500, 200);
  EXPECT_EQ(chartWidget.maxPoints(), 100);
  EXPECT_FALSE(chartWidget.hoveredX());  // no read-out on the first build
  g.points = samples(11);
  chartWidget.setGraphs({g});
  // New data moves the read-out to the newest sample, here x 10 of eleven samples.
  EXPECT_EQ(chartWidget.hoveredX(), 10.0);
  // The second argument says that the pointer is over the chart. While that holds, new data no
  // longer moves the read-out.
  chartWidget.updateHoveredX(4.0, true);
  EXPECT_EQ(chartWidget.hoveredX(), 4.0);
  chartWidget.updateHoveredX(4.5, true);  // no sample there: kept
  EXPECT_EQ(chartWidget.hoveredX(), 4.0);
  g.points = samples(12);
  chartWidget.setGraphs({g});
  EXPECT_EQ(chartWidget.hoveredX(), 4.0);  // the pointer rests on it
  // Leaving does not clear the read-out but releases it, so the next data set moves it to x 12.
  chartWidget.updateHoveredX(std::nullopt, false);
  EXPECT_EQ(chartWidget.hoveredX(), 4.0);  // leaving keeps the last read-out
  g.points = samples(13);
  chartWidget.setGraphs({g});
  EXPECT_EQ(chartWidget.hoveredX(), 12.0);
  // The remaining check goes through a real mouse event, 2 px inside the left edge of the plot,
  // instead of calling updateHoveredX directly.
  const QPointF at(chartWidget.plotRect().left() + 2, 100);
  QMouseEvent move(QEvent::MouseMove, at, chartWidget.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&chartWidget, &move);
  EXPECT_TRUE(chartWidget.isHovering());
}

TEST(ChartTest, NewDataMovesLinearlyOverTheAnimationDuration) {
  const Theme theme = Theme::light();
  // A curve of three points; the y range 0..200 halves every plot position.
  HalvexChartGraph curve{QStringLiteral("curve"), Qt::blue, 0, 200, QStringLiteral("%"),
                         {{0, 20, {}}, {1, 40, {}}, {2, 60, {}}}};
  HalvexChartOptions o;
  o.animationDurationMs = 500;
  HalvexChart chartWidget(theme, {curve}, o);
  showAt(&chartWidget, 400, 200);
  ASSERT_NE(chartWidget.dataAnimation()->state(), QAbstractAnimation::Running) << "the first build does not animate";
  // The value 40 in a range of 0 to 200 is drawn at 20.
  EXPECT_DOUBLE_EQ(chartWidget.drawnPlotY(curve, curve.points[1]), 20);

  HalvexChartGraph moved = curve;
  // The point at x 1 rises from 40 to 120, which moves its plot position from 20 to 60. The point
  // at x 3 is new, and the first and third keep their values.
  moved.points = {{0, 20, {}}, {1, 120, {}}, {2, 60, {}}, {3, 100, {}}};
  chartWidget.setGraphs({moved});
  QVariantAnimation* animation = chartWidget.dataAnimation();
  ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
  EXPECT_EQ(animation->duration(), 500);
  struct Case {
    int ms;
    double second;  // plot position of the point at x 1, which moves from 20 to 60
  };
  // The movement is linear from 20 to 60 over 500 ms: after 125 ms it has gone a quarter of 40 and
  // stands at 30, and after 400 ms it stands at 52.
  for (const Case c : {Case{0, 20}, Case{125, 30}, Case{250, 40}, Case{400, 52}}) {
    animation->setCurrentTime(c.ms);
    EXPECT_DOUBLE_EQ(chartWidget.drawnPlotY(moved, moved.points[1]), c.second) << c.ms;
    EXPECT_DOUBLE_EQ(chartWidget.drawnPlotY(moved, moved.points[0]), 10) << "unchanged points stay";
    EXPECT_DOUBLE_EQ(chartWidget.drawnPlotY(moved, moved.points[3]), 50) << "a new point has no start: drawn where it belongs";
  }
  // A change during a change starts from what is drawn at that moment.
  HalvexChartGraph back = curve;
  // The loop above left the point at 52, and this change sets off from there and not from 60.
  // Halfway to its target of 20 it stands at 36.
  chartWidget.setGraphs({back});
  animation->setCurrentTime(250);
  EXPECT_DOUBLE_EQ(chartWidget.drawnPlotY(back, back.points[1]), (52 + 20) / 2.0);
  animation->setCurrentTime(500);
  EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
  EXPECT_DOUBLE_EQ(chartWidget.drawnPlotY(back, back.points[1]), 20);

  // The live trend passes no duration: new samples are drawn at once.
  HalvexChartOptions live;
  live.isLive = true;
  HalvexChart trend(theme, {curve}, live);
  showAt(&trend, 400, 200);
  trend.setGraphs({moved});
  EXPECT_NE(trend.dataAnimation()->state(), QAbstractAnimation::Running);
  EXPECT_DOUBLE_EQ(trend.drawnPlotY(moved, moved.points[1]), 60);
}

// Turns the event loop until `done` holds; a load takes a few turns.
template <typename Done>
bool turnUntil(Done done) {
  // The condition is checked before each turn, so nothing is processed once it holds. Ten turns
  // are the limit, so that a load that never finishes fails the test instead of hanging it.
  for (int turn = 0; turn < 10 && !done(); ++turn) QApplication::processEvents();
  return done();
}

TEST(WebViewTest, LoadsLaterDropsWhenGoneAndStaysEmptyWhenMissing) {
  QTemporaryDir assets;
  QDir(assets.path()).mkpath(QStringLiteral("docs"));
  QFile file(QDir(assets.path()).filePath(QStringLiteral("docs/eula.html")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The paragraph has two classes, so the title style must be found among several class names.
  file.write("<p class=\"title other\">Licence</p><p>Body <a href=\"https://example.org/terms\">terms</a></p>");
  file.close();
  setAssetsDirectoryOverride(std::filesystem::path(assets.path().toStdString()));
  const Theme theme = Theme::light();
  std::vector<QUrl> tapped;
  HalvexWebView view(theme, QStringLiteral("docs/eula.html"), [&](const QUrl& u) { tapped.push_back(u); });
  // Nothing is loaded within the constructor; the document arrives once the event loop turns.
  EXPECT_TRUE(view.html().isEmpty());
  showAt(&view, 400, 300);
  ASSERT_TRUE(turnUntil([&] { return view.isLoaded(); }));
  EXPECT_FALSE(view.busyIndicator()->isVisible());
  const QTextBlock title = view.browser()->document()->firstBlock();
  QTextCursor cursor(title);
  // charFormat describes the character before the cursor, so the cursor first steps over one
  // character of the title.
  cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  EXPECT_EQ(cursor.charFormat().fontWeight(), 700);
  EXPECT_EQ(cursor.charFormat().font().pixelSize(), 16);
  // The signal is emitted directly in place of a click on the link, which tests the way from the
  // browser to the callback without depending on where the link is drawn.
  emit view.browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/terms")));
  EXPECT_EQ(tapped.size(), 1u);
  {
    auto* gone = new HalvexWebView(theme, QStringLiteral("docs/eula.html"), nullptr);
    delete gone;
  }
  // A condition that never holds simply runs all ten turns, which gives the load of the deleted
  // view time to finish.
  turnUntil([] { return false; });  // the pending load finds no view
  setAssetsDirectoryOverride(std::nullopt);
}

// A missing or unreadable asset leaves the view empty, without its busy indicator, and the failure
// goes to the program's error handling, naming the asset; a view gone before still reports it.
TEST(WebViewTest, AnAssetThatCannotBeReadReachesTheErrorHandling) {
  QTemporaryDir assets;
  QDir(assets.path()).mkpath(QStringLiteral("docs"));
  QFile locked(QDir(assets.path()).filePath(QStringLiteral("docs/locked.html")));
  ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
  locked.write("<p>secret</p>");
  locked.close();
  locked.setPermissions(QFileDevice::Permissions());
  // Whether removing the permissions has any effect depends on the user running the test, so it is
  // tried out. Where the file can still be read, the locked case is left out below.
  const bool unreadable = !QFile(locked.fileName()).open(QIODevice::ReadOnly);  // root reads anyway
  setAssetsDirectoryOverride(std::filesystem::path(assets.path().toStdString()));
  std::vector<std::string> reported;
  // The handler applies to the whole process and refers to a local vector, so it has to be removed
  // before this test ends.
  setUncaughtErrorHandler([&](std::exception_ptr error) { reported.push_back(describeException(error)); });
  const Theme theme = Theme::light();
  std::vector<QString> names{QStringLiteral("docs/none.html")};
  if (unreadable) names.push_back(QStringLiteral("docs/locked.html"));
  for (const QString& name : names) {
    // Emptied for each asset, so that an earlier failure cannot satisfy the wait for this one.
    reported.clear();
    HalvexWebView view(theme, name, nullptr);
    ASSERT_TRUE(turnUntil([&] { return !reported.empty(); })) << name.toStdString();
    EXPECT_NE(reported.front().find(name.toStdString()), std::string::npos) << reported.front();
    EXPECT_FALSE(view.isLoaded());
    EXPECT_TRUE(view.browser()->toPlainText().isEmpty());
    // The view is never shown here, so isVisible would be false in any case. Asking relative to
    // the view tells whether the indicator itself has been hidden.
    EXPECT_FALSE(view.busyIndicator()->isVisibleTo(&view));
  }
  reported.clear();
  // The view is gone within the same statement, before the event loop has turned, and the error
  // must still arrive.
  delete new HalvexWebView(theme, QStringLiteral("docs/none.html"), nullptr);
  EXPECT_TRUE(turnUntil([&] { return !reported.empty(); })) << "the failure of a view already gone";
  setUncaughtErrorHandler(nullptr);
  setAssetsDirectoryOverride(std::nullopt);
}

TEST(WebViewTest, TheAssetArrivesOnALaterTurnAndIsReadOnce) {
  QTemporaryDir assets;
  const QString path = QDir(assets.path()).filePath(QStringLiteral("page.html"));
  // The file is closed when the lambda ends, so its content is on disk before a load begins. A
  // failed assertion leaves only the lambda and not the test.
  auto write = [&](const char* text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  };
  write("<p>first</p>");
  setAssetsDirectoryOverride(std::filesystem::path(assets.path().toStdString()));
  std::optional<QString> got;
  auto load = [&]() {
    got.reset();
    // The target is passed as a parameter and not captured: the lambda object is gone after this
    // statement, while parameters live on in the coroutine. The variable behind the reference
    // still has to outlive the load, which the waits below take care of.
    fireAndForget([](std::optional<QString>& out) -> QCoro::Task<void> {
      out = co_await loadAsset(QStringLiteral("page.html"));
    }(got));
  };
  load();
  // Even a load that could answer immediately must not do so within the call, so callers can rely
  // on one order of events.
  EXPECT_FALSE(got) << "never in the caller's own turn";
  ASSERT_TRUE(turnUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, QStringLiteral("<p>first</p>"));
  // The file changes on disk between the two loads; the old text coming back shows that the second
  // one did not read it again.
  write("<p>changed</p>");
  load();
  ASSERT_TRUE(turnUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, QStringLiteral("<p>first</p>")) << "from the cache";
  // While the document is on its way the view shows its busy indicator in the centre.
  const Theme theme = Theme::light();
  HalvexWebView view(theme, QStringLiteral("page.html"), nullptr);
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.resize(400, 300);
  // No events are processed between building the view and the checks below, so the load is still
  // pending and the indicator must be visible.
  view.show();
  EXPECT_TRUE(view.busyIndicator()->isVisible());
  EXPECT_EQ(view.busyIndicator()->geometry().center(), QRect(0, 0, 400, 300).center());
  EXPECT_TRUE(turnUntil([&] { return view.isLoaded(); }));
  EXPECT_FALSE(view.busyIndicator()->isVisible());
  setAssetsDirectoryOverride(std::nullopt);
}

// The callback keeps the pointer, so the vector must outlive every zone that uses these options.
// Extensions are given without a dot.
FileDropZoneOptions zoneOptions(std::vector<QStringList>* dropped) {
  FileDropZoneOptions o;
  o.onFileDropped = [dropped](const QStringList& paths) { dropped->push_back(paths); };
  o.tooManyFilesTitle = QStringLiteral("Only one file is allowed");
  o.tooManyFilesMessage = QStringLiteral("Please select only one file");
  o.wrongExtensionTitle = QStringLiteral("File extension not allowed");
  o.wrongExtensionMessage = QStringLiteral("Please select a file with one of the following extension(s):");
  o.allowedExtensions = {QStringLiteral("txt")};
  return o;
}

TEST(FileDropZoneTest, DropChecks) {
  std::vector<QStringList> dropped;
  const FileDropZoneOptions o = zoneOptions(&dropped);
  using O = DropCheck::Outcome;
  EXPECT_EQ(checkDrop({QStringLiteral("/a.txt"), QStringLiteral("/b.txt")}, o).outcome, O::tooManyFiles);
  // The extension is compared with regard to case, so TXT does not match txt.
  EXPECT_EQ(checkDrop({QStringLiteral("/a.TXT")}, o).outcome, O::wrongExtension);
  EXPECT_EQ(checkDrop({QStringLiteral("/folder/noextension")}, o).outcome, O::wrongExtension);
  EXPECT_EQ(checkDrop({QStringLiteral("/a.txt")}, o).outcome, O::accepted);
  // An empty drop is accepted and reaches the callback as an empty list, as the next test shows.
  EXPECT_EQ(checkDrop({}, o).outcome, O::accepted);
  // The message is the configured text followed by the allowed extensions.
  EXPECT_EQ(checkDrop({QStringLiteral("/a.csv")}, o).message,
            QStringLiteral("Please select a file with one of the following extension(s): txt"));
  // Dropped addresses: only local files count; anything else is refused like a file of a wrong kind.
  struct Case {
    const char* url;
    O outcome;
  };
  // The address decides before the extension does: the https and smb addresses end in .txt and are
  // refused all the same.
  for (const Case& c : {Case{"file:///tmp/a.txt", O::accepted}, Case{"https://example.org/a.txt", O::wrongExtension},
                        Case{"smb://server/share/a.txt", O::wrongExtension}, Case{"file:///tmp/a.csv", O::wrongExtension}})
    EXPECT_EQ(checkDroppedUrls(QList<QUrl>{QUrl(QString::fromLatin1(c.url))}, o).outcome, c.outcome) << c.url;
  EXPECT_EQ(checkDroppedUrls(QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.txt"))}, o).message,
            checkDrop({QStringLiteral("/a.csv")}, o).message);
}

TEST(FileDropZoneTest, DropsToastsAndDisabledDrops) {
  ManualOverlayTimers timers;
  const Theme theme = Theme::light();
  std::vector<QStringList> dropped;
  int browses = 0;
  FileDropZoneOptions o = zoneOptions(&dropped);
  o.onBrowsePressed = [&] { ++browses; };
  QWidget window;
  auto* zone = new FileDropZone(theme, o, &window);
  showAt(&window, 800, 500);
  zone->setGeometry(0, 0, 400, 220);
  // The events below keep only a pointer to this data, so it has to stay alive while they are
  // used, including the reuse of the enter event near the end.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(zone, &enter);
  EXPECT_TRUE(zone->isDragging());
  EXPECT_EQ(argb(zone->outlineColor()), 0xFFFF6600u);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(zone, &drop);
  EXPECT_FALSE(zone->isDragging());
  EXPECT_EQ(dropped, (std::vector<QStringList>{{QStringLiteral("/tmp/a.txt")}}));
  // A web address dropped is not handed on as if it were a path: the wrong-kind toast.
  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("https://example.org/production.txt"))});
  QDragEnterEvent remoteEnter(QPoint(20, 20), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(zone, &remoteEnter);
  QDropEvent remoteDrop(QPointF(20, 20), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(zone, &remoteDrop);
  // Still the one entry from the local file: the refused drop did not reach the callback.
  EXPECT_EQ(dropped.size(), 1u);
  ASSERT_EQ(zone->toasts().size(), 1u);
  EXPECT_EQ(zone->toasts()[0]->toast()->titleText()->text(), QStringLiteral("File extension not allowed"));
  // Five seconds let the toast expire, so the next part starts with none and can count its own.
  timers.advance(std::chrono::seconds(5));

  // Calls the handler directly with paths, without drag events. The first call fails on the number
  // of files and the second on the extension.
  zone->onFileDrop({QStringLiteral("/a.txt"), QStringLiteral("/b.txt")});
  zone->onFileDrop({QStringLiteral("/a.csv")});
  ASSERT_EQ(zone->toasts().size(), 2u);  // each wrong drop its own toast, stacked
  EXPECT_EQ(zone->toasts()[0]->toast()->kind(), ToastKind::error);
  EXPECT_EQ(zone->toasts()[0]->toast()->titleText()->text(), QStringLiteral("Only one file is allowed"));
  EXPECT_EQ(dropped.size(), 1u);
  // The empty list is passed on and becomes the second entry, which is why the count at the end is
  // 2.
  zone->onFileDrop({});
  EXPECT_EQ(dropped.back(), QStringList());
  timers.advance(std::chrono::seconds(5));
  EXPECT_TRUE(zone->toasts().empty());

  zone->setDropEnabled(false);
  // With dropping disabled the same enter event no longer starts a drag, and a direct call with a
  // valid file is ignored too.
  QApplication::sendEvent(zone, &enter);
  EXPECT_FALSE(zone->isDragging());
  zone->onFileDrop({QStringLiteral("/c.txt")});
  EXPECT_EQ(dropped.size(), 2u);
  // Disabling affects drops alone; the browse button still reports its click.
  QTest::mouseClick(zone->browseButton(), Qt::LeftButton);
  EXPECT_EQ(browses, 1);
}

}  // namespace
}  // namespace halvex::ui_library
