/*
 * Forwards each serial operation to the plugin channel and translates its Win32 failures into the
 * application's USB exceptions. The operations share one pattern: a Win32Exception is kept as an
 * exception pointer, then handed to rethrowMapped, which logs it and throws the exception chosen
 * by usbExceptionFor. Exceptions of other types pass through unchanged, except that close logs a
 * StateError and carries on.
 */
#include "device_communication/connectivity/usb/ykn_serial_channel_wrapper.h"

#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/exceptions/state_error.h"
#include "usb_plugin/win32_exception.h"

namespace halvex::usb {

using usb_plugin::Win32Exception;

// The channel takes its port from gateway_, since the parameter has already been moved from, so
// gateway_ must stay declared before channel_.
YknSerialChannelWrapper::YknSerialChannelWrapper(UsbGateway gateway)
    : gateway_(std::move(gateway)),
      logger_(logging::LoggerFactoryInstance::getLogger<YknSerialChannelWrapper>()),
      channel_(std::make_unique<usb_plugin::YknSerialChannel>(gateway_.comPort)) {}

void YknSerialChannelWrapper::rethrowMapped(Operation operation, std::exception_ptr error) const {
  // Indexed by the numeric value of Operation, so the texts must keep the order of that enum:
  // close is 3 and picks "Error while closing the serial port: ".
  static const char* texts[] = {"Error while opening the serial port: ", "Error while changing the baud rate: ",
                                "Error while getting qv bus state: ",    "Error while closing the serial port: ",
                                "Error while sending the packet: ",      "Error while reading the packet: "};
  try {
    // Rethrowing recovers the concrete exception from the pointer, and the native failure is
    // logged before it is replaced, because the new exception does not carry it as its cause.
    std::rethrow_exception(error);
  } catch (const Win32Exception& e) {
    logger_->error(std::string(texts[static_cast<int>(operation)]) + "{Error}. Stack trace: {StackTrace}",
                   {e.toString(), ""}, logging::CatchContext{error, ""});
    std::rethrow_exception(usbExceptionFor(operation, e));
  }
}

std::exception_ptr YknSerialChannelWrapper::usbExceptionFor(Operation operation, const Win32Exception& failure) {
  // Code 5 depends on the operation: during a send or read the port was already in use, so the
  // gateway counts as lost, while for open, change, state query or close it counts as unavailable.
  const bool io = operation == Operation::sendPacket || operation == Operation::readPacket;
  switch (failure.errorCode()) {
    case 2:
    case 22: return std::make_exception_ptr(ConnectionToUsbGatewayLostException());
    case 5:
      if (io) return std::make_exception_ptr(ConnectionToUsbGatewayLostException());
      return std::make_exception_ptr(UsbGatewayUnavailableException());
    default:
      // The number survives only in the message here: code 31 gives "Failed with WIN32_ERROR 31",
      // with no QvErrorCode set.
      return std::make_exception_ptr(
          GeneralUsbDeviceCommunicationException("Failed with WIN32_ERROR " + std::to_string(failure.errorCode())));
  }
}

QCoro::Task<void> YknSerialChannelWrapper::open(BaudRate rate) {
  std::exception_ptr failure;
  try {
    co_await channel_->open(static_cast<int>(rate));
  } catch (const Win32Exception&) {
    failure = std::current_exception();
  }
  if (failure) rethrowMapped(Operation::open, failure);
}

QCoro::Task<void> YknSerialChannelWrapper::change(BaudRate rate, bool masterMode) {
  std::exception_ptr failure;
  try {
    // Without master mode the channel is switched to disabled, the only other mode requested here.
    co_await channel_->change(static_cast<int>(rate), masterMode ? usb_plugin::ChannelOperatingMode::master
                                                                 : usb_plugin::ChannelOperatingMode::disabled);
  } catch (const Win32Exception&) {
    failure = std::current_exception();
  }
  if (failure) rethrowMapped(Operation::change, failure);
}

QCoro::Task<void> YknSerialChannelWrapper::sendPacket(Bytes bytes) {
  std::exception_ptr failure;
  try {
    co_await channel_->sendPacket(std::move(bytes));
  } catch (const Win32Exception&) {
    failure = std::current_exception();
  }
  if (failure) rethrowMapped(Operation::sendPacket, failure);
}

QCoro::Task<Bytes> YknSerialChannelWrapper::readPacket() {
  std::exception_ptr failure;
  usb_plugin::ReadResult result;
  try {
    result = co_await channel_->readPacket();
  } catch (const Win32Exception&) {
    failure = std::current_exception();
  }
  if (failure) rethrowMapped(Operation::readPacket, failure);
  // A read without an answer is no native failure: it comes back as a result without a packet, and
  // its failure field then decides which exception is thrown.
  if (result.packet) co_return std::move(*result.packet);
  if (result.failure == usb_plugin::ReadFailure::collision) throw BusCollisionException();
  // Any failure other than a collision ends here, so a new ReadFailure kind would be reported as a
  // lost device until it gets its own case.
  throw ConnectionToDeviceLostException();
}

QCoro::Task<QvBusState> YknSerialChannelWrapper::getQvBusState() {
  std::exception_ptr failure;
  usb_plugin::QvBusState state;
  try {
    state = co_await channel_->getQvBusState(std::chrono::milliseconds(850));
  } catch (const Win32Exception&) {
    failure = std::current_exception();
  }
  if (failure) rethrowMapped(Operation::getQvBusState, failure);
  // Copies the plugin's state field by field into the application's own type, in the order
  // busLevelOk, comBreak, busActivity.
  co_return QvBusState{state.busLevelOk, state.comBreak, state.busActivity};
}

QCoro::Task<void> YknSerialChannelWrapper::close() {
  std::exception_ptr failure;
  try {
    co_await channel_->close();
  } catch (const Win32Exception&) {
    failure = std::current_exception();
  } catch (const StateError& e) {
    // Not rethrown, so for the caller the close ends normally, whereas a Win32 failure of the
    // close is still thrown below.
    logger_->error("Error while closing the serial port: {Error}", {e.what()});
  }
  if (failure) rethrowMapped(Operation::close, failure);
}

BaudRate YknSerialChannelWrapper::baudRate() const { return static_cast<BaudRate>(channel_->baudRate()); }

}  // namespace halvex::usb
