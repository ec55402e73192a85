#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "qvbus_simulator/qvbus_simulator.h"
#include "shared/async/tasks.h"
#include "shared/exceptions/state_error.h"
#include "support/event_loop.h"
#include "usb_plugin/win32_exception.h"
#include "usb_plugin/ykn_serial_channel.h"

namespace halvex::usb_plugin {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Read block 1 from the point-to-point device, and the device's answer 12 34.
const Bytes kReadBlock{0x21, 0x71, 0x01, 0x80, 0xD1};
const Bytes kBlockAnswer{0x2D, 0x12, 0x34, 0x80, 0x8B};
constexpr uint8_t kPp = 0x01;

class SerialChannelTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto& device = bus.addDevice(kPp);
    device.pools[1] = {0x12, 0x34};
    device.pools[2] = {0xFF, 0x00};  // a data byte 0xFF must pass the line unharmed
    device.onCommand(0x71, [](qvbus::Device& d, const qvbus::Bytes& p) { return qvbus::Answer::ok(d.pools.at(p.at(0))); });
  }
  void TearDown() override { runTask(channel.close()); }

  static QCoro::Task<ReadResult> roundTrip(YknSerialChannel& channel, Bytes command) {
    co_await channel.sendPacket(std::move(command));
    co_return co_await channel.readPacket();
  }

  qvbus::Simulator bus;
  YknSerialChannel channel{bus.slavePath()};
};

TEST_F(SerialChannelTest, TelegramAtEachSpeedSkipsTheEchoAndDeliversTheAnswer) {
  struct Case {
    int baud;
    int stopBits;
  } cases[] = {{1200, 1}, {9600, 2}, {38400, 2}};
  for (const auto& [baud, stopBits] : cases) {
    SCOPED_TRACE(baud);
    runTask(channel.close());
    runTask(channel.open(baud));
    EXPECT_EQ(channel.baudRate(), baud);
    const qvbus::LineSettings line = bus.lineSettings();
    EXPECT_EQ(line.baud, baud);
    EXPECT_EQ(line.stopBits, stopBits);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.parity, 'N');
    const ReadResult result = runTask(roundTrip(channel, kReadBlock));
    ASSERT_TRUE(result.packet.has_value());
    EXPECT_EQ(*result.packet, kBlockAnswer);
  }
  EXPECT_EQ(bus.received().back().telegram, kReadBlock);
}

TEST_F(SerialChannelTest, AnswerCarryingFFAndAnswerWithoutEcho) {
  runTask(channel.open(38400));
  const Bytes readBlock2{0x21, 0x71, 0x02, 0x80, 0xD2};
  const Bytes answer2 = qvbus::Simulator::answerTelegram(qvbus::Answer::ok({0xFF, 0x00}));
  EXPECT_EQ(runTask(roundTrip(channel, readBlock2)).packet, answer2);
  // A line that returns no echo: its answers are taken without one.
  runTask(channel.close());
  bus.setEcho(false);
  runTask(channel.open(38400));
  EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).packet, kBlockAnswer);
  EXPECT_EQ(runTask(roundTrip(channel, readBlock2)).packet, answer2);
}

TEST_F(SerialChannelTest, SilenceGivesATimeoutNoEarlierThanTheReadTimeout) {
  struct Case {
    int baud;
    std::chrono::milliseconds readTimeout;
  } cases[] = {{38400, 160ms}, {1200, 600ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    runTask(channel.close());
    runTask(channel.open(c.baud));
    bus.injectFault(kPp, qvbus::Fault::silent());
    const auto start = std::chrono::steady_clock::now();
    const ReadResult result = runTask(roundTrip(channel, kReadBlock));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.failure, ReadFailure::timeout);
    EXPECT_FALSE(result.packet.has_value());
    EXPECT_GE(elapsed, c.readTimeout);
    // The device answers the next command again.
    EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).packet, kBlockAnswer);
  }
}

TEST_F(SerialChannelTest, AnswerAfterTheTimeoutIsNotTakenForTheNextCommandsAnswer) {
  runTask(channel.open(38400));
  bus.injectFault(kPp, qvbus::Fault::late(450ms));
  EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).failure, ReadFailure::timeout);
  // The late answer arrives while the worker is idle and is discarded there.
  ASSERT_TRUE(test::processEventsUntil(
      [&] {
        const auto received = bus.received();
        return !received.empty() && received.back().answered.has_value();
      },
      5s));
  test::processEventsUntil([] { return false; }, 100ms);
  bus.withDevice(kPp, [](qvbus::Device& d) { d.pools[1] = {0x56}; });
  const ReadResult next = runTask(roundTrip(channel, kReadBlock));
  EXPECT_EQ(next.packet, qvbus::Simulator::answerTelegram(qvbus::Answer::ok({0x56})));
}

// The next command leaves right after the time-out, and the late answer comes before its echo: the
// command gets its own answer, and so do the ones after it. (At 1200 baud an answer may take 600 ms:
// the late one comes 300 ms after the first command's time-out, 300 ms before the second one's.)
TEST_F(SerialChannelTest, AnswerLateIntoTheNextCommandIsNotTakenForItsAnswer) {
  runTask(channel.open(1200));
  bus.injectFault(kPp, qvbus::Fault::late(900ms));
  EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).failure, ReadFailure::timeout);
  bus.withDevice(kPp, [](qvbus::Device& d) { d.pools[1] = {0x56}; });
  const Bytes newAnswer = qvbus::Simulator::answerTelegram(qvbus::Answer::ok({0x56}));
  for (int call = 0; call < 5; ++call) EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).packet, newAnswer) << "call " << call;
}

// A peer that floods the line: the input queue stays bounded, and the request ends with its
// time-out instead of waiting for the flood to end; afterwards the line works again.
TEST_F(SerialChannelTest, AFloodedLineEndsTheRequestAtItsTimeoutAndWorksAfterwards) {
  runTask(channel.open(38400));
  bus.injectFault(kPp, qvbus::Fault::silent());
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    const Bytes chunk(4096, 0x55);
    // Ends by itself, so that a worker that never gets out of the flood cannot hold the test.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (flooding && std::chrono::steady_clock::now() < until) bus.sendRaw(chunk);
  });
  const auto start = std::chrono::steady_clock::now();
  const ReadResult result = runTask(roundTrip(channel, kReadBlock));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  flooding = false;
  flood.join();
  EXPECT_FALSE(result.packet.has_value());
  EXPECT_LT(elapsed, 5s) << "the read time-out is 160 ms";
  test::processEventsUntil([] { return false; }, 100ms);
  for (int call = 0; call < 3; ++call) EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).packet, kBlockAnswer) << "call " << call;
}

TEST_F(SerialChannelTest, QuietTimeHoldsBeforeTheNextCommand) {
  struct Case {
    int baud;
    std::chrono::milliseconds commandDelay;
  } cases[] = {{1200, 9ms}, {38400, 2ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    runTask(channel.close());
    runTask(channel.open(c.baud));
    const size_t before = bus.received().size();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).packet, kBlockAnswer);
    const auto received = bus.received();
    ASSERT_EQ(received.size(), before + 3);
    for (size_t i = before + 1; i < received.size(); ++i) {
      ASSERT_TRUE(received[i - 1].answered.has_value());
      EXPECT_GE(received[i].firstByte - *received[i - 1].answered, c.commandDelay) << "command " << i;
    }
  }
}

TEST_F(SerialChannelTest, SecondSendWhileTheFirstIsAnsweredIsWrittenAfterTheDelay) {
  runTask(channel.open(1200));
  // Both telegrams are handed over before any answer is read: the worker holds the second one.
  auto both = [](YknSerialChannel& ch) -> QCoro::Task<std::vector<ReadResult>> {
    co_await ch.sendPacket(kReadBlock);
    co_await ch.sendPacket(kReadBlock);
    std::vector<ReadResult> results;
    results.push_back(co_await ch.readPacket());
    results.push_back(co_await ch.readPacket());
    co_return results;
  };
  const auto results = runTask(both(channel));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].packet, kBlockAnswer);
  EXPECT_EQ(results[1].packet, kBlockAnswer);
  const auto received = bus.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_GE(received[1].firstByte - *received[0].answered, 9ms);
}

TEST_F(SerialChannelTest, ReaderWaitingWhenTheChannelClosesFailsInsteadOfHanging) {
  runTask(channel.open(38400));
  bool failed = false, done = false;
  auto reader = [](YknSerialChannel& ch, bool& failedFlag, bool& doneFlag) -> QCoro::Task<void> {
    try {
      co_await ch.readPacket();  // nothing was sent: no answer will ever come
    } catch (const Win32Exception& e) {
      failedFlag = e.errorCode() == 995;
    }
    doneFlag = true;
  };
  auto running = reader(channel, failed, done);
  test::drainEvents();
  EXPECT_FALSE(done);
  runTask(channel.close());
  EXPECT_TRUE(test::processEventsUntil([&] { return done; }, 2s));
  EXPECT_TRUE(failed);
}

TEST_F(SerialChannelTest, RefusesBadArgumentsAndCallsOnAClosedChannel) {
  EXPECT_THROW(runTask(channel.sendPacket(kReadBlock)), StateError);
  EXPECT_THROW(runTask(channel.readPacket()), StateError);
  try {
    runTask(channel.open(19200));
    ADD_FAILURE();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Invalid baudRate, supported are 1200, 9600, 38400");
  }
  EXPECT_FALSE(channel.isOpen());

  runTask(channel.open(9600));
  runTask(channel.open(38400));  // already open: nothing changes
  EXPECT_EQ(channel.baudRate(), 9600);
  for (size_t length : {3u, 11u}) {
    try {
      runTask(channel.sendPacket(Bytes(length, 0x10)));
      ADD_FAILURE() << length;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "commandPacket length must be between 4 and 10");
    }
  }
  // 4 and 10 bytes go out (nobody answers these codes).
  runTask(channel.sendPacket({0x15, 0x26, 0xC0, 0xF3}));
  EXPECT_EQ(runTask(channel.readPacket()).failure, ReadFailure::timeout);
  runTask(channel.sendPacket({0xF0, 0x01, 1, 2, 3, 4, 5, 6, 0x00, 0x00}));
  EXPECT_TRUE(bus.waitForCommands(2, 2s));
}

TEST_F(SerialChannelTest, OpenFailuresCarryTheWin32CodeAndLeaveTheChannelClosed) {
  YknSerialChannel missing("/nonexistent/tty-for-test");
  try {
    runTask(missing.open(38400));
    ADD_FAILURE();
  } catch (const Win32Exception& e) {
    EXPECT_EQ(e.errorCode(), 2);
    EXPECT_EQ(e.message(), "CreateFile FAILED!");
  }
  EXPECT_FALSE(missing.isOpen());

  runTask(channel.open(38400));
  YknSerialChannel second(bus.slavePath());
  try {
    runTask(second.open(38400));
    ADD_FAILURE();
  } catch (const Win32Exception& e) {
    EXPECT_EQ(e.errorCode(), 5);  // the port is in use
  }
  EXPECT_FALSE(second.isOpen());
}

TEST_F(SerialChannelTest, UnpluggedGatewayFailsEveryFurtherOperationUntilReopened) {
  runTask(channel.open(38400));
  EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).packet, kBlockAnswer);
  bus.unplug();
  int code = 0;
  try {
    runTask(roundTrip(channel, kReadBlock));
  } catch (const Win32Exception& e) {
    code = e.errorCode();
  }
  EXPECT_EQ(code, 22);
  // The worker's own failure message may still be on its way to the next send; after that every
  // send and read is refused with the worker's error until the channel is opened again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      runTask(channel.sendPacket(kReadBlock));
      ADD_FAILURE();
    } catch (const Win32Exception& e) {
      EXPECT_EQ(e.errorCode(), 22);
    }
  }
  try {
    runTask(channel.readPacket());
    ADD_FAILURE();
  } catch (const Win32Exception& e) {
    EXPECT_EQ(e.message(), "Win32 API FAILED");
    EXPECT_EQ(e.errorCode(), 22);
  }
  runTask(channel.close());
  EXPECT_FALSE(channel.isOpen());
}

TEST_F(SerialChannelTest, BusAnalysisWithoutBreaksReportsComBreakAndRefusesTrafficMeanwhile) {
  runTask(channel.open(38400));
  // A pseudo-terminal never returns the probe's breaks: the line counts as broken, and no
  // listening time is spent (a minute would be).
  bool done = false;
  QvBusState state;
  auto analyse = [](YknSerialChannel& ch, QvBusState& out, bool& finished) -> QCoro::Task<void> {
    out = co_await ch.getQvBusState(std::chrono::minutes(1));
    finished = true;
  };
  auto running = analyse(channel, state, done);
  test::drainEvents();
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (attempt == 0) runTask(channel.readPacket());
      else runTask(channel.sendPacket(kReadBlock));
      ADD_FAILURE();
    } catch (const Win32Exception& e) {
      EXPECT_EQ(e.errorCode(), 170);
      EXPECT_EQ(e.message(), "Channel busy analyzing bus state");
    }
  }
  ASSERT_TRUE(test::processEventsUntil([&] { return done; }, 20s));
  EXPECT_TRUE(state.comBreak);
  EXPECT_FALSE(state.busLevelOk);
  EXPECT_FALSE(state.busActivity);
  EXPECT_FALSE(state.framingErrors);
  // Normal traffic again afterwards.
  EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).packet, kBlockAnswer);
}

TEST_F(SerialChannelTest, FirstCommandAfterASpeedChangeKeepsTheQuietTimeOfTheLastAnswer) {
  struct Case {
    int from, to;
    std::chrono::milliseconds quiet;  // of the speed the last answer came at
  } cases[] = {{1200, 38400, 9ms}, {38400, 9600, 2ms}, {9600, 1200, 3ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    runTask(channel.close());
    runTask(channel.open(c.from));
    EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).packet, kBlockAnswer);
    runTask(channel.change(c.to, ChannelOperatingMode::master));
    EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).packet, kBlockAnswer);
    const auto received = bus.received();
    ASSERT_GE(received.size(), 2u);
    const auto& before = received[received.size() - 2];
    ASSERT_TRUE(before.answered.has_value());
    EXPECT_GE(received.back().firstByte - *before.answered, c.quiet);
  }
}

TEST_F(SerialChannelTest, ChangeRestartsTheWorkerAtTheNewSpeed) {
  runTask(channel.open(38400));
  runTask(channel.change(1200, ChannelOperatingMode::disabled));
  EXPECT_EQ(channel.baudRate(), 1200);
  EXPECT_EQ(channel.mode(), ChannelOperatingMode::disabled);
  EXPECT_EQ(runTask(roundTrip(channel, kReadBlock)).packet, kBlockAnswer);
}

TEST(SerialChannelParameters, PresetsAndTextForm) {
  EXPECT_EQ(YknSerialChannelParameters::forBaudRate(1200), (YknSerialChannelParameters{0, 600, 9, 9}));
  EXPECT_EQ(YknSerialChannelParameters::forBaudRate(9600), (YknSerialChannelParameters{2, 170, 3, 3}));
  EXPECT_EQ(YknSerialChannelParameters::forBaudRate(38400).toString(),
            "{stopBit=2, readTimeout=160, frameTime=2, commandDelay=2}");
  EXPECT_THROW(YknSerialChannelParameters::forBaudRate(115200), std::out_of_range);
}

}  // namespace
}  // namespace halvex::usb_plugin
