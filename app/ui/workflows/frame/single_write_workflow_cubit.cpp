/*
 * Holds the state of a workflow that goes from a first screen through a write to success, and
 * reports its end as completed or cancelled. Each change of state goes through `publish`, which
 * numbers it. `startWrite` prepares the new configuration, the write flow's callbacks then set the
 * paused and error flags, and `onWritingSuccess` ends the run.
 */
#include "ui/workflows/frame/single_write_workflow_cubit.h"

#include "ui/workflows/frame/workflow_ids.h"

namespace halvex::ui::workflows {

std::string SingleWriteState::stepName() const {
  if (screen == SingleWriteScreen::writing) {
    if (writingPaused) return step_name::writePaused;
    if (writingError) return step_name::writeError;
  }
  // Also the answer for a write that is running normally, since only paused and failed writes have
  // step names of their own.
  return step_name::warningScreen;
}

PropertyToValueMap numberChange(const DeviceProfile& profile, const std::string& dataPointName, int64_t value) {
  PropertyToValueMap change;
  if (const auto property = profile.getDevicePropertyByName(dataPointName))
    change.set(*property, NumberPropertyValue{static_cast<double>(value)});
  return change;
}

SingleWriteWorkflowCubit::SingleWriteWorkflowCubit(std::shared_ptr<DeviceViewAccess> access, std::string workflowId,
                                                   std::shared_ptr<cloud::LogSearchEventsService> logSearch)
    : SafeCubit(SingleWriteState{}), access_(std::move(access)),
      events_(WorkflowEvents::forDeviceView(std::move(workflowId), *access_, std::move(logSearch))) {}

void SingleWriteWorkflowCubit::publish(SingleWriteState next) {
  // States compare by revision alone, so without the increment a changed state would equal the
  // current one. The number continues even from a fresh state: after revision 4, going back to the
  // first screen publishes 5, not 1.
  next.revision = state().revision + 1;
  emitState(std::move(next));
}

void SingleWriteWorkflowCubit::startWrite(PropertyToValueMap changes) {
  // Starting from an empty state clears the flags of an earlier try. The new configuration is
  // computed before `changes` is moved into the state.
  SingleWriteState next;
  next.newDeviceConfiguration = access_->deviceConfiguration().updateProperties(changes);
  next.deviceConfigurationChanges = std::move(changes);
  next.screen = SingleWriteScreen::writing;
  publish(std::move(next));
}

void SingleWriteWorkflowCubit::setWriteFlags(bool paused, bool error) {
  auto next = state();
  next.screen = SingleWriteScreen::writing;
  next.writingPaused = paused;
  next.writingError = error;
  publish(std::move(next));
}

void SingleWriteWorkflowCubit::onWrite() { setWriteFlags(false, false); }
void SingleWriteWorkflowCubit::onWritePaused() { setWriteFlags(true, false); }
void SingleWriteWorkflowCubit::onWriteError() { setWriteFlags(false, true); }

void SingleWriteWorkflowCubit::onWritingSuccess(bool showSuccessScreen) {
  if (isClosed()) return;
  events_.completed();
  auto next = state();
  // Without a success screen the state stays on writing with both flags cleared, so back and close
  // are not offered until the view leaves.
  next.writingPaused = next.writingError = false;
  if (showSuccessScreen) next.screen = SingleWriteScreen::success;
  publish(std::move(next));
}

void SingleWriteWorkflowCubit::onBack() {
  if (isClosed()) return;
  switch (state().screen) {
    case SingleWriteScreen::first:
      events_.cancelled(state().stepName());
      break;
    case SingleWriteScreen::writing:
      // Back from a paused or failed write drops the prepared changes and returns to the first
      // screen. No cancelled event is sent, as the user is still in the workflow.
      publish(SingleWriteState{});
      break;
    case SingleWriteScreen::success:
      break;
  }
}

void SingleWriteWorkflowCubit::onClose() {
  // On the success screen the completed event has already been sent, so closing must not add a
  // cancelled one.
  if (isClosed() || state().screen == SingleWriteScreen::success) return;
  events_.cancelled(state().stepName());
}

}  // namespace halvex::ui::workflows
