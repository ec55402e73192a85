/*
 * Drives the digital ownership workflow from loading to its last event, first through its cubit
 * and then through the view on top of it. The fixture puts a device with a chosen owner into the
 * fake cloud, builds the cubit on the real repositories and loads it; each test then plays the
 * user's choices. Results are checked in three places: the screen and form in the cubit's state,
 * the owner and requests in the fake cloud, and the recorded workflow events. A device is added
 * before its cubit loads, since loading decides which screen comes first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "cloud_communication/cloud_fixture.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/exceptions/thrown.h"
#include "support/event_loop.h"
#include "ui/workflows/ownership/manage_digital_ownership_view.h"
#include "ui/workflows/ownership/manage_digital_ownership_cubit.h"
#include "ui/workflows/simulated_workflow_support.h"

namespace halvex::ownership {
namespace {

using test::runTask;

// The workflow with the program's cloud repositories against the fake cloud, signed in as user-1.
class DigitalOwnershipTest : public test::CloudFixture {
protected:
  void SetUp() override {
    // A second account that can be the receiver of a transfer or the foreign owner of a device.
    cloud.addUser({"user-2", "colleague@example.com", "Secret123!", "C", "D", "en_US", true, std::nullopt});
    signIn();
  }
  // Returns with loading finished, so a test can check the first screen right away. The owner may
  // be a user id, a group id or nothing for an unclaimed device.
  std::unique_ptr<ManageDigitalOwnershipCubit> open(std::optional<std::string> owner, bool protectedClaim = false) {
    auto cubit = make(std::move(owner), protectedClaim);
    runTask(cubit->load());
    return cubit;
  }
  // The workflow as it opens, before its device is loaded.
  std::unique_ptr<ManageDigitalOwnershipCubit> make(std::optional<std::string> owner, bool protectedClaim = false) {
    cloud.addDevice({"device-1", "SN-1", std::move(owner), protectedClaim});
    device_data::DeviceInfo info;
    info.nfcId = "04AA";
    info.sic = "SIC-7";
    info.serialNumber = "SN-1";
    info.correlationId = CorrelationId("CORVAN:own");
    cloud::HalvexCloudUserDto me;
    me.id = user.id;
    me.email = user.email;
    auto cubit = std::make_unique<ManageDigitalOwnershipCubit>(ManageDigitalOwnershipDependencies{
        ioc::serviceLocator()->get<cloud::CloudClientRepository>(), ioc::serviceLocator()->get<cloud::CloudDeviceRepository>(),
        ioc::serviceLocator()->get<cloud::HalvexCloudGroupRepository>(), events, info, me, CorrelationId("CORVAN:view"),
        nullptr});
    return cubit;
  }
  // Asks the fake cloud and not the cubit, so it shows what really took effect. The device has to
  // be added by make() first, as the lookup is dereferenced.
  std::optional<std::string> owner() { return cloud.device("device-1")->ownerId; }
  // Counts new claims only. A transfer posts to a longer path below the device and is not
  // included, which is why tests that transfer can expect 0 here.
  size_t claims() { return cloud.requests("POST", "/api/v3/devices").size(); }

  // Shared with the cubit and kept by the fixture, so the events can still be read after a close.
  std::shared_ptr<test::RecordingWorkflowEvents> events = std::make_shared<test::RecordingWorkflowEvents>();
};

TEST_F(DigitalOwnershipTest, AnUnownedDeviceIsClaimedAndReadAgain) {
  auto cubit = open(std::nullopt);
  // Used only until the first choice is made; after that the form is fetched from the state again.
  const auto& form = cubit->state().form;
  ASSERT_EQ(cubit->state().screen, OwnershipScreen::transfer);
  EXPECT_TRUE(form.transferWithDataShown);
  EXPECT_FALSE(form.userIsCurrentOwner);
  EXPECT_FALSE(form.continueEnabled()) << "no option chosen yet";
  // Choosing to claim fills in the signed-in user as the new owner, without anything being typed.
  cubit->onClaimTransferChanged(ClaimTransfer::claim);
  EXPECT_EQ(cubit->state().form.ownerId, user.id);
  runTask(cubit->onContinue());
  EXPECT_EQ(owner(), user.id);
  ASSERT_EQ(cubit->state().screen, OwnershipScreen::reading);
  // No device is read in this test, so it reports the successful read itself. The completed event
  // is expected only after this step, not after the claim.
  cubit->onReadSuccess();
  ASSERT_EQ(cubit->state().screen, OwnershipScreen::completed);
  EXPECT_TRUE(cubit->state().ownerChanged());
  EXPECT_EQ(events->lines(), (std::vector<std::string>{"completed DIGITAL_OWNERSHIP OWNER_CHANGE_SUCCESSFUL"}));
}

TEST_F(DigitalOwnershipTest, TheOwnerTransfersWithDataToAUserWhoMustAccept) {
  auto cubit = open(user.id);
  EXPECT_TRUE(cubit->state().form.userIsCurrentOwner);
  // Text with an at sign is treated as an e-mail address and put into lower case.
  cubit->onOwnerIdChanged("Colleague@Example.COM");
  EXPECT_EQ(cubit->state().form.ownerId, "colleague@example.com");
  cubit->onOwnerIdChanged("user-2");  // no at sign: kept as typed
  EXPECT_EQ(cubit->state().form.ownerId, "user-2");
  cubit->onTransferWithDataChecked(true);
  runTask(cubit->onContinue());
  ASSERT_EQ(cubit->state().screen, OwnershipScreen::completed) << "with data nothing is read again";
  // Taking the first request with at() makes the test fail with an exception if no transfer was
  // sent.
  EXPECT_EQ(cloud.requests("POST", "/api/v3/devices/device-1/transferRequest").at(0).json(),
            (nlohmann::json{{"receiver", "user-2"}, {"withData", true}}));
  EXPECT_EQ(owner(), user.id) << "the receiver has not accepted yet";
  EXPECT_EQ(claims(), 0u);
  EXPECT_EQ(cubit->state().completedStepName(), "TRANSFER_HAS_BEEN_INITIATED_USER_NEEDS_TO_ACCEPT");
  // Closing after completion adds a cancelled event with the same step name; the completed event
  // sent earlier stays as it was.
  cubit->onClose();
  EXPECT_EQ(events->lines(), (std::vector<std::string>{
                                 "completed DIGITAL_OWNERSHIP TRANSFER_HAS_BEEN_INITIATED_USER_NEEDS_TO_ACCEPT",
                                 "cancelled DIGITAL_OWNERSHIP TRANSFER_HAS_BEEN_INITIATED_USER_NEEDS_TO_ACCEPT"}));
}

TEST_F(DigitalOwnershipTest, ADeviceOwnerOfTheOwningGroupTakesTheDeviceWithoutANewClaim) {
  // The signed-in user is matched to the group by e-mail address and holds the device owner role
  // there; the other member has only a guest role.
  cloud.addGroup("group-9", {{"m-1", user.email, "E", "M", {"CLOUD_DEVICE_OWNER"}},
                             {"m-2", "other@example.com", "O", "T", {"DEVICE_GUEST"}}});
  auto cubit = open("group-9");
  ASSERT_EQ(cubit->state().screen, OwnershipScreen::transfer);
  EXPECT_TRUE(cubit->state().form.userIsInOwningGroupWithDeviceOwnerRole);
  EXPECT_EQ(cubit->state().form.ownerId, user.id);
  cubit->onClaimTransferChanged(ClaimTransfer::claim);
  runTask(cubit->onContinue());
  // The cloud already knows an owner, the group, so the device changes hands by transfer and no
  // claim is posted.
  EXPECT_EQ(claims(), 0u);
  EXPECT_EQ(owner(), user.id) << "transferred to the user and accepted at once";
  EXPECT_EQ(cubit->state().screen, OwnershipScreen::reading);
}

TEST_F(DigitalOwnershipTest, SomeoneElsesProtectedDeviceEndsOnTheErrorScreen) {
  // The claiming protection matters because the device belongs to somebody else; the workflow
  // stops during loading and does not reach the form.
  auto cubit = open("user-2", true);
  ASSERT_EQ(cubit->state().screen, OwnershipScreen::error);
  EXPECT_TRUE(isThrownOfType<cloud::DeviceHasClaimingProtectionException>(cubit->state().failure));
  EXPECT_EQ(events->lines(), (std::vector<std::string>{"error DIGITAL_OWNERSHIP"}));
  // Leaving the error screen adds a cancelled event naming that screen as the place where the
  // workflow ended.
  cubit->onBack();
  EXPECT_EQ(events->lines().back(), "cancelled DIGITAL_OWNERSHIP ERROR_SCREEN");
}

TEST_F(DigitalOwnershipTest, AReceiverTheCloudRejectsKeepsTheFormEditable) {
  auto cubit = open(user.id);
  // No such user or group was added to the fake cloud, so the transfer is turned down when
  // continuing.
  cubit->onOwnerIdChanged("nobody");
  runTask(cubit->onContinue());
  ASSERT_EQ(cubit->state().screen, OwnershipScreen::transfer);
  EXPECT_TRUE(cubit->state().form.invalidUserOrGroup);
  // The progress flag has to be cleared after a rejection, or the form would still look busy and
  // the second attempt below could not be expected to work.
  EXPECT_FALSE(cubit->state().form.transferInProgress);
  cubit->onOwnerIdChanged("user-2");
  EXPECT_TRUE(cubit->state().form.invalidUserOrGroup) << "shown until the next continue";
  // This transfer goes without data, so the device is read again afterwards; the transfer with
  // data in the earlier test went straight to completed.
  runTask(cubit->onContinue());
  EXPECT_FALSE(cubit->state().form.invalidUserOrGroup);
  ASSERT_EQ(cubit->state().screen, OwnershipScreen::reading);
  // Closing during the read: the owner has changed, so the workflow counts as completed.
  cubit->onClose();
  EXPECT_EQ(events->lines(),
            (std::vector<std::string>{"completed DIGITAL_OWNERSHIP TRANSFER_HAS_BEEN_INITIATED_USER_NEEDS_TO_ACCEPT"}));
}

// Closed while it loads a group's device: the close sends the cancelled event, and a cloud call
// that fails afterwards sends no error of a workflow that is gone.
TEST_F(DigitalOwnershipTest, AFailureAfterACloseDuringLoadingSendsNoErrorEvent) {
  // Loading a device owned by a group asks for the group and for its members. Either request can
  // be the one still open at the close, so both are tried.
  for (const char* failing : {"/api/v3/usergroups/group-9", "/api/v3/usergroups/group-9/members"}) {
    SCOPED_TRACE(failing);
    // The recorder belongs to the fixture and lasts for both rounds; without clearing, the second
    // would also see the event of the first.
    events->events.clear();
    cloud.addGroup("group-9", {{"m-1", "someone@example.com", "S", "O", {"CLOUD_DEVICE_OWNER"}}});
    // The delay of 300 ms holds the answer back long enough for the workflow to be closed while
    // the request is under way.
    cloud.fail("GET", failing, fake_cloud::Failure{500, "{}", std::chrono::milliseconds(300)});
    auto cubit = make("group-9");
    // Started but not awaited, so the test can act in the middle of loading. The request has to
    // have reached the cloud before the close, otherwise the failure would not come after it.
    auto loading = cubit->load();
    ASSERT_TRUE(test::processEventsUntil([&] { return !cloud.requests("GET", failing).empty(); }));
    // The first call is the user's close and sends the cancelled event; the second shuts the cubit
    // down. The load is then run to its end while the cubit still exists, so the late failure
    // meets a closed cubit and not a destroyed one.
    cubit->onClose();
    cubit->close();
    runTask(std::move(loading));
    test::drainEvents();
    EXPECT_EQ(events->lines(), (std::vector<std::string>{"cancelled DIGITAL_OWNERSHIP TRANSFER_SCREEN"}));
    // Leaves only its own failing path to each round.
    cloud.clearFailures();
  }
}

// The view over the workflow: what the user types and what a failed cloud shows.
class DigitalOwnershipViewTest : public DigitalOwnershipTest {
protected:
  // The cubit is shared, so a test can keep its own pointer and compare the state with what the
  // view shows.
  std::unique_ptr<ManageDigitalOwnershipView> show(std::shared_ptr<ManageDigitalOwnershipCubit> cubit) {
    auto view = std::make_unique<ManageDigitalOwnershipView>(ui_library::Theme::light(),
                                                              l10n::lookupAppLocalizations(l10n::Locale::parse("en")),
                                                              std::move(cubit), [] {});
    view->resize(480, 700);
    view->show();
    test::drainEvents();
    return view;
  }
  // Collects the texts that are not hidden inside the view. The line break after each one keeps a
  // search from matching across two neighbouring texts.
  static QString allTexts(QWidget& view) {
    QString all;
    for (auto* text : view.findChildren<ui_library::StyledText*>())
      if (text->isVisibleTo(&view)) all += text->text() + "\n";
    return all;
  }
};

// Typed key by key, the receiver stays in the same field with the focus: the screen is not rebuilt
// under the user's fingers.
TEST_F(DigitalOwnershipViewTest, TheReceiverIsTypedWithoutLosingTheField) {
  std::shared_ptr<ManageDigitalOwnershipCubit> cubit = open(user.id);
  auto view = show(cubit);
  // The receiver field is looked up only after this choice has been made and its events handled,
  // so the screen is already in the form the user types into.
  cubit->onClaimTransferChanged(ClaimTransfer::transfer);
  test::drainEvents();
  // A QPointer turns null when its widget is deleted, so a rebuilt field shows up as a failed
  // check and not as a dangling pointer.
  QPointer<QLineEdit> field = view->findChild<QLineEdit*>("ownerIdInput");
  ASSERT_TRUE(field);
  field->setFocus();
  QTest::keyClicks(field, "user-2");
  test::drainEvents();
  ASSERT_TRUE(field) << "the field was rebuilt while typing";
  // Guards against a second field with the same name having been added while the first one still
  // exists.
  EXPECT_EQ(view->findChild<QLineEdit*>("ownerIdInput"), field.data());
  EXPECT_EQ(QApplication::focusWidget(), field.data());
  EXPECT_EQ(field->text(), "user-2");
  // The typed text has to arrive in the workflow's state too, not just in the widget.
  EXPECT_EQ(cubit->state().form.ownerId, "user-2");
}

// A cloud answering 503 ends on the error screen, which says the cloud is under maintenance.
TEST_F(DigitalOwnershipViewTest, ACloudUnderMaintenanceIsSaidOnTheErrorScreen) {
  // Set before open(), because that call already runs the loading that is meant to fail.
  cloud.fail("GET", "/device-api/devices/.*", fake_cloud::Failure::withStatus(503).always());
  std::shared_ptr<ManageDigitalOwnershipCubit> cubit = open(std::nullopt);
  ASSERT_EQ(cubit->state().screen, OwnershipScreen::error);
  // The view is created after the failure, so it has to build the message from the state it finds
  // and not from a change it observes.
  auto view = show(cubit);
  const QString shown = allTexts(*view);
  EXPECT_TRUE(shown.contains("Cloud is under maintenance. Please try again later.")) << shown.toStdString();
}

}  // namespace
}  // namespace halvex::ownership
