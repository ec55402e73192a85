#pragma once
#include <memory>
#include <optional>
#include <string>

#include "application/debug_data/debug_data_service.h"
#include "shared/async/stream.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

enum class PoweredState { powered, powerless };
std::string textOf(PoweredState state);  // "powered", "powerless"

// What the statistics overlay shows; texts already formatted.
struct DebugDataState {
  std::string totalDatapoints = "-";
  std::string durationOfOperation = "-";
  std::string durationPerOperation = "-";
  bool isOpen = false;
  std::optional<std::string> appBuildNumber;
  std::optional<std::string> environment;
  std::optional<std::string> platform;
  std::optional<std::string> model;
  std::optional<std::string> deviceInfo;
  std::optional<std::string> profileInfo;

  DebugDataState clearDeviceConnectionInfo() const {
    DebugDataState copy = *this;
    copy.deviceInfo.reset();
    copy.profileInfo.reset();
    return copy;
  }
  bool operator==(const DebugDataState&) const = default;
};

// The facts of the statistics overlay: the program and computer once, the connected device after
// every read, the duration of the last operation; open while the stats-for-nerds setting is on.
class DebugDataCubit final : public SafeCubit<DebugDataState>, public std::enable_shared_from_this<DebugDataCubit> {
public:
  static std::shared_ptr<DebugDataCubit> create(std::shared_ptr<DebugDataService> service, Stream<bool> statsForNerds);
  ~DebugDataCubit() override { subscriptions_.cancelAll(); }
  void close() override;

  static std::string deviceInfoText(const DebugDeviceInfo& info);
  static std::string profileInfoText(const DebugDeviceInfo& info);

private:
  explicit DebugDataCubit(std::shared_ptr<DebugDataService> service)
      : SafeCubit<DebugDataState>(DebugDataState{}), service_(std::move(service)) {}
  void update(const std::function<void(DebugDataState&)>& change);
  std::shared_ptr<DebugDataService> service_;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui
