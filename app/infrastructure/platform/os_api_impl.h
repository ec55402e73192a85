#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "application/platform/os_api.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform_information/platform_information_provider.h"

namespace halvex {

class OsIdentifierServiceImpl : public OsIdentifierService {
public:
  SupportedOs identifyRunningOs() const override { return SupportedOs::windows; }
};

// The NFC reader service's availability, as the positions of its members (0 not supported,
// 1 disabled, 2 and on available).
using NfcReaderAvailability = std::function<Stream<int>()>;

class OsApiImpl : public OsApi {
public:
  OsApiImpl(std::shared_ptr<PlatformInformationProvider> platformInformation,
            NfcReaderAvailability readerAvailability = {}, std::function<std::string()> localeName = {});

  Stream<BleStatus> observeBleStatus() override;
  Stream<NfcAvailability> observeNfcAvailability() override;
  std::string localeName() override;
  SupportedOs identifyRunningOs() const override { return identifier_.identifyRunningOs(); }
  bool hasBleCentral() const override;

  std::optional<NfcAvailability> cachedNfcAvailability() const { return state_->availability; }

private:
  struct State {
    std::optional<NfcAvailability> availability;
    Subscription readerSubscription;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  OsIdentifierServiceImpl identifier_;
  std::function<std::string()> localeName_;
};

// The reader channel ("nfc_plugin") asked for its availability once (0 not supported, 1 disabled,
// 2 available), then the end. On this desktop no reader answers: one 0.
inline constexpr const char* kNfcReaderChannel = "nfc_plugin";
Stream<int> desktopNfcReaderAvailability();

void addOsApi(ioc::ServiceCollection& services);
void addOsIdentifierService(ioc::ServiceCollection& services);

}  // namespace halvex
