#include <QLayout>
#include <QPointer>

#include "drive/drive_road.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "ui/settings/settings_screen.h"

namespace halvex::drive {
namespace {

class SettingsRoad : public DriveRoad {
protected:
  ui::SettingsScreen* page() {
    auto pages = user->shown<ui::SettingsScreen>();
    if (pages.empty()) user->stop("the settings page is not shown");
    return pages.front();
  }

  // The page's cards, top to bottom, as the page shows them now.
  std::vector<QWidget*> cards() {
    std::vector<QWidget*> found;
    QLayout* column = page()->column()->layout();
    for (int i = 0; i < column->count(); ++i) {
      QWidget* card = column->itemAt(i)->widget();
      // A divider between the cards has no content of its own.
      if (card != nullptr && card->isVisible() && !card->findChildren<QWidget*>().isEmpty()) found.push_back(card);
    }
    return found;
  }

  // Where a list's row stands in the window; none while the list is not shown.
  std::optional<int> listTop(const QString& title) {
    auto* list = findList(title);
    if (list == nullptr) return std::nullopt;
    return list->mapTo(user->window(), QPoint(0, 0)).y();
  }

  // Opens a list and answers the entry it marks as the current one, then closes it again.
  QString currentEntry(const QString& title, const std::string& step) {
    user->click(user->scrollTo(title));
    QPointer<ui_library::OptionsList> list = optionsList(title);
    if (!user->waitUntil([list] { return list && list->isOpen() && !list->entries().empty(); }, 5s))
      user->stop("the list \"" + title.toStdString() + "\" does not open");
    user->snap(step);
    QString current;
    for (auto* entry : list->entries())
      if (entry->isCurrent()) current = entry->item().text;
    user->escape();
    if (!user->waitUntil([list] { return !list || !list->isOpen(); }, 5s)) user->stop("the list stays open after Escape");
    return current;
  }
};

// Every card of the settings page can be reached with the wheel and is laid out to its content,
// at every size: the page scrolls, the cards do not collapse.
TEST_P(SettingsRoad, Settings) {
  acceptLicenceAgreement();
  openTab("Settings");
  const auto all = cards();
  ASSERT_GE(all.size(), 4u) << "the settings page shows only " << all.size() << " cards";
  user->expectCardsLaidOut(page());
  int n = 0;
  for (QWidget* card : all) {
    ++n;
    EXPECT_TRUE(user->scrollIntoView(card)) << "card " << n << " (\"" << ownText(card).toStdString()
                                            << "\") cannot be reached with the wheel at " << GetParam().name();
    user->snap("card_" + std::to_string(n));
  }
  user->expectCardsLaidOut(page());
  for (const QString title : {"General settings", "Units", "End User License Agreement"})
    user->expectUnclipped(user->scrollTo(title));

  // Every language in turn, then English again: the whole program changes its texts (the tab's
  // name too), and the list's entry reads in its own language.
  struct Language {
    const char* code;
    const char* entry;     // as the list shows it
    const char* title;     // the list's title in that language
    const char* settings;  // the tab's name in that language
    const char* connect;   // the header's connect button
  };
  const Language languages[] = {{"de", "Deutsch", "Sprache", "Einstellungen", "Gerät verbinden"},
                                {"fr", "Français", "Langue", "Paramètres", "Connecter l'appareil"},
                                {"it", "Italiano", "Lingua", "Impostazioni", "Collega il dispositivo"},
                                {"es", "Español", "Idioma", "Ajustes", "Conectar unidad"},
                                {"ru", "Русский", "Язык", "Настройки", "Подключить устройство"},
                                {"zh", "简体中文", "语言", "设置", "连接设备"},
                                {"en", "English", "Language", "Settings", "Connect device"}};
  // The list names the languages in the program's order and marks the one in use; a change
  // keeps the page where it stood, so the next click lands where the user aims.
  QString title = "Language";
  EXPECT_EQ(currentEntry(title, "languages_opened"), "English");
  {
    std::vector<QString> listed;
    for (const auto& item : optionsList(title)->items()) listed.push_back(item.text);
    EXPECT_EQ(listed, (std::vector<QString>{QString::fromUtf8("简体中文"), "English", QString::fromUtf8("Français"), "Deutsch",
                                            "Italiano", QString::fromUtf8("Русский"), QString::fromUtf8("Español")}));
  }
  for (const auto& language : languages) {
    SCOPED_TRACE(language.entry);
    user->scrollTo(title);
    const auto before = listTop(title);
    EXPECT_EQ(choose(title, QString::fromUtf8(language.entry), QString::fromUtf8(language.title)), QString::fromUtf8(language.entry));
    user->expectUnclipped(user->waitFor(QString::fromUtf8(language.settings)));
    user->expectUnclipped(user->waitFor(QString::fromUtf8(language.connect)));
    title = QString::fromUtf8(language.title);
    EXPECT_TRUE(user->waitUntil([&] { return listTop(title) == before; }, 5s))
        << "the language list moved from " << before.value_or(-1) << " to " << listTop(title).value_or(-1);
    user->snap(std::string("language_") + language.code);
    EXPECT_EQ(currentEntry(title, std::string("languages_opened_") + language.code), QString::fromUtf8(language.entry));
  }

  // The bus scan mode: the entry clicked is the one chosen, both ways.
  EXPECT_EQ(choose("Scan Mode", "PP only"), "PP only");
  EXPECT_EQ(choose("Scan Mode", "QV/PP"), "QV/PP");

  // Units: every unit list takes an entry clicked (a choice rebuilds the card: titles first).
  std::vector<std::pair<QString, QString>> unitChoices;
  for (auto* list : user->shown<ui_library::OptionsList>()) {
    const QString title = list->row()->titleText() ? list->row()->titleText()->text() : QString();
    if (title.isEmpty() || title == "Language" || title == "Scan Mode") continue;
    for (const auto& item : list->items()) {
      if (!item.isSelected) {
        unitChoices.emplace_back(title, item.text);
        break;
      }
    }
  }
  EXPECT_FALSE(unitChoices.empty()) << "no unit lists";
  for (const auto& [title, entry] : unitChoices)
    EXPECT_EQ(choose(title, entry), entry) << "the unit list " << title.toStdString();

  // The cloud connection off (after the question) and on again.
  auto cloudSwitch = [this] {
    auto switches = user->shown<ui_library::HalvexSwitch>();
    for (auto* s : switches)
      if (s->objectName() == "cloudConnectionSwitch") return s;
    user->stop("no cloud connection switch");
  };
  user->scrollTo("Cloud connection");
  user->clickWidget(cloudSwitch());
  user->waitFor("Disable Cloud connection?");
  user->snap("disable_cloud_question");
  user->click("Disable");
  EXPECT_TRUE(user->waitUntil([&] { return !cloudSwitch()->value(); }, 10s)) << "the cloud connection stays on";
  user->snap("cloud_off");
  user->scrollTo("Cloud connection");
  user->clickWidget(cloudSwitch());
  EXPECT_TRUE(user->waitUntil([&] { return cloudSwitch()->value(); }, 10s)) << "the cloud connection stays off";
  user->snap("cloud_on");
}

DRIVE_AT_EVERY_SIZE(SettingsRoad);

}  // namespace
}  // namespace halvex::drive
