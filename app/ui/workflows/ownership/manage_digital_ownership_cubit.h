#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/cloud_device.h"
#include "application/cloud_communication/cloud_services.h"
#include "application/cloud_communication/halvex_cloud_user.h"
#include "application/device_data/device_info.h"
#include "application/log_search/log_search_events_service.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ownership {

enum class ClaimTransfer { claim, transfer };

// The form.
struct TransferState {
  std::optional<cloud::HalvexCloudDevice> device{};
  std::optional<ClaimTransfer> claimTransfer{};
  std::string ownerId{};
  bool userIsCurrentOwner = false;
  bool userIsInOwningGroupWithDeviceOwnerRole = false;
  bool transferWithDataShown = false;
  bool transferWithDataChecked = false;
  bool transferInProgress = false;
  bool invalidUserOrGroup = false;
  bool operator==(const TransferState&) const = default;

  // Continue is offered for a chosen option, and for a transfer only with a receiver.
  bool continueEnabled() const;
};

enum class OwnershipScreen { transfer, reading, completed, error };

struct ManageDigitalOwnershipState {
  OwnershipScreen screen = OwnershipScreen::transfer;
  TransferState form;
  bool isPaused = false;  // reading
  bool isError = false;   // reading
  std::exception_ptr failure{};
  bool operator==(const ManageDigitalOwnershipState& other) const {
    return screen == other.screen && form == other.form && isPaused == other.isPaused && isError == other.isError &&
           failure == other.failure;
  }

  std::string stepName() const;
  // The completed screen's step name for this form.
  std::string completedStepName() const;
  // True when the device now belongs to the user or a group of theirs (else a transfer waits).
  bool ownerChanged() const;
};

struct ManageDigitalOwnershipDependencies {
  std::shared_ptr<cloud::CloudClientRepository> owners{};
  std::shared_ptr<cloud::CloudDeviceRepository> devices{};
  std::shared_ptr<cloud::HalvexCloudGroupRepository> groups{};
  std::shared_ptr<cloud::LogSearchEventsService> events{};
  device_data::DeviceInfo deviceInfo;
  cloud::HalvexCloudUserDto user;
  CorrelationId correlationId{""};  // of the device view's current configuration
  DeviceMetadataPtr metadata;
};

// Claims the connected device for the signed-in user or transfers it to another user or group,
// in the cloud; without data the device is read again afterwards.
class ManageDigitalOwnershipCubit : public ui::SafeCubit<ManageDigitalOwnershipState> {
public:
  static constexpr const char* kWorkflow = "DIGITAL_OWNERSHIP";

  explicit ManageDigitalOwnershipCubit(ManageDigitalOwnershipDependencies dependencies);

  // Loads the device's cloud record; the view starts it when it opens.
  QCoro::Task<void> load();
  void onClaimTransferChanged(ClaimTransfer option);
  void onOwnerIdChanged(const std::string& text);
  void onTransferWithDataChecked(bool checked);
  QCoro::Task<void> onContinue();
  void onReading();
  void onReadPaused();
  void onReadError();
  void onReadSuccess();
  void onBack();
  void onClose();

private:
  void showForm(TransferState form);
  void complete(const TransferState& form);
  void errorPath(std::exception_ptr failure);
  cloud::CloudDeviceIdentity identity() const;
  // Whether the group exists and the user is a member with the device-owner role; none after a failure.
  QCoro::Task<std::optional<bool>> userOwnsThroughGroup(std::string groupId, bool* groupExists);

  ManageDigitalOwnershipDependencies d_;
};

}  // namespace halvex::ownership
