#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ui/cubit/safe_cubit.h"
#include "ui/workflows/frame/device_view_access.h"
#include "ui/workflows/frame/workflow_events.h"

namespace halvex::ui::workflows {

// The three screens of a workflow that writes one prepared change: an explanation, the write,
// the success.
enum class SingleWriteScreen { first, writing, success };

struct SingleWriteState {
  std::optional<DeviceConfiguration> newDeviceConfiguration;
  PropertyToValueMap deviceConfigurationChanges;
  SingleWriteScreen screen = SingleWriteScreen::first;
  bool writingPaused = false;
  bool writingError = false;
  int revision = 0;  // counts emissions

  // Where the user was, for the cancelled event.
  std::string stepName() const;
  // Closing and back are offered except while the write runs; there is no back on success.
  bool closeEnabled() const { return screen != SingleWriteScreen::writing || writingPaused || writingError; }
  bool hasBack() const { return screen == SingleWriteScreen::first || (screen == SingleWriteScreen::writing && closeEnabled()); }
  bool operator==(const SingleWriteState& other) const { return revision == other.revision; }
};

// The data point of that name in the device's profile set to `value`; empty when the profile lacks it.
PropertyToValueMap numberChange(const DeviceProfile& profile, const std::string& dataPointName, int64_t value);

// The state holder shared by reset/restart, PoE and disable NFC: they differ only in what they
// write and show.
class SingleWriteWorkflowCubit : public SafeCubit<SingleWriteState> {
public:
  SingleWriteWorkflowCubit(std::shared_ptr<DeviceViewAccess> access, std::string workflowId,
                           std::shared_ptr<cloud::LogSearchEventsService> logSearch = nullptr);

  const std::string& workflowId() const { return events_.workflowId(); }
  const std::shared_ptr<DeviceViewAccess>& deviceView() const { return access_; }
  // The device view's configuration with `changes`, and the writing screen.
  void startWrite(PropertyToValueMap changes);
  void onWrite();
  void onWritePaused();
  void onWriteError();
  // The completed event; then the success screen unless the workflow has none.
  void onWritingSuccess(bool showSuccessScreen = true);
  void onBack();
  void onClose();

private:
  void publish(SingleWriteState next);
  void setWriteFlags(bool paused, bool error);

  std::shared_ptr<DeviceViewAccess> access_;
  WorkflowEvents events_;
};

}  // namespace halvex::ui::workflows
