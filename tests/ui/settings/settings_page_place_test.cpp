#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include "support/event_loop.h"
#include "ui/settings/settings_page_place.h"
#include "ui/settings/settings_screen.h"

namespace halvex::test {
namespace {

// A card of a fixed height, named so the test finds it again in the page built anew.
QWidget* card(const QString& name, int height, bool shown = true) {
  auto* widget = new QWidget;
  widget->setObjectName(name);
  widget->setFixedHeight(height);
  widget->setVisible(shown);
  return widget;
}

// A page of five cards; the account card stays hidden until the test shows it (a sign-in read).
struct ShownPage {
  explicit ShownPage(std::shared_ptr<ui::SettingsPagePlace> place, bool accountShown) {
    ui::SettingsScreenCards cards;
    cards.cloudSupported = true;
    cards.userAccount = [accountShown] { return card("account", 300, accountShown); };
    cards.usbGatewaySettings = [] { return card("gateway", 250); };
    cards.generalSettings = [] { return card("general", 220); };
    cards.unitSettings = [] { return card("units", 600); };
    cards.license = [] { return card("licence", 400); };
    page = new ui::SettingsScreen(ui_library::Theme::light(), cards, &window);
    if (place) new ui::SettingsPagePlaceKeeper(page, std::move(place));
    window.resize(500, 400);
    page->resize(window.size());
    window.show();
    drainEvents();
  }
  QWidget* find(const char* name) const { return page->column()->findChild<QWidget*>(name); }
  // Where a card's top stands in the view.
  int shownAt(const char* name) const { return find(name)->mapTo(scrollArea()->viewport(), QPoint(0, 0)).y(); }
  QScrollArea* scrollArea() const { return page->findChild<QScrollArea*>("settingsScroll"); }
  QScrollBar* bar() const { return scrollArea()->verticalScrollBar(); }

  QWidget window;
  ui::SettingsScreen* page = nullptr;
};

// A language change builds the page anew: it opens where the old one stood, and a card that shows
// itself above afterwards does not push the language card away from under the user's pointer.
TEST(SettingsPagePlace, APageBuiltAnewStandsWhereTheOldOneStoodAlsoWhenACardAppearsAbove) {
  auto place = std::make_shared<ui::SettingsPagePlace>();
  int generalAt = 0;
  {
    ShownPage old(place, false);
    old.bar()->setValue(old.find("general")->mapTo(old.scrollArea()->widget(), QPoint(0, 0)).y() - 40);
    drainEvents();
    generalAt = old.shownAt("general");
    EXPECT_EQ(generalAt, 40);
  }
  ShownPage fresh(place, false);
  EXPECT_EQ(fresh.shownAt("general"), generalAt) << "the new page opens at its top";
  fresh.find("account")->show();
  drainEvents();
  EXPECT_EQ(fresh.shownAt("general"), generalAt) << "the card shown above moved the page";

  // The user's own scrolling ends the hold and is the new place: a card hidden above now moves
  // what lies below it, as on any page, and the next page stands where this one stands then.
  QTest::keyClick(fresh.scrollArea()->viewport(), Qt::Key_Down);
  fresh.bar()->setValue(fresh.bar()->value() + 100);
  drainEvents();
  const int unitsAt = fresh.shownAt("units");
  fresh.find("account")->hide();
  drainEvents();
  EXPECT_EQ(fresh.shownAt("units"), unitsAt - 300 - 24);
  ShownPage again(place, false);
  EXPECT_EQ(again.shownAt("units"), fresh.shownAt("units"));
}

TEST(SettingsPagePlace, WithoutAPlaceThePageOpensAtItsTop) {
  ShownPage page(nullptr, true);
  EXPECT_EQ(page.bar()->value(), 0);
  auto place = std::make_shared<ui::SettingsPagePlace>();
  ShownPage first(place, true);
  EXPECT_EQ(first.bar()->value(), 0);
}

}  // namespace
}  // namespace halvex::test
