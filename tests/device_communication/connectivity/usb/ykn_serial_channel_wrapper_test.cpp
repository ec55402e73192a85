/*
 * Exercises the serial channel to a YKN gateway from opening to closing, against a simulated bus
 * behind a pseudo terminal path. A request is sent as a packet, the reply is read back and
 * HalvexYknCommand unpacks it, so faults can surface either in the channel or in the unpacking.
 * The tests pin down which exception each fault becomes. The last one feeds Win32 error codes
 * straight into the mapping function, without a port.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/halvex_ykn_command.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "device_communication/connectivity/usb/ykn_serial_channel_wrapper.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "support/event_loop.h"

namespace halvex::usb {
namespace {

using test::runTask;

const Bytes kReadBlock{0x21, 0x71, 0x01, 0x80, 0xD1};

// Sends first and then waits for the reply. The command is taken by value, so the coroutine owns
// its bytes, but the channel is a reference and must live until the task ends.
QCoro::Task<Bytes> request(YknSerialChannelWrapper& channel, Bytes command) {
  co_await channel.sendPacket(std::move(command));
  co_return co_await channel.readPacket();
}

class ChannelWrapperTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Parameter 1 is answered with two data bytes; other values get error 18, which the test below
    // sees as busBusy.
    bus.addDevice(0x01).onCommand(0x71, [](qvbus::Device&, const qvbus::Bytes& p) {
      return p.at(0) == 1 ? qvbus::Answer::ok({0x12, 0x34}) : qvbus::Answer::error(18);
    });
  }
  void TearDown() override { runTask(channel.close()); }
  // Declared before the channel, whose initializer asks the simulator for its path.
  qvbus::Simulator bus;
  YknSerialChannelWrapper channel{UsbGateway{bus.slavePath(), "Halvex YKN", "", UsbGatewayType::ykn, "N/A"}};
};

TEST_F(ChannelWrapperTest, AnswersErrorAnswersBadCheckBytesAndSilence) {
  runTask(channel.open(BaudRate::cbr_38400));
  EXPECT_EQ(channel.baudRate(), BaudRate::cbr_38400);
  EXPECT_EQ(HalvexYknCommand::extractQvAnswer(runTask(request(channel, kReadBlock))), (Bytes{0x12, 0x34}));

  const Bytes readBlock2 = HalvexYknCommand::getCommandBytes(AddressMode::pp, 0x71, std::vector<uint8_t>{0x02});
  try {
    HalvexYknCommand::extractQvAnswer(runTask(request(channel, readBlock2)));
    ADD_FAILURE();
  } catch (const GeneralUsbDeviceCommunicationException& e) {
    EXPECT_EQ(e.errorCode(), QvErrorCode::busBusy);
  }

  bus.injectFault(0x01, qvbus::Fault::corruptCheckByte());
  EXPECT_THROW(HalvexYknCommand::extractQvAnswer(runTask(request(channel, kReadBlock))), InvalidCrcException);

  // Two devices answering at once also shows up as a failed check, the same exception as a
  // corrupted check byte.
  bus.injectFault(0x01, qvbus::Fault::secondDeviceAnswers({0x56, 0x78}));
  EXPECT_THROW(HalvexYknCommand::extractQvAnswer(runTask(request(channel, kReadBlock))), InvalidCrcException);

  bus.injectFault(0x01, qvbus::Fault::silent());
  // With no reply there is nothing to unpack: the exception already comes out of the request
  // itself.
  EXPECT_THROW(runTask(request(channel, kReadBlock)), ConnectionToDeviceLostException);
}

TEST_F(ChannelWrapperTest, NativeFailuresBecomeUsbExceptions) {
  YknSerialChannelWrapper missing(UsbGateway{"/nonexistent/tty-for-test", "", "", UsbGatewayType::ykn, "N/A"});
  EXPECT_THROW(runTask(missing.open(BaudRate::cbr_38400)), ConnectionToUsbGatewayLostException);
  runTask(missing.close());  // never opened: nothing happens

  runTask(channel.open(BaudRate::cbr_38400));
  // Uses the same port while the first wrapper holds it open, which must be reported as
  // unavailable and not as lost.
  YknSerialChannelWrapper second(channel.gateway());
  try {
    runTask(second.open(BaudRate::cbr_38400));
    ADD_FAILURE();
  } catch (const UsbGatewayUnavailableException& e) {
    EXPECT_EQ(e.logSearchErrorId(), LogSearchErrorId::usbError);
  }

  bus.unplug();
  EXPECT_THROW(runTask(request(channel, kReadBlock)), ConnectionToUsbGatewayLostException);
  // A send without a read shows that the loss is noticed on sending already.
  EXPECT_THROW(runTask(channel.sendPacket(kReadBlock)), ConnectionToUsbGatewayLostException);
}

TEST(ChannelWrapperMapping, Win32CodesPerOperation) {
  using Op = YknSerialChannelWrapper::Operation;
  enum Kind { lost, unavailable, general };
  // Rethrows the exception to sort it by type. A type outside these three leaves the lambda and
  // fails the test.
  auto kindOf = [](std::exception_ptr e) -> std::pair<Kind, std::string> {
    try {
      std::rethrow_exception(e);
    } catch (const ConnectionToUsbGatewayLostException&) {
      return {lost, ""};
    } catch (const UsbGatewayUnavailableException&) {
      return {unavailable, ""};
    } catch (const GeneralUsbDeviceCommunicationException& g) {
      EXPECT_FALSE(g.errorCode().has_value());
      return {general, g.message().value_or("")};
    }
  };
  // Code 5 is what separates the two groups: during setup it means the gateway is unavailable,
  // during sending or reading that it is lost. Code 22 counts as lost in both.
  const Op setup[] = {Op::open, Op::change, Op::getQvBusState, Op::close};
  const Op io[] = {Op::sendPacket, Op::readPacket};
  for (Op op : setup) {
    EXPECT_EQ(kindOf(YknSerialChannelWrapper::usbExceptionFor(op, usb_plugin::Win32Exception("x", 2))).first, lost);
    EXPECT_EQ(kindOf(YknSerialChannelWrapper::usbExceptionFor(op, usb_plugin::Win32Exception("x", 5))).first, unavailable);
    EXPECT_EQ(kindOf(YknSerialChannelWrapper::usbExceptionFor(op, usb_plugin::Win32Exception("x", 22))).first, lost);
  }
  for (Op op : io) {
    EXPECT_EQ(kindOf(YknSerialChannelWrapper::usbExceptionFor(op, usb_plugin::Win32Exception("x", 5))).first, lost);
    EXPECT_EQ(kindOf(YknSerialChannelWrapper::usbExceptionFor(op, usb_plugin::Win32Exception("x", 22))).first, lost);
  }
  const auto other = kindOf(YknSerialChannelWrapper::usbExceptionFor(Op::sendPacket, usb_plugin::Win32Exception("Win32 API FAILED", 31)));
  EXPECT_EQ(other.first, general);
  // The message is built from the code 31; the text of the Win32 exception is not passed on.
  EXPECT_EQ(other.second, "Failed with WIN32_ERROR 31");
  EXPECT_EQ(usb_plugin::Win32Exception("CreateFile FAILED!", 2).toString(), "CreateFile FAILED! - ErrorCode=2");
}

}  // namespace
}  // namespace halvex::usb
