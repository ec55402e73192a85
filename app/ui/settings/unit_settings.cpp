/*
 * Keeps the chosen unit of each adjustable category and shows the choices as a card of option
 * lists. A choice goes from the list to the cubit, which stores it in the repository first and
 * then emits a new state; the card answers by building its lists anew. The cubit starts with no
 * units, so the card has no lists until start() has loaded them. The cubit must be owned by a
 * shared pointer, as its coroutines hold on to it while they wait.
 */
#include "ui/settings/unit_settings.h"

#include <QVBoxLayout>

#include "application/use_cases/settings/unit_settings_use_cases.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/settings/settings_screen.h"

namespace halvex::ui {

using namespace ui_library;
using units::UnitCategory;

SettingsCubit::SettingsCubit(std::shared_ptr<settings::SettingsRepository> repository)
    : SafeCubit(SettingsState{}), repository_(std::move(repository)) {}

// Returns before the units are read; they arrive later as one new state. Called on a cubit not yet
// held by a shared pointer, the load would run without its keep-alive.
void SettingsCubit::start() { fireAndForget(loadUnitSettings()); }

QCoro::Task<void> SettingsCubit::loadUnitSettings() {
  // Held in the coroutine across each co_await. Without it the cubit could be destroyed while a
  // read is pending, and the code after the wait would touch a dead object.
  const auto keepAlive = weak_from_this().lock();
  settings::GetUnitSettingOfCategoryUseCase useCase(repository_);
  // Collected aside and emitted once at the end, so the card is rebuilt a single time and not once
  // per category. The reads run one after another, which makes the order of the categories the
  // order of the lists.
  SettingsState loaded;
  for (auto category : units::adjustableUnitCategories()) {
    auto reading = useCase.execute(category);
    const units::Unit unit = co_await std::move(reading);
    loaded.units.emplace_back(category, unit);
  }
  emitState(std::move(loaded));
}

QCoro::Task<void> SettingsCubit::setUnitOfCategory(UnitCategory category, units::Unit unit) {
  const auto keepAlive = weak_from_this().lock();
  // Stored before it is shown: if storing throws, the exception leaves at the co_await and the
  // state keeps the old unit.
  auto storing = repository_->setUnitOfCategory(category, unit);
  co_await std::move(storing);
  // Copied after the wait, not before. If volume and pressure are changed at nearly the same time,
  // the one that finishes second starts from a state that already holds the first, so neither
  // change is lost.
  SettingsState next = state();
  bool found = false;
  for (auto& [c, u] : next.units)
    if (c == category) {
      u = unit;
      found = true;
    }
  // A category missing from the state is added at the end. With just volume present, choosing a
  // unit for pressure gives volume, then pressure.
  if (!found) next.units.emplace_back(category, unit);
  emitState(std::move(next));
}

// Temperatures and temperature differences share one label. There is no default case, so compilers
// that check enum switches can point out a category added later; a value outside the enum gives an
// empty text.
std::string_view unitCategoryText(UnitCategory category, const l10n::AppLocalizations& t) {
  switch (category) {
    case UnitCategory::volume: return t.volume();
    case UnitCategory::airFlow: return t.volumetricFlowAir();
    case UnitCategory::waterFlow: return t.volumetricFlowWater();
    case UnitCategory::pressure: return t.pressure();
    case UnitCategory::temperature:
    case UnitCategory::temperatureDelta: return t.temperature();
    case UnitCategory::power: return t.power();
    case UnitCategory::energy: return t.energy();
  }
  return {};
}

namespace {

// These names are looked up with iconDataFromValue, so they must match the icon set's own
// spelling. A name not found there ends in the same list icon as the fallback here.
const char* iconName(UnitCategory category) {
  switch (category) {
    case UnitCategory::volume: return "volume";
    case UnitCategory::airFlow: return "volumetricFlowAir";
    case UnitCategory::waterFlow: return "volumetricFlowWater";
    case UnitCategory::pressure: return "pressure";
    case UnitCategory::temperature:
    case UnitCategory::temperatureDelta: return "temperature";
    case UnitCategory::power: return "power";
    case UnitCategory::energy: return "energy";
  }
  return "list";
}

}  // namespace

UnitSettingsCard::UnitSettingsCard(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                   std::shared_ptr<SettingsCubit> cubit, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)) {
  setObjectName("unitSettingsCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout must exist by now, as rebuild() puts the content into it. Building from the current
  // state first means the card need not wait for the stream's next one.
  rebuild(cubit_->state());
  states_ = cubit_->stream().listen([this](const SettingsState& state) { rebuild(state); });
}

UnitSettingsCard::~UnitSettingsCard() {
  // Cancelled before closing, so no state can reach rebuild() on a card that is being destroyed.
  states_.cancel();
  cubit_->close();
}

void UnitSettingsCard::rebuild(const SettingsState& state) {
  // The old lists may hold the entry whose choice got us here.
  if (content_) {
    layout()->removeWidget(content_);
    // Deletion waits for the event loop, so the old content is hidden now to keep it from showing
    // beside the new one.
    content_->hide();
    content_->deleteLater();
  }
  // These pointers lead into the content just given up and would dangle once it is deleted.
  lists_.clear();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const auto& [category, chosen] : state.units) {
    std::vector<OptionsListItem> items;
    int index = 0;
    for (auto unit : units::choosableUnits(category))
      items.push_back({QString::fromStdString(units::unitSymbol(unit)), unit == chosen, index++});
    OptionsListOptions options;
    // If the chosen unit is not among the choosable ones, no option is preselected, yet the list
    // still shows the chosen unit's symbol as its value.
    for (const auto& item : items)
      if (item.isSelected) options.selectedOption = item;
    options.highlightNewSelection = false;
    options.menuLeading = new HalvexIcon(HalvexIcons::iconDataFromValue(iconName(category)).value_or(HalvexIcons::list), 36);
    // The callback runs long after this loop, when `state` may be gone, so it takes its own share
    // of the cubit and a copy of the category.
    auto cubit = cubit_;
    const UnitCategory c = category;
    auto* list = new OptionsList(theme_, items, qtext(unitCategoryText(category, *texts_)),
                                 QString::fromStdString(units::unitSymbol(chosen)),
                                 [cubit, c](const OptionsListItem& item) {
                                   // The item is matched back to its unit by symbol, and the first
                                   // match wins, so symbols must differ within a category. A text
                                   // that matches none changes nothing.
                                   for (auto unit : units::choosableUnits(c))
                                     if (QString::fromStdString(units::unitSymbol(unit)) == item.text) {
                                       fireAndForget(cubit->setUnitOfCategory(c, unit));
                                       return;
                                     }
                                 },
                                 options);
    // Placed before each list but the first, so three lists get two dividers.
    if (!lists_.empty()) column->addWidget(settingsDivider(theme_));
    column->addWidget(list);
    lists_.emplace_back(category, list);
  }
  content_ = new LabeledCard(theme_, qtext(texts_->units()), body, nullptr, std::nullopt);
  layout()->addWidget(content_);
  content_->show();
}

// The text is compared with the option's full text, which is the unit's symbol. An unknown
// category or text selects nothing.
void UnitSettingsCard::choose(UnitCategory category, const QString& optionText) {
  for (auto& [c, widget] : lists_) {
    if (c != category) continue;
    // The cast holds because rebuild() puts nothing but OptionsList objects into lists_.
    auto* list = static_cast<OptionsList*>(widget);
    for (const auto& item : list->items())
      if (item.text == optionText) list->handleSelection(item);
  }
}

// Empty when the category has no list, for example before the units have been loaded.
QString UnitSettingsCard::shownUnit(UnitCategory category) const {
  for (const auto& [c, widget] : lists_)
    if (c == category) return static_cast<OptionsList*>(widget)->valueText();
  return {};
}

}  // namespace halvex::ui
