/*
 * Checks how a press on the Bluetooth button becomes a state, a connection type and dialogs, with
 * the operating system and the permissions faked. Button ties a cubit to its fakes and records the
 * states it emits and the settings pages it opens. A test usually requests the use first and then
 * feeds a status through os->ble, because the cubit acts on a status for as long as a request is
 * open. The widget tests put the real widget on such a cubit and let the event loop settle before
 * they look at dialogs.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "support/event_loop.h"
#include "ui/ble/ble_test_support.h"
#include "ui/ble/bluetooth_button_widget.h"

namespace halvex::ui {
namespace {

using halvex::test::runTask;
using test::english;
using test::FakeOsApi;
using test::FakePermissions;
using test::Host;
using State = BluetoothButtonState;

struct Button {
  // The parameter hides the member of the same name, hence this->os in the body. The callbacks
  // capture this, so a Button must not be copied or moved.
  explicit Button(SupportedOs os = SupportedOs::android, bool bleCentral = false) : os(std::make_shared<FakeOsApi>(os)) {
    // Has to be set before the cubit is built, because the cubit's first state already depends on
    // it.
    this->os->bleCentral = bleCentral;
    cubit = std::make_shared<BluetoothButtonCubit>(BluetoothButtonCubit::Dependencies{
        connectionType, this->os, permissions, [this](SettingsPage page) { opened.push_back(page); }});
    subscription = cubit->stream().listen([this](const State& s) { states.push_back(s); });
  }
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  std::shared_ptr<FakeOsApi> os;
  std::shared_ptr<FakePermissions> permissions = std::make_shared<FakePermissions>();
  std::shared_ptr<BluetoothButtonCubit> cubit;
  std::vector<State> states;
  std::vector<SettingsPage> opened;
  // Declared last and so destroyed first, before the vectors its listener writes to.
  Subscription subscription;
};

// No status is fed in at all: the unsupported state comes from the system alone, and the press
// leaves the connection type unset.
TEST(BluetoothButtonCubit, OnTheDesktopFamilyBluetoothIsUnsupportedFromTheStartAndAPressChangesNothing) {
  Button b(SupportedOs::windows);
  EXPECT_EQ(b.cubit->state(), State::unsupported);
  EXPECT_EQ(b.cubit->bleStatus(), BleStatus::unsupported);
  b.cubit->requestBluetoothUsage();
  EXPECT_EQ(b.cubit->state(), State::unsupported);
  EXPECT_FALSE(b.connectionType->connectionType());
}

// The demo set-up's simulated scanner is a central service on the desktop family: with it a press
// goes through to the Bluetooth connection like on a platform with Bluetooth.
TEST(BluetoothButtonCubit, OnTheDesktopFamilyACentralServiceMakesBluetoothUsable) {
  Button b(SupportedOs::windows, true);
  EXPECT_EQ(b.cubit->state(), State::unknown);
  b.cubit->requestBluetoothUsage();
  b.os->ble.add(BleStatus::ready);
  EXPECT_EQ(b.cubit->state(), State::ready);
  EXPECT_EQ(b.connectionType->connectionType(), ConnectionType::ble);
}

// For unauthorized the permission decides: denied with location needed asks for location,
// permanently denied without it asks for Bluetooth, and granted falls back to unknown. Each of the
// other statuses maps straight to the state of its name.
TEST(BluetoothButtonCubit, EachBleStatusLeadsToItsStateWhileAUseIsRequested) {
  struct Case {
    BleStatus status;
    PermissionStatus permission;
    bool locationNeeded;
    State expected;
  } cases[] = {
      {BleStatus::poweredOff, PermissionStatus::granted, false, State::poweredOff},
      {BleStatus::locationServicesDisabled, PermissionStatus::granted, false, State::locationServicesDisabled},
      {BleStatus::unauthorized, PermissionStatus::denied, true, State::requestLocation},
      {BleStatus::unauthorized, PermissionStatus::permanentlyDenied, false, State::requestBluetooth},
      {BleStatus::unauthorized, PermissionStatus::granted, false, State::unknown},
      {BleStatus::unsupported, PermissionStatus::granted, false, State::unsupported},
      {BleStatus::ready, PermissionStatus::granted, false, State::ready},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.status));
    Button b;
    b.permissions->status = c.permission;
    b.permissions->locationNeeded = c.locationNeeded;
    b.cubit->requestBluetoothUsage();  // status still unknown
    EXPECT_EQ(b.cubit->state(), State::unknown);
    b.os->ble.add(c.status);
    EXPECT_EQ(b.cubit->state(), c.expected);
    // Compares two yes-or-no answers, so the ready row must set the type and every other row must
    // leave it alone.
    EXPECT_EQ(b.connectionType->connectionType() == ConnectionType::ble, c.expected == State::ready);
    // A request that did not reach ready stays open, so a later status can still fulfil it. The
    // widget test relies on this when it goes from poweredOff to ready.
    EXPECT_EQ(b.cubit->usageRequested(), c.expected != State::ready);
  }
}

TEST(BluetoothButtonCubit, AStatusWithoutARequestIsOnlyStored) {
  Button b;
  b.cubit->requestBluetoothUsage();
  b.os->ble.add(BleStatus::ready);
  ASSERT_EQ(b.cubit->state(), State::ready);
  // Drops the states of the fulfilled request, so an empty list afterwards speaks only for the
  // poweredOff status.
  b.states.clear();
  b.os->ble.add(BleStatus::poweredOff);
  EXPECT_EQ(b.cubit->bleStatus(), BleStatus::poweredOff);
  EXPECT_TRUE(b.states.empty());
}

TEST(BluetoothButtonCubit, PermissionAnswersCancelOrOpenTheAppSettings) {
  Button denied;
  denied.permissions->status = PermissionStatus::denied;
  runTask(denied.cubit->requestBluetoothPermission());
  // The list starts with loading, not with the initial state, because the subscription records
  // only what is emitted after it was made.
  EXPECT_EQ(denied.states, (std::vector<State>{State::loading, State::close}));
  EXPECT_FALSE(denied.cubit->usageRequested());

  Button permanently;
  permanently.permissions->status = PermissionStatus::permanentlyDenied;
  runTask(permanently.cubit->requestLocationPermission());
  EXPECT_EQ(permanently.opened, std::vector<SettingsPage>{SettingsPage::application});
  // Unlike the plain denial, this one does not end in close: the user is sent to the settings and
  // the state stays at loading.
  EXPECT_EQ(permanently.cubit->state(), State::loading);
}

TEST(BluetoothButtonWidget, HiddenWhereBluetoothIsUnsupported) {
  Button windows(SupportedOs::windows);
  auto* hidden = new BluetoothButtonWidget(test::theme(), english(), true, nullptr, windows.cubit);
  Host a(hidden, 400, 200);
  // The next test finds its button visible in the same kind of host, so a false here comes from
  // the widget and not from an unshown window.
  EXPECT_FALSE(hidden->isVisible());
}

TEST(BluetoothButtonWidget, ReadyRunsOnReadyOncePerTransitionAndDialogsFollowTheState) {
  Button b;
  int ready = 0;
  auto* button = new BluetoothButtonWidget(test::theme(), english(), true, [&] { ++ready; }, b.cubit);
  Host host(button, 400, 600);
  ASSERT_TRUE(button->isVisible());
  EXPECT_EQ(button->button()->options().text, "Bluetooth");

  QTest::mouseClick(button->button(), Qt::LeftButton);
  // The click alone shows nothing yet, because the status is still unknown. The dialog appears
  // once poweredOff answers the open request.
  b.os->ble.add(BleStatus::poweredOff);
  Host::settle();
  ASSERT_TRUE(button->isShowingDialog());
  auto* dialog = host.window()->findChild<ui_library::HalvexDialog*>();
  ASSERT_NE(dialog, nullptr);

  b.os->ble.add(BleStatus::ready);  // switched on in the settings: the request goes through
  Host::settle();
  EXPECT_FALSE(button->isShowingDialog());
  EXPECT_EQ(ready, 1);
  // The first ready used up the request, so a repeated one makes no transition and the count stays
  // at 1.
  b.os->ble.add(BleStatus::ready);
  EXPECT_EQ(ready, 1);

  QTest::mouseClick(button->button(), Qt::LeftButton);  // a new press, a new transition
  // The stored ready status answers the press at once, so the count goes from 1 to 2 without a new
  // status or a settle.
  EXPECT_EQ(ready, 2);
}

}  // namespace
}  // namespace halvex::ui
