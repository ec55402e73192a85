#pragma once
#include <memory>
#include <string>

#include "application/platform/platform_services.h"
#include "halvex_logging/logger.h"
#include "hostlink/process_launcher.h"
#include "shared/ioc/service_provider.h"

namespace halvex {

class PermissionsApiImpl : public PermissionsApi {
public:
  QCoro::Task<PermissionStatus> getBluetoothPermissionStatus() override { co_return PermissionStatus::permanentlyDenied; }
  bool locationPermissionNeededForBluetooth() override { return false; }
};

// Hands the address to the desktop's opener (xdg-open) as one argument and answers whether it
// really opened it (the opener's exit code 0). An address without a scheme is refused, so that
// nothing can reach the opener as an option.
class UrlLauncherImpl : public UrlLauncher {
public:
  explicit UrlLauncherImpl(std::string opener = "/usr/bin/xdg-open", logging::LoggerPtr logger = nullptr);
  QCoro::Task<bool> launch(std::string address) override;
  bool hasOpener() const override;

  static bool hasScheme(const std::string& address);

private:
  std::string opener_;
  logging::LoggerPtr logger_;
};

class WakelockServiceImpl : public WakelockService {
public:
  explicit WakelockServiceImpl(logging::LoggerPtr logger = nullptr);
  void requestWakelock(bool enable) override;

private:
  logging::LoggerPtr logger_;
};

class HapticFeedbackServiceImpl : public HapticFeedbackService {
public:
  explicit HapticFeedbackServiceImpl(logging::LoggerPtr logger = nullptr);
  QCoro::Task<void> notifyUserSuccess() override;
  QCoro::Task<void> notifyUserFailure() override;

private:
  logging::LoggerPtr logger_;
};

class VolumeServiceImpl : public VolumeService {};
class DoNothingDeepLinking : public AndroidNdefDeepLinking {};

void addPermissionsApi(ioc::ServiceCollection& services);
void addUrlLauncher(ioc::ServiceCollection& services);
void addWakelockService(ioc::ServiceCollection& services);
void addHapticFeedbackService(ioc::ServiceCollection& services);
void addVolumeService(ioc::ServiceCollection& services);
void addAndroidNdefDeepLinking(ioc::ServiceCollection& services);

}  // namespace halvex
