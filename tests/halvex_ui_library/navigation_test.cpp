/*
 * Builds headers, breadcrumbs and the mobile navigation bar at chosen widths and checks which
 * navigation appears, how labels fit and what a tap does. The header tests place the header by
 * hand, as the window has no layout, and let events run before they read the navigation. Tabs and
 * primary buttons write to a vector and a counter owned by the test, so these have to outlive any
 * tap. Colours come from the widgets' accessors or from grabbed pixels.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "halvex_ui_library/breadcrumb/breadcrumb.h"
#include "halvex_ui_library/buttons/halvex_close_button.h"
#include "halvex_ui_library/buttons/text_button.h"
#include "halvex_ui_library/headers/header_actions_popup_menu.h"
#include "halvex_ui_library/headers/header_navigation_actions.h"
#include "halvex_ui_library/headers/mobile_header.h"
#include "halvex_ui_library/headers/responsive_header.h"
#include "halvex_ui_library/navigation_bar/mobile_navigation_bar.h"
#include "halvex_ui_library/overlays/halvex_overlay.h"
#include "tests/halvex_ui_library/ui_test_support.h"

namespace halvex::ui_library {
namespace {

using namespace testing;

// The callbacks keep the pointer and a copy of their index, so a tap on the third tab appends 2.
// The vector must still exist when a tap arrives.
std::vector<NavigationBarItem> tabs(std::vector<int>* taps) {
  std::vector<NavigationBarItem> items;
  const char* labels[] = {"Connect", "Reports", "Settings"};
  for (int i = 0; i < 3; ++i) items.push_back({QString::fromLatin1(labels[i]), HalvexIcons::list, [taps, i] { taps->push_back(i); }});
  return items;
}

// Selects the middle tab and sets a primary button, so tests can tell selected from unselected
// entries and change single options before they build the header.
ResponsiveHeaderOptions headerOptions(std::vector<int>* taps, int* primaryPresses, bool disabled = false) {
  ResponsiveHeaderOptions o;
  o.items = tabs(taps);
  o.selectedIndex = 1;
  o.menuTitle = QStringLiteral("Menu");
  ButtonOptions b;
  b.text = QStringLiteral("Discover");
  b.onPressed = [primaryPresses] { ++*primaryPresses; };
  o.primaryButton = b;
  o.disabled = disabled;
  return o;
}

TEST(HeaderTest, NavigationByWidthClass) {
  const Theme theme = Theme::light();
  std::vector<int> taps;
  int presses = 0;
  struct Case {
    int width;
    const char* kind;
    bool primaryInRow;
  };
  // 768 and 769 lie on both sides of the step from menu to tablet entries, and 1024 is the first
  // desktop width. The primary button leaves the row just in the menu case; at 400 there is no
  // navigation, yet the button stays in the row.
  const Case cases[] = {{768, "menu", false}, {769, "tablet", true}, {1024, "desktop", true}, {400, "none", true}};
  for (const Case& c : cases) {
    QWidget window;
    auto* header = new ResponsiveHeader(theme, headerOptions(&taps, &presses), &window);
    showAt(&window, c.width, 300);
    header->setGeometry(0, 0, c.width, header->height());
    QApplication::processEvents();
    const std::string kind = c.kind;
    QWidget* navigation = header->navigation();

    // Both sides are booleans, so a row also fails when a navigation of another kind turns up.
    EXPECT_EQ(kind == "menu", qobject_cast<HeaderActionsPopUpMenu*>(navigation) != nullptr) << c.width;
    EXPECT_EQ(kind == "tablet", qobject_cast<TabletHeaderNavigationActions*>(navigation) != nullptr) << c.width;
    EXPECT_EQ(kind == "desktop", qobject_cast<DesktopHeaderNavigationActions*>(navigation) != nullptr) << c.width;
    EXPECT_EQ(kind == "none", navigation == nullptr) << c.width;
    EXPECT_EQ(header->primaryButton() != nullptr, c.primaryInRow) << c.width;
  }
  // 168 is (2000 - 1664) / 2, the space on each side of a content 1664 wide. At 1700 that half
  // would be just 18, and 32 is expected instead.
  EXPECT_EQ(Header::horizontalPadding(2000), 168);
  EXPECT_EQ(Header::horizontalPadding(1700), 32);
  EXPECT_EQ(Header::horizontalPadding(1200), 32);
}

// A header replaced before it was ever laid out (two screen changes within one event) takes its
// logo with it, and one that is shown draws the logo it was given.
TEST(HeaderTest, TheLogoBelongsToItsHeaderFromTheStart) {
  const Theme theme = Theme::light();
  std::vector<int> taps;
  int presses = 0;
  // QPointer turns null when its widget is destroyed, which shows that the header took the logo
  // with it at the end of the block, without being shown.
  QPointer<QWidget> unshownLogo = new QWidget;
  {
    ResponsiveHeaderOptions o = headerOptions(&taps, &presses);
    o.logo = unshownLogo;
    ResponsiveHeader header(theme, o);
  }
  EXPECT_TRUE(unshownLogo.isNull());

  QWidget window;
  ResponsiveHeaderOptions o = headerOptions(&taps, &presses);
  auto* logo = new QWidget;
  logo->setFixedSize(120, 40);
  o.logo = logo;
  auto* header = new ResponsiveHeader(theme, o, &window);
  showAt(&window, 1366, 300);
  header->setGeometry(0, 0, 1366, header->height());
  QApplication::processEvents();
  EXPECT_TRUE(logo->isVisible());
  EXPECT_TRUE(header->isAncestorOf(logo));
}

// The program's five tabs beside a logo and "Connect device": at the narrow end of the desktop
// widths the labels stack under their glyphs instead of being cut; every label shows whole, inside
// the header, at every desktop width.
TEST(HeaderTest, DesktopTabsNeverCutTheirLabels) {
  const Theme theme = Theme::light();
  std::vector<int> taps;
  int presses = 0;
  struct Case {
    int width;
    std::optional<bool> stacked;  // none: whichever fits
  };
  // The ends are fixed: the tabs stack at 1024 and do not at 1920. Between them the result depends
  // on the font, so only the fit is checked.
  for (const Case c : {Case{1024, true}, Case{1100, {}}, Case{1280, {}}, Case{1366, {}}, Case{1920, false}}) {
    QWidget window;
    ResponsiveHeaderOptions o = headerOptions(&taps, &presses);
    o.items.clear();
    for (const char* label : {"Home", "Feed", "Help", "Settings", "Manufacturing tool"})
      o.items.push_back({QString::fromLatin1(label), HalvexIcons::list, [] {}});
    o.primaryButton->text = QStringLiteral("Connect device");
    auto* logo = new QWidget;
    logo->setFixedSize(220, 40);
    o.logo = logo;
    auto* header = new ResponsiveHeader(theme, o, &window);
    showAt(&window, c.width, 300);
    header->setGeometry(0, 0, c.width, header->height());
    QApplication::processEvents();
    if (c.stacked) {
      EXPECT_EQ(header->tabsStacked(), *c.stacked) << c.width;
    }
    std::vector<HeaderNavigationEntry*> entries;
    // At most one of the two casts succeeds. If neither does, entries stays empty and the size
    // check stops the test before the loop could pass without looking at anything.
    if (auto* desktop = qobject_cast<DesktopHeaderNavigationActions*>(header->navigation())) entries = desktop->entries();
    if (auto* tablet = qobject_cast<TabletHeaderNavigationActions*>(header->navigation())) entries = tablet->entries();
    ASSERT_EQ(entries.size(), 5u) << c.width;
    for (auto* entry : entries) {
      EXPECT_GE(entry->width(), entry->sizeHint().width()) << c.width << " " << entry->item().label.toStdString();
      EXPECT_FALSE(entry->shownLabel().contains(QChar(0x2026))) << c.width << " " << entry->item().label.toStdString();
      const QRect inHeader(entry->mapTo(header, QPoint(0, 0)), entry->size());
      EXPECT_TRUE(header->rect().contains(inHeader)) << c.width << " " << entry->item().label.toStdString();
    }
    ASSERT_NE(header->primaryButton(), nullptr);
    EXPECT_GE(header->primaryButton()->width(), header->primaryButton()->sizeHint().width()) << c.width;
  }
}

// The navigation area is the header's own colour beside its items, also when a flow hides them:
// no band of the window's colour across the header.
TEST(HeaderTest, TheNavigationAreaShowsTheHeaderColourBesideItsItems) {
  const Theme theme = Theme::light();
  const QColor header = theme.extension<HeaderTheme>().backgroundColor;
  std::vector<int> taps;
  int presses = 0;
  for (const int width : {900, 1400}) {
    for (const bool withItems : {true, false}) {
      QWidget window;
      QPalette palette = window.palette();
      // Children inherit this palette, so an area filled with the plain window colour would show
      // this grey instead of the header's colour.
      palette.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF4));
      window.setPalette(palette);
      auto options = headerOptions(&taps, &presses);
      if (!withItems) options.items.clear();
      auto* responsive = new ResponsiveHeader(theme, options, &window);
      showAt(&window, width, 300);
      responsive->setGeometry(0, 0, width, 96);
      QApplication::processEvents();
      QWidget* navigation = responsive->navigation();
      ASSERT_NE(navigation, nullptr) << width;
      const QImage shot = responsive->grab().toImage();
      // The point lies 4 pixels inside the right edge of the navigation at half height, turned
      // into the header's coordinates because the header is what was grabbed.
      const QPoint beside = navigation->mapTo(responsive, QPoint(navigation->width() - 4, navigation->height() / 2));
      // The image is in device pixels, the point in widget units: at a ratio of 2, (800, 48) is
      // read at (1600, 96).
      EXPECT_EQ(shot.pixelColor(beside * shot.devicePixelRatio()).name().toStdString(), header.name().toStdString())
          << width << (withItems ? " with items" : " without items");
    }
  }
}

TEST(HeaderTest, MenuListsTabsAndPrimaryAndClosesOnResize) {
  const Theme theme = Theme::light();
  std::vector<int> taps;
  int presses = 0;
  QWidget window;
  auto* header = new ResponsiveHeader(theme, headerOptions(&taps, &presses), &window);
  showAt(&window, 700, 500);
  header->setGeometry(0, 0, 700, header->height());
  QApplication::processEvents();
  auto* menu = qobject_cast<HeaderActionsPopUpMenu*>(header->navigation());
  ASSERT_NE(menu, nullptr);
  QTest::mouseClick(menu->menuButton(), Qt::LeftButton);
  ASSERT_TRUE(menu->isOpen());
  auto tiles = menu->menu()->findChildren<PopupMenuTile*>();
  ASSERT_EQ(tiles.size(), 3);
  EXPECT_TRUE(tiles[1]->isSelected());
  EXPECT_TRUE(tiles[2]->hasDivider());  // a primary tile follows
  auto primaries = menu->menu()->findChildren<PopupMenuPrimaryTile*>();
  ASSERT_EQ(primaries.size(), 1);
  EXPECT_EQ(primaries[0]->label(), QStringLiteral("Discover"));
  // The menu is rounded with radius 10: its corner shows what lies under it, not the tile.
  QApplication::processEvents();
  const QImage shot = window.grab().toImage();
  auto* surface = menu->menu()->findChild<QWidget*>(QStringLiteral("headerMenuSurface"));
  ASSERT_NE(surface, nullptr);
  const QPoint corner = surface->mapTo(&window, QPoint(0, 0));
  const QRgb tile = tiles[0]->backgroundColor().rgb();
  // The arc's centre is (10, 10). The point (1, 1) is about 12.7 away from it, beyond the radius
  // of 10, so it lies outside the rounded corner. The centre itself and the middle of the top edge
  // lie inside.
  EXPECT_NE(shot.pixel(corner + QPoint(1, 1)), tile);
  EXPECT_EQ(shot.pixel(corner + QPoint(10, 10)), tile);
  EXPECT_EQ(shot.pixel(corner + QPoint(surface->width() / 2, 1)), tile);
  // A tap on a tile both runs its callback and closes the menu, so the menu is opened again for
  // the resize check.
  QTest::mouseClick(tiles[2], Qt::LeftButton);
  EXPECT_EQ(taps, (std::vector<int>{2}));
  EXPECT_FALSE(menu->isOpen());
  QTest::mouseClick(menu->menuButton(), Qt::LeftButton);
  ASSERT_TRUE(menu->isOpen());
  // 700 and 720 are both menu widths, so the menu has to close on the resize itself, not because
  // another kind of navigation was picked.
  window.resize(720, 500);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_FALSE(menu->isOpen());
}

TEST(HeaderTest, DisabledHeaderIgnoresTaps) {
  const Theme theme = Theme::light();
  std::vector<int> taps;
  int presses = 0;
  QWidget window;
  // The last argument disables the header. At 1200 the desktop entries get the clicks directly and
  // must not report them; the second window, 700 wide, covers the menu button, which must not open
  // the menu.
  auto* header = new ResponsiveHeader(theme, headerOptions(&taps, &presses, true), &window);
  showAt(&window, 1200, 300);
  header->setGeometry(0, 0, 1200, header->height());
  QApplication::processEvents();
  auto* desktop = qobject_cast<DesktopHeaderNavigationActions*>(header->navigation());
  ASSERT_NE(desktop, nullptr);
  for (HeaderNavigationEntry* e : desktop->entries()) {
    QTest::mouseClick(e, Qt::LeftButton);
    EXPECT_EQ(argb(e->iconColor()), 0xFFC4C4C4u);
  }
  EXPECT_TRUE(taps.empty());
  QWidget tablet;
  auto* tabletHeader = new ResponsiveHeader(theme, headerOptions(&taps, &presses, true), &tablet);
  showAt(&tablet, 700, 300);
  tabletHeader->setGeometry(0, 0, 700, tabletHeader->height());
  QApplication::processEvents();
  auto* menu = qobject_cast<HeaderActionsPopUpMenu*>(tabletHeader->navigation());
  ASSERT_NE(menu, nullptr);
  QTest::mouseClick(menu->menuButton(), Qt::LeftButton);
  EXPECT_FALSE(menu->isOpen());
}

TEST(HeaderTest, TabletLabelsBoxedToTheirLongestWord) {
  const Theme theme = Theme::light();
  const auto look = theme.extension<TabletHeaderNavigationActionsTheme>();
  HeaderNavigationEntry twoWords(look, {QStringLiteral("abc defghijkl"), HalvexIcons::list, {}}, false, true, false);
  // Rounded up, since the advance is fractional and a box rounded down would be narrower than the
  // word.
  const int longest = static_cast<int>(std::ceil(QFontMetricsF(look.unselectedLabelStyle.font()).horizontalAdvance(QStringLiteral("defghijkl"))));
  EXPECT_EQ(twoWords.labelBoxWidth(), std::max(32, longest));
  EXPECT_TRUE(twoWords.shownLabel().contains(QLatin1Char('\n')));
  HeaderNavigationEntry short1(look, {QStringLiteral("a b"), HalvexIcons::list, {}}, false, true, false);
  EXPECT_EQ(short1.labelBoxWidth(), 32);
}

TEST(HeaderTest, MobileHeaderKeepsTheCloseButtonAndShrinksOthers) {
  const Theme theme = Theme::light();
  auto* logo = new QWidget;
  logo->setFixedSize(80, 24);
  auto* close = new HalvexCloseButton(theme, [] {});
  MobileHeader header(theme, logo, nullptr, close);
  showAt(&header, 400, 71);
  EXPECT_EQ(header.left(), logo);
  EXPECT_EQ(close->size(), QSize(36, 36));
  auto* wide = new QWidget;
  wide->setMinimumSize(0, 30);
  wide->resize(900, 30);
  // Only the size hint is large. No minimum size is set, so the header may squeeze the widget
  // below the 900 it asks for.
  class Wide : public QWidget {
  public:
    QSize sizeHint() const override { return {900, 30}; }
  };
  auto* longElement = new Wide;
  MobileHeader shrinking(theme, new QWidget, new HeaderTitle(theme, QStringLiteral("Actuator"), QStringLiteral("Device")),
                         longElement);
  showAt(&shrinking, 400, 71);
  // With a title in the middle, the right element gets at most half of the width of 400.
  EXPECT_LE(longElement->width(), 200);
  EXPECT_LE(longElement->geometry().right(), 400);
  // Beside the logo alone it takes what the logo leaves, without covering it.
  auto* logoBeside = new QWidget;
  logoBeside->setFixedSize(80, 24);
  auto* besideLogo = new Wide;
  MobileHeader withLogo(theme, logoBeside, nullptr, besideLogo);
  showAt(&withLogo, 400, 71);
  EXPECT_GT(besideLogo->width(), 200);
  EXPECT_LT(logoBeside->geometry().right(), besideLogo->geometry().left());
  EXPECT_LE(besideLogo->geometry().right(), 400);
  delete wide;
  // A title of one letter keeps the size 20 passed in, while forty wide letters do not fit into
  // 300 and get a smaller one.
  EXPECT_DOUBLE_EQ(HeaderTitle::fittingSize(QStringLiteral("x"), theme.textTheme.titleLarge, 20, 300), 20);
  EXPECT_LT(HeaderTitle::fittingSize(QString(40, QLatin1Char('W')), theme.textTheme.titleLarge, 20, 300), 20);
}

TEST(BreadcrumbTest, EntriesArrowsAndWrapping) {
  const Theme theme = Theme::light();
  std::vector<int> taps;
  // A lone route is also the last one, so it has the highlight colour and a click on it does not
  // run its callback.
  Breadcrumb one(theme, {{QStringLiteral("Settings"), [&] { taps.push_back(0); }}});
  ASSERT_EQ(one.routes().size(), 1u);
  EXPECT_TRUE(one.routes()[0]->isLast());
  EXPECT_EQ(argb(one.routes()[0]->labelColor()), 0xFFFF6600u);
  showAt(&one, 400);
  QTest::mouseClick(one.routes()[0]->button(), Qt::LeftButton);
  EXPECT_TRUE(taps.empty());

  std::vector<BreadcrumbRouteData> three;
  for (int i = 0; i < 3; ++i) three.push_back({QStringLiteral("Level number %1").arg(i), [&taps, i] { taps.push_back(i); }});
  auto* back = new QWidget;
  back->setFixedSize(36, 36);
  Breadcrumb trail(theme, three, back);
  showAt(&trail, 900);
  QTest::mouseClick(trail.routes()[0]->button(), Qt::LeftButton);
  QTest::mouseClick(trail.routes()[2]->button(), Qt::LeftButton);
  // Two clicks, one entry: route 0 reports, route 2 is the last of the trail and does not.
  EXPECT_EQ(taps, (std::vector<int>{0}));
  EXPECT_GT(trail.routes()[0]->width(), trail.routes()[0]->button()->width());  // the arrow follows
  // No arrow follows the last route, so it is just as wide as its button.
  EXPECT_EQ(trail.routes()[2]->width(), trail.routes()[2]->button()->width());
  const int oneLine = trail.heightForWidth(900);
  EXPECT_GT(trail.heightForWidth(250), oneLine);  // wraps onto further lines
  // A pressed link shows the text button's pressed colour.
  QTest::mousePress(trail.routes()[1]->button(), Qt::LeftButton);
  // Read between press and release, since the look follows the held mouse button.
  EXPECT_EQ(argb(trail.routes()[1]->button()->currentLook().foreground), 0xFF7D0004u);
  QTest::mouseRelease(trail.routes()[1]->button(), Qt::LeftButton);
}

TEST(MobileNavigationBarTest, TapsLooksAndTextScale) {
  const Theme theme = Theme::light();
  std::vector<int> taps;
  MobileNavigationBar bar(theme, tabs(&taps), 1, false);
  showAt(&bar, 300, 72);
  // The entries are areas of one widget, so the click goes to the bar itself, aimed at the middle
  // of entry 2.
  QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.entryRect(2).center());
  EXPECT_EQ(taps, (std::vector<int>{2}));
  // The tap on entry 2 did not move the highlight: entry 1, the index given to the constructor,
  // keeps the selected colour.
  EXPECT_EQ(argb(bar.entryColor(1)), 0xFFFF6600u);
  EXPECT_EQ(argb(bar.entryColor(0)), 0xFF787878u);
  MobileNavigationBar disabled(theme, tabs(&taps), 1, true);
  showAt(&disabled, 300, 72);
  QTest::mouseClick(&disabled, Qt::LeftButton, Qt::NoModifier, disabled.entryRect(0).center());
  // Still the one tap from the first bar. The disabled bar adds none, keeps its index and shows
  // even the selected entry in the disabled colour.
  EXPECT_EQ(taps.size(), 1u);
  EXPECT_EQ(disabled.currentIndex(), 1);
  EXPECT_EQ(argb(disabled.entryColor(1)), 0xFFC4C4C4u);
  // The text scale multiplies the size, 12 * 1.5 = 18; without a given size 10 is used.
  EXPECT_DOUBLE_EQ(MobileNavigationBar::labelFontSize(12, 1.5), 18);
  EXPECT_DOUBLE_EQ(MobileNavigationBar::labelFontSize(std::nullopt, 1.0), 10);
}

// A narrow bar: a long label takes two lines under a smaller glyph rather than being cut, and both
// fit the entry; short labels keep one line and the full glyph.
TEST(MobileNavigationBarTest, ALongLabelTakesTwoLinesInANarrowBar) {
  const Theme theme = Theme::light();
  std::vector<NavigationBarItem> items;
  for (const char* label : {"Home", "Settings", "Manufacturing tool"}) items.push_back({QString::fromUtf8(label), HalvexIcons::list, {}});
  MobileNavigationBar bar(theme, items, 0, false);
  showAt(&bar, 240, 72);
  const QFontMetricsF metrics(bar.labelStyle(2).font());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QString shown = bar.shownLabel(i);
    EXPECT_FALSE(shown.contains(QChar(0x2026))) << shown.toStdString();
    const QStringList lines = shown.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), i == 2 ? 2 : 1);
    EXPECT_EQ(bar.glyphRect(i).width(), i == 2 ? 28 : 36);
    const QRect entry = bar.entryRect(i);
    // Each line has to leave at least 4 pixels of the entry's width free, measured in the font of
    // the long label.
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), entry.width() - 4) << line.toStdString();
    // The label starts 2 below the glyph and takes one font height per line. QRect::bottom() is
    // the last row inside, one less than the edge: an entry from 0 with height 72 has bottom() 71,
    // hence the 1 added in the check.
    const double labelBottom = bar.glyphRect(i).bottom() + 2 + lines.size() * metrics.height();
    EXPECT_LE(labelBottom, entry.bottom() + 1);
  }
}

}  // namespace
}  // namespace halvex::ui_library
