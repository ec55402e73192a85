/*
 * Runs the cloud side of claiming or transferring a device and decides which screen the state
 * shows. load() fetches the device's record and sets the form's ownership flags, the change
 * handlers edit the form, and onContinue() makes the cloud calls those flags require and ends in
 * the completed or the reading screen. From reading, onReadSuccess() completes the workflow. The
 * handlers copy the form out of the current state and emit a whole new state around it, so the
 * form travels from screen to screen. Failures go through errorPath(), and load() and onContinue()
 * test isClosed() after their co_awaits before they touch the state.
 */
#include "ui/workflows/ownership/manage_digital_ownership_cubit.h"

#include <algorithm>

#include "application/device_data/cloud_device_uploads.h"
#include "shared/async/tasks.h"
#include "shared/http/halvex_http_status_code.h"

namespace halvex::ownership {

// A claim needs no receiver, so an empty ownerId blocks only the transfer option. While a request
// runs the result is false, which also makes onContinue() ignore a second press.
bool TransferState::continueEnabled() const {
  if (transferInProgress || !claimTransfer) return false;
  return !(*claimTransfer == ClaimTransfer::transfer && ownerId.empty());
}

// For a transfer the flag describes the receiving group by the time the workflow completes,
// because onContinue() overwrites it with the check of the receiver.
bool ManageDigitalOwnershipState::ownerChanged() const {
  return form.claimTransfer == ClaimTransfer::claim || form.userIsInOwningGroupWithDeviceOwnerRole;
}

std::string ManageDigitalOwnershipState::completedStepName() const {
  return ownerChanged() ? "OWNER_CHANGE_SUCCESSFUL" : "TRANSFER_HAS_BEEN_INITIATED_USER_NEEDS_TO_ACCEPT";
}

// These names go into the cancelled event as the step the user left. A state with both read flags
// set would count as paused, since that flag is tested first.
std::string ManageDigitalOwnershipState::stepName() const {
  switch (screen) {
    case OwnershipScreen::transfer: return "TRANSFER_SCREEN";
    case OwnershipScreen::error: return "ERROR_SCREEN";
    case OwnershipScreen::reading: return isPaused ? "READ_PAUSED" : isError ? "READ_ERROR" : "DIGITAL_OWNERSHIP";
    case OwnershipScreen::completed: return completedStepName();
  }
  return "";
}

namespace {

// A result without an error can still lack its response; the general exception stands in, so
// errorPath() has something to rethrow in both cases.
template <typename T>
std::exception_ptr failureOf(const Result<T, cloud::CloudError>& result) {
  if (result.isError()) return result.errorResponse()->pointer();
  return std::make_exception_ptr(cloud::GeneralHalvexCloudException());
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

ManageDigitalOwnershipCubit::ManageDigitalOwnershipCubit(ManageDigitalOwnershipDependencies dependencies)
    : SafeCubit(ManageDigitalOwnershipState{}), d_(std::move(dependencies)) {}

cloud::CloudDeviceIdentity ManageDigitalOwnershipCubit::identity() const {
  return device_data::cloudIdentityOf(device_data::DeviceInfoDto::fromDeviceInfo(d_.deviceInfo));
}

// Builds the state anew instead of changing the current one, so the read flags and the failure
// fall back to their defaults whenever the form is shown.
void ManageDigitalOwnershipCubit::showForm(TransferState form) {
  emitState(ManageDigitalOwnershipState{.screen = OwnershipScreen::transfer, .form = std::move(form)});
}

void ManageDigitalOwnershipCubit::errorPath(std::exception_ptr failure) {
  // A closed workflow has sent its cancelled event: a late failure is no error of it.
  if (isClosed()) return;
  // The status code can only be reached by rethrowing the exception and catching it by type. It
  // stays empty for other exception types and for cloud exceptions whose code is absent or
  // unknown.
  std::optional<int> status;
  try {
    std::rethrow_exception(failure);
  } catch (const cloud::HalvexCloudException& e) {
    if (e.statusCode() && *e.statusCode() != HalvexHttpStatusCode::unknown) status = http_status::code(*e.statusCode());
  } catch (...) {
  }
  fireAndForget(d_.events->submitWorkflowError(d_.correlationId, d_.metadata, failure, kWorkflow, std::nullopt, status));
  // The form is carried into the error state, so its entries are still there while the error is
  // shown.
  emitState(ManageDigitalOwnershipState{.screen = OwnershipScreen::error, .form = state().form, .failure = failure});
}

// Three outcomes: true or false is an answer, while an empty optional means errorPath() has
// already run, so the caller must stop without emitting over the error screen. groupExists is set
// to true once the group is found, even if the member lookup then fails.
QCoro::Task<std::optional<bool>> ManageDigitalOwnershipCubit::userOwnsThroughGroup(std::string groupId, bool* groupExists) {
  *groupExists = false;
  auto find = d_.groups->getGroupById(groupId);
  const auto group = co_await std::move(find);
  if (group.isError()) {
    errorPath(failureOf(group));
    co_return std::nullopt;
  }
  // No group under this id is an answer and not a failure, since the id may belong to a user.
  if (!group.successResponse() || !*group.successResponse()) co_return false;
  *groupExists = true;
  auto list = d_.groups->getMembersOfGroup(groupId);
  const auto members = co_await std::move(list);
  // An existing group with an empty member list is treated as a failure, not as "not a member".
  if (members.isError() || !members.successResponse() || members.successResponse()->empty()) {
    errorPath(members.isError() ? failureOf(members) : std::make_exception_ptr(cloud::GeneralHalvexCloudException()));
    co_return std::nullopt;
  }
  // One entry must carry both the user's email, compared exactly, and the device-owner role;
  // membership alone gives false.
  for (const auto& member : *members.successResponse())
    if (member.email == d_.user.email &&
        std::find(member.roles.begin(), member.roles.end(), cloud::HalvexCloudGroupRole::cloudDeviceOwner) != member.roles.end())
      co_return true;
  co_return false;
}

// Sorts the device into cases: owned by the user, owned by a group in which the user has the
// device-owner role, without an owner, or owned by someone else. The first two return early, so
// claiming protection stops only the others.
QCoro::Task<void> ManageDigitalOwnershipCubit::load() {
  auto get = d_.devices->getDevice(identity());
  const auto device = co_await std::move(get);
  if (isClosed()) co_return;
  if (device.isError() || !device.successResponse()) {
    errorPath(failureOf(device));
    co_return;
  }
  auto form = state().form;
  form.device = *device.successResponse();
  showForm(form);
  // Refers to the local form, not to the state; showForm() receives copies, so the reference stays
  // valid across the calls below.
  const auto& record = *form.device;
  // Entered when the record has an owner or names one. With hasOwner set but no ownerId there is
  // nobody to compare with, and control drops to the protection check.
  if (!(!record.hasOwner && !record.ownerId)) {
    if (record.ownerId && *record.ownerId == d_.user.id) {
      form.userIsCurrentOwner = true;
      form.transferWithDataShown = true;
      showForm(form);
      co_return;
    }
    if (record.ownerId) {
      bool exists = false;
      auto check = userOwnsThroughGroup(*record.ownerId, &exists);
      const auto owns = co_await std::move(check);
      if (isClosed() || !owns) co_return;
      if (*owns) {
        form.userIsInOwningGroupWithDeviceOwnerRole = true;
        form.transferWithDataShown = true;
        // Claiming from the group is carried out as a transfer to the user, and this id is the
        // receiver that onContinue() sends.
        form.ownerId = d_.user.id;
        showForm(form);
        co_return;
      }
    }
  } else {
    form.transferWithDataShown = true;
    showForm(form);
  }
  if (record.claimingProtectionActive) errorPath(std::make_exception_ptr(cloud::DeviceHasClaimingProtectionException()));
}

void ManageDigitalOwnershipCubit::onClaimTransferChanged(ClaimTransfer option) {
  if (state().screen != OwnershipScreen::transfer) return;
  auto form = state().form;
  form.claimTransfer = option;
  // The user becomes the receiver, which matters when the device belongs to their group and the
  // claim runs through transferDevice().
  if (option == ClaimTransfer::claim) form.ownerId = d_.user.id;
  showForm(form);
}

void ManageDigitalOwnershipCubit::onOwnerIdChanged(const std::string& text) {
  if (state().screen != OwnershipScreen::transfer) return;
  auto form = state().form;
  // Typing a receiver selects the transfer option by itself, so the radio row need not be pressed
  // first.
  form.claimTransfer = ClaimTransfer::transfer;
  // An '@' marks the text as an email, which is lowercased; other ids keep their case. "A@B"
  // becomes "a@b", but "AB12" stays "AB12".
  form.ownerId = text.find('@') != std::string::npos ? lowerCase(text) : text;
  showForm(form);
}

void ManageDigitalOwnershipCubit::onTransferWithDataChecked(bool checked) {
  if (state().screen != OwnershipScreen::transfer) return;
  auto form = state().form;
  form.transferWithDataChecked = checked;
  showForm(form);
}

// Up to three stages: claim the device if neither the user nor their group owns it, transfer it if
// needed, and accept the transfer if the user can. An unowned device with the transfer option is
// therefore claimed first and then passed on, while a current owner goes straight to the transfer.
QCoro::Task<void> ManageDigitalOwnershipCubit::onContinue() {
  if (state().screen != OwnershipScreen::transfer || !state().form.continueEnabled()) co_return;
  auto form = state().form;
  // Only the copy carries the progress flag; the later steps work on form, which stays free of it.
  auto busy = form;
  busy.transferInProgress = true;
  showForm(busy);
  if (!form.device || form.device->deviceId.empty()) {
    errorPath(std::make_exception_ptr(cloud::GeneralHalvexCloudException()));
    co_return;
  }
  std::string deviceId = form.device->deviceId;
  if (!form.userIsCurrentOwner && !form.userIsInOwningGroupWithDeviceOwnerRole) {
    // The clearance returned here is an argument of claimDevice(), so the two calls cannot be
    // swapped or run side by side.
    auto request = d_.devices->requestClaimingClearance(identity());
    const auto clearance = co_await std::move(request);
    if (isClosed()) co_return;
    if (clearance.isError() || !clearance.successResponse()) {
      errorPath(failureOf(clearance));
      co_return;
    }
    auto claim = d_.owners->claimDevice(*clearance.successResponse(), identity());
    const auto claimed = co_await std::move(claim);
    if (isClosed()) co_return;
    if (claimed.isError() || !claimed.successResponse()) {
      errorPath(failureOf(claimed));
      co_return;
    }
    // The transfer below must use the id that the claim returned, not the one loaded earlier.
    deviceId = claimed.successResponse()->id;
  }
  const bool transfer = form.claimTransfer == ClaimTransfer::transfer;
  // A plain claim of a device outside the user's groups is finished at this point and skips the
  // transfer.
  if (transfer || form.userIsInOwningGroupWithDeviceOwnerRole) {
    auto send = d_.owners->transferDevice(deviceId, identity(), form.ownerId, form.transferWithDataChecked);
    const auto sent = co_await std::move(send);
    if (isClosed()) co_return;
    // An unknown receiver is an input mistake: the form comes back with its mark so the user can
    // correct it, instead of the error screen.
    if (sent.isError() && sent.errorResponse()->is<cloud::InvalidUserOrGroupException>()) {
      form.invalidUserOrGroup = true;
      form.transferInProgress = false;
      showForm(form);
      co_return;
    }
    if (sent.isError() || !sent.successResponse()) {
      errorPath(failureOf(sent));
      co_return;
    }
    form.invalidUserOrGroup = false;
    form.transferInProgress = false;
    showForm(form);
    const auto transferId = sent.successResponse()->id;
    // When the user claims from their own group they are the receiver too, so acceptance needs no
    // check. For a transfer it depends on their role in the receiving group.
    bool accept = !transfer;
    if (transfer) {
      bool exists = false;
      auto check = userOwnsThroughGroup(form.ownerId, &exists);
      const auto owns = co_await std::move(check);
      if (isClosed() || !owns) co_return;
      // From here the flag speaks of the receiver, so ownerChanged() picks the right completed
      // text: false for another user, true for a group in which this user has the device-owner
      // role.
      form.userIsInOwningGroupWithDeviceOwnerRole = *owns;
      showForm(form);
      accept = *owns;
    }
    if (accept) {
      // The user may accept on the group's behalf; the answer changes nothing here.
      auto take = d_.owners->acceptDeviceTransfer(identity(), transferId);
      co_await std::move(take);
      if (isClosed()) co_return;
    }
  }
  form.transferInProgress = false;
  // With the data transferred no new read is needed and the workflow completes at once; otherwise
  // completion waits for onReadSuccess().
  if (form.transferWithDataChecked) {
    complete(form);
    co_return;
  }
  emitState(ManageDigitalOwnershipState{.screen = OwnershipScreen::reading, .form = form});
}

void ManageDigitalOwnershipCubit::complete(const TransferState& form) {
  // Emitted before the event is built, because the step name below is taken from state() and must
  // see this form.
  emitState(ManageDigitalOwnershipState{.screen = OwnershipScreen::completed, .form = form});
  fireAndForget(
      d_.events->submitWorkflowCompleted(d_.correlationId, d_.metadata, kWorkflow, state().completedStepName(), std::nullopt));
}

// Also serves to resume: the new state leaves isPaused and isError at false, which clears an
// earlier pause or error.
void ManageDigitalOwnershipCubit::onReading() {
  if (state().screen == OwnershipScreen::reading || state().screen == OwnershipScreen::transfer)
    emitState(ManageDigitalOwnershipState{.screen = OwnershipScreen::reading, .form = state().form});
}
void ManageDigitalOwnershipCubit::onReadPaused() {
  if (state().screen == OwnershipScreen::reading)
    emitState(ManageDigitalOwnershipState{.screen = OwnershipScreen::reading, .form = state().form, .isPaused = true});
}
void ManageDigitalOwnershipCubit::onReadError() {
  if (state().screen == OwnershipScreen::reading)
    emitState(ManageDigitalOwnershipState{.screen = OwnershipScreen::reading, .form = state().form, .isError = true});
}
void ManageDigitalOwnershipCubit::onReadSuccess() {
  if (state().screen == OwnershipScreen::reading) complete(state().form);
}

// Reports the cancellation but leaves the state as it is on the form and error screens; closing is
// up to the caller. In reading it returns to the form without an event.
void ManageDigitalOwnershipCubit::onBack() {
  switch (state().screen) {
    case OwnershipScreen::transfer:
    case OwnershipScreen::error:
      fireAndForget(d_.events->submitWorkflowCancelled(state().stepName(), d_.correlationId, d_.metadata, kWorkflow));
      break;
    case OwnershipScreen::reading: showForm(state().form); break;
    case OwnershipScreen::completed: break;
  }
}

void ManageDigitalOwnershipCubit::onClose() {
  if (state().screen == OwnershipScreen::reading) {
    // The cloud has changed the owner already.
    fireAndForget(
        d_.events->submitWorkflowCompleted(d_.correlationId, d_.metadata, kWorkflow, state().completedStepName(), std::nullopt));
    return;
  }
  fireAndForget(d_.events->submitWorkflowCancelled(state().stepName(), d_.correlationId, d_.metadata, kWorkflow));
}

}  // namespace halvex::ownership
