/*
 * Maps a caught exception to a BusFailure by rethrowing it and letting the catch clauses pick the
 * kind; the pointer must not be null.
 */
#include "device_communication/connectivity/usb/bus_exceptions.h"

namespace halvex::usb {

BusFailure classifyBusFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ConnectionToUsbGatewayLostException&) {
    return BusFailure::gatewayLost;
  } catch (const UsbGatewayUnavailableException&) {
    return BusFailure::gatewayUnavailable;
  } catch (const GeneralUsbDeviceCommunicationException&) {
    return BusFailure::generalUsb;
  } catch (const InvalidCrcException&) {
    return BusFailure::invalidCrc;
  } catch (const ConnectionToDeviceLostException&) {
    return BusFailure::deviceLost;
  } catch (const BusCollisionException&) {
    // The general DeviceCommunicationException has to stay below the specific types: the first
    // matching clause wins.
    return BusFailure::collision;
  } catch (const DeviceCommunicationException&) {
    return BusFailure::otherDevice;
  } catch (...) {
    return BusFailure::foreign;
  }
}

}  // namespace halvex::usb
