#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "domain/units/unit.h"
#include "application/log_search/log_search_events_service.h"
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "application/workflows/copy_paste/copy_paste_workflow_helper.h"
#include "device_communication/device/device_services.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::copy_paste {

enum class CopyPasteScreen { select, edit, writing, error, completed };

struct CopyPasteConfigurationDeviceState {
  DeviceConfiguration deviceConfiguration;
  std::optional<DeviceConfiguration> newDeviceConfiguration{};
  PropertyToValueMap changes{};
  std::vector<std::string> selectedParameters{};
  // The source's editable, not excluded parameters, by data section.
  std::shared_ptr<const std::vector<SectionUiModel>> sections{};
  std::shared_ptr<const std::vector<SectionUiModel>> initialSections{};

  bool isSelected(const std::string& parameter) const;
  bool hasSelections() const;
  bool hasChanges() const;
};

struct CopyPasteConfigurationState {
  CopyPasteScreen screen = CopyPasteScreen::select;
  CopyPasteConfigurationDeviceState device;
  PropertyToValueMap writeMap{};  // writing
  bool isPaused = false;
  bool isError = false;
  // Writing: the write flow has reached a target; before it the user picks the gateway and device.
  bool targetConnected = false;
  std::exception_ptr failure{};  // DdvMismatchException or DevicesIncompatibleException
  // Completed, and on the error screen the two devices that did not fit.
  std::string sourceModel{}, sourceSerialNumber{}, targetModel{}, targetSerialNumber{};
  int revision = 0;

  bool hasUnsavedChanges() const { return device.hasChanges() || device.hasSelections(); }
  // Not while the write flow runs on a connected target; while the user picks one, and once the
  // write paused or failed, the user may go back or leave.
  bool backOffered() const;
  bool closeOffered() const { return screen == CopyPasteScreen::completed || backOffered(); }
  std::string context() const;
  bool operator==(const CopyPasteConfigurationState& other) const { return revision == other.revision; }
};

struct CopyPasteDependencies {
  HalvexDevicePtr source{};
  std::function<DeviceConfiguration()> currentConfiguration;  // the device view's, when asked
  std::function<ProfileUiModel(const DeviceConfiguration&)> buildProfileUiModel;
  std::function<std::optional<PropertyToValueMap>(const DeviceConfiguration&, const DisplayParameter&, const std::string&)>
      propertyChanged;
  std::function<QCoro::Task<void>()> switchGateway;  // USB only: the target is chosen anew
  std::shared_ptr<cloud::LogSearchEventsService> events{};
  logging::LoggerPtr logger;
  std::function<void()> resumeBusScanner{};  // USB only: the bus scan goes on once the view is gone
  units::UnitSettings unitSettings{};  // the device view's: `propertyChanged` reads numbers in these units
};

// Copies selected parameter values of the device view's device to other devices of the same data
// profile that agree with it on the values that must be equal.
class CopyPasteConfigurationCubit : public ui::SafeCubit<CopyPasteConfigurationState> {
public:
  static constexpr const char* kWorkflow = "COPY_PASTE_CONFIGURATION";

  explicit CopyPasteConfigurationCubit(CopyPasteDependencies dependencies);
  const units::UnitSettings& unitSettings() const { return d_.unitSettings; }

  void onSelectionChanged(const DisplayParameter& parameter, bool selected);
  void onPropertyChanged(const DisplayParameter& parameter, const std::string& value);
  void onContinue();
  void onRevert();
  QCoro::Task<void> onWrite();
  // The write flow's check of the connected target before it writes. The source itself is refused
  // as a device already used in the workflow: a paste onto it would change nothing.
  QCoro::Task<Result<bool, DeviceCommunicationError>> isWriteAllowed(DeviceServices& services, HalvexDevicePtr target);
  void onWriting() { setFlags(false, false); }
  void onWritePaused() { setFlags(true, false); }
  void onWriteError() { setFlags(false, true); }
  void onWriteSuccess(const std::string& targetModel, const std::string& targetSerialNumber,
                      const std::vector<DeviceProperty>& written);
  void onBack();
  void onClose();
  const std::vector<DeviceProperty>& forcedEqual() const { return forcedEqual_; }
  // Ends with the view.
  void close() override;

private:
  std::shared_ptr<const std::vector<SectionUiModel>> reducedSections(const DeviceConfiguration& configuration) const;
  void show(CopyPasteConfigurationState next);
  void setFlags(bool paused, bool error);
  void enterError(std::exception_ptr failure, const DeviceMetadata& target);
  std::string forcedNames() const;
  const ProfileUiModel& sourceModel() const { return *sourceModel_; }

  CopyPasteDependencies d_;
  std::shared_ptr<const ProfileUiModel> sourceModel_{};
  std::vector<DeviceProperty> forcedEqual_{};
};

}  // namespace halvex::copy_paste
