/*
 * Keeps the list of profiles that can be simulated and turns a chosen one into a SimulatedDevice.
 * Internal profiles are loaded one after another, external ones arrive as a whole map from a
 * stream, and both land in the same state vector, which filteredUiProfiles() narrows and sorts for
 * display. Settings streams write their flags into the state through update(), which also clears
 * the device. A selection loads the device profile and emits the device once; onNavigatedBack()
 * then makes the next selection possible.
 */
#include "ui/simulated_device/simulate_device_cubit.h"

#include <algorithm>
#include <cctype>

#include "shared/async/tasks.h"

namespace halvex::ui {

namespace {

const std::string kExternalPrefix = "Ext: ";

// Serves as a sort key. The cast to unsigned char is needed because std::toupper is undefined for
// negative char values, which bytes of non-ASCII text can be.
std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Searches again from the start after each erase, so repeated prefixes go too: "Ext: Ext: Valve"
// becomes "Ext: Valve", then "Valve". Each pass shortens the text, so the loop ends.
std::string withoutPrefix(std::string text) {
  for (auto at = text.find(kExternalPrefix); at != std::string::npos; at = text.find(kExternalPrefix))
    text.erase(at, kExternalPrefix.size());
  return text;
}

// With no family chip selected every family passes; with several selected a profile needs to match
// just one of them. Origin chips play no part here.
bool familyAdmitted(const SimulateDeviceState& s, const UiProfile& p) {
  const bool anyFamily = s.hasFilter(SimulateDeviceFilter::air) || s.hasFilter(SimulateDeviceFilter::water) ||
                         s.hasFilter(SimulateDeviceFilter::sensors);
  if (!anyFamily) return true;
  switch (p.demoModeFamily()) {
    case DemoModeFamily::air: return s.hasFilter(SimulateDeviceFilter::air);
    case DemoModeFamily::water: return s.hasFilter(SimulateDeviceFilter::water);
    case DemoModeFamily::sensors: return s.hasFilter(SimulateDeviceFilter::sensors);
  }
  return true;
}

// Same rule as for families: neither origin chip selected means no restriction, and both selected
// admit everything as well.
bool originAdmitted(const SimulateDeviceState& s, const UiProfile& p) {
  const bool anyOrigin =
      s.hasFilter(SimulateDeviceFilter::internalProfiles) || s.hasFilter(SimulateDeviceFilter::externalProfiles);
  if (!anyOrigin) return true;
  return p.isExternal() ? s.hasFilter(SimulateDeviceFilter::externalProfiles)
                        : s.hasFilter(SimulateDeviceFilter::internalProfiles);
}

}  // namespace

bool SimulateDeviceState::hasFilter(SimulateDeviceFilter f) const {
  return std::find(filterOptions.begin(), filterOptions.end(), f) != filterOptions.end();
}

std::vector<UiProfile> SimulateDeviceState::filteredUiProfiles() const {
  std::vector<UiProfile> shown;
  for (const auto& p : uiProfiles) {
    // Outside expert mode an internal profile is listed only if it is a demo mode default.
    // External profiles skip this test and depend on the next one.
    if (!expertModeEnabled && !p.demoModeDefault() && !p.isExternal()) continue;
    if (!loadExternalProfilesEnabled && p.isExternal()) continue;
    if (!familyAdmitted(*this, p) || !originAdmitted(*this, p)) continue;
    shown.push_back(p);
  }
  const bool byName = useProfileName;
  // Compares upper-case copies, so "Alpha" comes before "beta" and case does not split the list.
  // Profiles with equal keys keep their order in uiProfiles, as the sort is stable.
  std::stable_sort(shown.begin(), shown.end(), [byName](const UiProfile& a, const UiProfile& b) {
    return upper(byName ? a.name() : a.deviceDescription()) < upper(byName ? b.name() : b.deviceDescription());
  });
  return shown;
}

// Loading runs here and not in the constructor because it calls shared_from_this(), which throws
// until a shared_ptr owns the object.
std::shared_ptr<SimulateDeviceCubit> SimulateDeviceCubit::create(Dependencies dependencies, Sources sources) {
  auto cubit = std::make_shared<SimulateDeviceCubit>(std::move(dependencies));
  fireAndForget(cubit->loadDeliveredProfiles());
  cubit->subscribe(std::move(sources));
  return cubit;
}

SimulateDeviceCubit::SimulateDeviceCubit(Dependencies dependencies)
    : SafeCubit(SimulateDeviceState{}), d_(std::move(dependencies)) {}

// Drops the device from every state that goes through update(), so a later filter or settings
// change does not carry an already delivered device along.
void SimulateDeviceCubit::emitWithoutDevice(SimulateDeviceState next) {
  next.simulatedDevice = nullptr;
  emitState(std::move(next));
}

void SimulateDeviceCubit::subscribe(Sources sources) {
  // Builds a listener that writes a bool into the given state member. The listeners hold a bare
  // this, so close() has to cancel them.
  auto flag = [this](bool SimulateDeviceState::*field) {
    return [this, field](bool value) { update([&](SimulateDeviceState& s) { s.*field = value; }); };
  };
  subscriptions_.add(sources.demoModeEnabled.listen(flag(&SimulateDeviceState::demoModeEnabled)));
  subscriptions_.add(sources.expertDemoModeEnabled.listen(flag(&SimulateDeviceState::expertModeEnabled)));
  subscriptions_.add(sources.useProfileNameForDemoMode.listen(flag(&SimulateDeviceState::useProfileName)));
  subscriptions_.add(sources.debugModeActive.listen(flag(&SimulateDeviceState::debugModeEnabled)));
  subscriptions_.add(sources.loadExternalProfiles.listen([this](bool value) {
    update([&](SimulateDeviceState& s) { s.loadExternalProfilesEnabled = value; });
    // Each value from this stream also resets the origin chips, so a selection made earlier cannot
    // go on narrowing the list after the setting changes.
    for (auto origin : {SimulateDeviceFilter::internalProfiles, SimulateDeviceFilter::externalProfiles})
      update([&](SimulateDeviceState& s) { std::erase(s.filterOptions, origin); });
  }));
  subscriptions_.add(d_.uiProfiles->validExternalUiProfilesChangedStream().listen([this](const UiProfileMap& map) {
    update([&](SimulateDeviceState& s) {
      // The map replaces the external profiles as a whole: those marked external are erased first,
      // internal ones stay. Null entries are skipped, and the prefix added here is taken off again
      // on selection.
      std::erase_if(s.uiProfiles, [](const UiProfile& p) { return p.isExternal(); });
      for (const auto& [name, profile] : map) {
        if (!profile) continue;
        s.uiProfiles.push_back(profile->copyWith(kExternalPrefix + profile->name(),
                                                 kExternalPrefix + profile->deviceDescription(), std::nullopt));
      }
    });
  }));
}

QCoro::Task<void> SimulateDeviceCubit::loadDeliveredProfiles() {
  // Keeps the cubit alive across the suspensions below, even if its owner lets go meanwhile.
  auto self = shared_from_this();
  auto listing = d_.deviceProfiles->getInternalProfileNames();
  const std::vector<std::string> names = co_await std::move(listing);
  for (const auto& name : names) {
    if (isClosed()) co_return;
    auto loading = d_.deviceProfiles->load(name);
    DeviceProfilePtr profile = co_await std::move(loading);
    // One profile that cannot be loaded is skipped and the rest still load. After a close nothing
    // is added, and the check at the loop's head ends the task.
    if (!profile || isClosed()) continue;
    auto loadingUi = d_.uiProfiles->loadInternalProfile(profile, name);
    std::optional<UiProfile> ui = co_await std::move(loadingUi);
    if (!ui || isClosed()) continue;
    update([&](SimulateDeviceState& s) { s.uiProfiles.push_back(*ui); });
  }
}

void SimulateDeviceCubit::onFilterToggled(SimulateDeviceFilter filter) {
  update([&](SimulateDeviceState& s) {
    if (s.hasFilter(filter))
      std::erase(s.filterOptions, filter);
    else
      s.filterOptions.push_back(filter);
  });
}

QCoro::Task<void> SimulateDeviceCubit::onUiProfileSelected(UiProfile profile) {
  auto self = shared_from_this();
  // Set before the first suspension, the flag makes a second tap during loading return here
  // instead of building another device.
  if (state().deviceSelected) co_return;
  update([](SimulateDeviceState& s) { s.deviceSelected = true; });
  d_.connectionType->setConnectionType(ConnectionType::simulation);
  // Repositories are asked by the bare name: the listed "Ext: Valve" is loaded as "Valve". The
  // device gets this unprefixed copy too.
  const auto plain = profile.copyWith(withoutPrefix(profile.name()), withoutPrefix(profile.deviceDescription()), std::nullopt);
  auto loading = profile.isExternal() ? d_.deviceProfiles->load(plain.name())
                                      : d_.deviceProfiles->loadInternalProfile(plain.name());
  DeviceProfilePtr deviceProfile = co_await std::move(loading);
  if (isClosed()) co_return;
  if (!deviceProfile) {
    // Releases the guard after a failed load, so that the user can choose again.
    update([](SimulateDeviceState& s) { s.deviceSelected = false; });
    co_return;
  }
  auto device = std::make_shared<SimulatedDevice>(deviceProfile, state().poweredMode, PhysicalChannel::servicePlug, plain);
  if (d_.debugData) d_.debugData->updateDeviceInfo(device->configuration());
  // Emitted directly, since update() would clear the device just set. deviceSelected stays true
  // while the device is in use.
  auto next = state();
  next.simulatedDevice = device;
  emitState(std::move(next));
}

void SimulateDeviceCubit::onNavigatedBack() {
  update([](SimulateDeviceState& s) { s.deviceSelected = false; });
}

void SimulateDeviceCubit::close() {
  // Listeners go first, so none of them updates the state once the base class has closed.
  subscriptions_.cancelAll();
  SafeCubit::close();
}

}  // namespace halvex::ui
