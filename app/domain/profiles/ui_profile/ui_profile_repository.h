#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/ui_profile/ui_profile.h"

namespace halvex {

namespace ioc {
class ServiceCollection;
}

// The UI profile of a connected device. No UI profiles are delivered yet: every device gets the
// default profile of its name (no bus login needed for writes).
class UiProfileRepository {
public:
  virtual ~UiProfileRepository() = default;
  virtual QCoro::Task<UiProfile> load(DeviceProfilePtr deviceProfile, std::string name) = 0;
};

class DefaultUiProfileRepository final : public UiProfileRepository {
public:
  QCoro::Task<UiProfile> load(DeviceProfilePtr deviceProfile, std::string name) override;
};

void addUiProfileRepository(ioc::ServiceCollection& services);

}  // namespace halvex
