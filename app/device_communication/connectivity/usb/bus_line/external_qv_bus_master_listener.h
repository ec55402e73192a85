#pragma once
#include <memory>

#include "shared/async/stream.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::usb {

// Whether another bus master drives the line, as the device discovery reports it; the main
// screen listens.
class ExternalQvBusMasterListener {
public:
  virtual ~ExternalQvBusMasterListener() = default;
  virtual void onExternalQvBusMasterActiveChanged(bool active) = 0;
  // Listeners get the values added after they listen.
  virtual Stream<bool> externalQvBusMasterActive() = 0;
};

class ExternalQvBusMasterListenerImpl final : public ExternalQvBusMasterListener {
public:
  void onExternalQvBusMasterActiveChanged(bool active) override { subject_.add(active); }
  Stream<bool> externalQvBusMasterActive() override { return subject_.stream(); }

private:
  BroadcastSubject<bool> subject_;
};

namespace ExternalQvBusMasterListenerExtension {
void addExternalQvBusMasterListener(ioc::ServiceCollection& services);
}

}  // namespace halvex::usb
