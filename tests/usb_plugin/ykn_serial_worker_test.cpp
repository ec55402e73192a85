#include <gtest/gtest.h>

#include <thread>

#include "platform/win32/handles.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "support/event_loop.h"
#include "usb_plugin/plugin_native_api.h"
#include "usb_plugin/ykn_serial_communication_handler.h"

namespace halvex::usb_plugin {

using State = YknSerialCommunicationHandler::MasterControlState;
using namespace std::chrono_literals;

// Runs the worker's handlers one at a time on the test's thread, in an order the native wait
// could produce, against a real port on the simulator's line.
class YknSerialCommunicationHandlerProbe {
public:
  explicit YknSerialCommunicationHandlerProbe(const std::string& portName) {
    io_ = Win32IoApis::create();
    sync_ = Win32SynchronizationApis::create();
    port_ = io_->createFile(portName, platform::GENERIC_READ | platform::GENERIC_WRITE, 0, platform::OPEN_EXISTING,
                            platform::FILE_FLAG_OVERLAPPED);
    platform::COMMTIMEOUTS timeouts{0xFFFFFFFF, 0, 0, 0, 0};
    io_->setCommTimeouts(port_, &timeouts);
    writerReady_ = sync_->createAutoResetEvent();
    readerData_.listen([this](Message m) {
      if (auto* r = std::any_cast<ReadResult>(&m)) results.push_back(*r);
    });
    writerDone_.listen([this](Message) { ++writesDone; });
    handler_ = new YknSerialCommunicationHandler(SerialCommunicationStartArgs{
        port_, kParameters, nullptr, writerReady_, nullptr, {}, writerDone_.sendPort(), readerData_.sendPort(), {}, {}, {},
        {}});
    handler_->createResources();
    handler_->commEventMask_ = platform::EV_RXCHAR;
  }
  ~YknSerialCommunicationHandlerProbe() {
    delete handler_;
    platform::CloseHandle(writerReady_);
    platform::CloseHandle(port_);
  }

  void write(const Bytes& telegram) {
    handler_->writerQueue_.push_back(telegram);
    handler_->onWrite();
  }
  void dataReceived() { handler_->onDataReceived(); }
  // A framing error or break as the comm event reports it.
  void lineError() {
    handler_->commEventMask_ = platform::EV_ERR;
    handler_->onDataReceived();
    handler_->commEventMask_ = platform::EV_RXCHAR;
  }
  void readTimeout() { handler_->onReadTimeout(); }
  // The command-delay timer's expiry as the native wait reports it, when the timer has not fired.
  void staleCommandDelay() { handler_->onCommandDelay(); }
  // Serves the command-delay timer, as the native wait does, until the quiet time is over.
  void quietTimeEnds() {
    while (state() == State::commandDelay) {
      ASSERT_EQ(platform::WaitForSingleObject(handler_->commandDelayTimer_, 5000), platform::WAIT_OBJECT_0);
      handler_->onCommandDelay();
    }
  }
  // Waits until the port holds at least n received bytes (what the comm event would report).
  void waitForBytes(uint32_t n) {
    auto clearCommError = pluginNativeApi().function<int32_t (*)(platform::HANDLE, uint32_t*, platform::COMSTAT*)>(
        "Win32ClearCommError");
    for (int i = 0; i < 500; ++i) {
      uint32_t errors = 0;
      platform::COMSTAT stat{};
      clearCommError(port_, &errors, &stat);
      if (stat.cbInQue >= n) return;
      std::this_thread::sleep_for(2ms);
    }
    ADD_FAILURE() << "the line did not deliver " << n << " bytes";
  }
  bool writerReadySignalled() { return platform::WaitForSingleObject(writerReady_, 0) == platform::WAIT_OBJECT_0; }
  State state() const { return handler_->masterState_; }
  int heldWrites() const { return handler_->packetWriteCount_; }

  // The worker's timing at 38400 baud, with a quiet time long enough that no step of a test
  // outlasts it by accident.
  static constexpr YknSerialChannelParameters kParameters{platform::TWOSTOPBITS, 160, 2, 100};

  std::vector<ReadResult> results;
  int writesDone = 0;

private:
  std::shared_ptr<Win32IoApis> io_;
  std::shared_ptr<Win32SynchronizationApis> sync_;
  platform::HANDLE port_ = nullptr, writerReady_ = nullptr;
  ReceivePort readerData_, writerDone_;
  YknSerialCommunicationHandler* handler_ = nullptr;  // its destructor is only ours to call
};

namespace {

const Bytes kReadBlock{0x21, 0x71, 0x01, 0x80, 0xD1};
const Bytes kBlockAnswer{0x2D, 0x12, 0x34, 0x80, 0x8B};

class SerialWorkerTest : public ::testing::Test {
protected:
  void SetUp() override {
    bus.addDevice(0x01).onCommand(0x71, [](qvbus::Device&, const qvbus::Bytes&) {
      return qvbus::Answer::ok({0x12, 0x34});
    });
  }
  // Lets the line deliver the echo and the answer of the last command into the port's buffer.
  void settle() { worker.waitForBytes(static_cast<uint32_t>(kReadBlock.size() + kBlockAnswer.size())); }
  // The worker handles the bytes in the port; the answers it has delivered so far.
  const std::vector<ReadResult>& handled() {
    worker.dataReceived();
    test::drainEvents();
    return worker.results;
  }
  // Puts the telegrams on the line one after the other and waits until the port holds them.
  void lineCarries(std::initializer_list<Bytes> telegrams) {
    Bytes all;
    for (const auto& t : telegrams) all.insert(all.end(), t.begin(), t.end());
    bus.sendRaw(all);
    worker.waitForBytes(static_cast<uint32_t>(all.size()));
  }

  qvbus::Simulator bus;
  YknSerialCommunicationHandlerProbe worker{bus.slavePath()};
};

TEST_F(SerialWorkerTest, AnswerFoundAtTheReadTimeoutKeepsItsQuietTimeAndAStaleDelayDoesNotResetTheNextCommand) {
  worker.write(kReadBlock);
  EXPECT_EQ(worker.state(), State::commandEcho);
  settle();
  // The read time-out wins the wait although echo and answer are already buffered.
  worker.readTimeout();
  test::drainEvents();
  ASSERT_EQ(worker.results.size(), 1u);
  EXPECT_EQ(worker.results[0].packet, kBlockAnswer);
  EXPECT_EQ(worker.state(), State::commandDelay) << "the quiet time after the answer holds";

  worker.write(kReadBlock);  // the next command waits for the delay
  EXPECT_EQ(worker.heldWrites(), 1);
  EXPECT_EQ(worker.state(), State::commandDelay);
  worker.quietTimeEnds();
  EXPECT_EQ(worker.state(), State::commandEcho) << "the held command leaves as the quiet time ends";
  EXPECT_EQ(worker.heldWrites(), 0);
  EXPECT_FALSE(worker.writerReadySignalled()) << "and is not taken a second time";
  ASSERT_TRUE(bus.waitForCommands(2, 5s));
  EXPECT_GE(bus.received().back().firstByte, worker.results[0].quietUntil) << "not before the end";

  worker.staleCommandDelay();  // a late expiry while the command is on the wire
  EXPECT_EQ(worker.state(), State::commandEcho);
  settle();
  worker.dataReceived();
  test::drainEvents();
  ASSERT_EQ(worker.results.size(), 2u);
  EXPECT_EQ(worker.results[1].packet, kBlockAnswer);
}

// The bus rests from the answer's last byte on, however late the worker gets to the answer.
TEST_F(SerialWorkerTest, QuietTimeRunsFromTheAnswersArrivalNotFromItsHandling) {
  worker.write(kReadBlock);
  settle();
  const auto seen = std::chrono::steady_clock::now();  // echo and answer are in the port by now
  std::this_thread::sleep_for(5ms);                    // and the worker handles them later
  worker.dataReceived();
  test::drainEvents();
  ASSERT_EQ(worker.results.size(), 1u);
  const auto quietUntil = worker.results[0].quietUntil;
  const auto quiet = std::chrono::milliseconds(YknSerialCommunicationHandlerProbe::kParameters.commandDelay);
  EXPECT_LE(quietUntil, seen + quiet);
  ASSERT_TRUE(bus.received().back().answered.has_value());
  EXPECT_GE(quietUntil, *bus.received().back().answered + quiet);
}

TEST_F(SerialWorkerTest, TelegramHandedOverInTheLastStretchOfTheQuietTimeLeavesRightAtItsEnd) {
  worker.write(kReadBlock);
  settle();
  worker.dataReceived();
  test::drainEvents();
  ASSERT_EQ(worker.results.size(), 1u);
  const auto quietUntil = worker.results[0].quietUntil;
  while (std::chrono::steady_clock::now() < quietUntil - 100us) std::this_thread::sleep_for(50us);
  worker.write(kReadBlock);
  EXPECT_EQ(worker.state(), State::commandEcho) << "written without waiting for the timer";
  EXPECT_EQ(worker.heldWrites(), 0);
  ASSERT_TRUE(bus.waitForCommands(2, 5s));
  EXPECT_GE(bus.received().back().firstByte, quietUntil);
  worker.staleCommandDelay();  // the timer that was armed meanwhile changes nothing
  EXPECT_EQ(worker.state(), State::commandEcho);
}

// A command handed over early in the quiet time is readied then, yet starts afresh when it leaves:
// noise on the resting line does not spoil its answer.
TEST_F(SerialWorkerTest, CommandReadiedInTheQuietTimeLeavesAtItsEndAndGetsItsAnswer) {
  worker.write(kReadBlock);
  settle();
  worker.dataReceived();
  test::drainEvents();
  ASSERT_EQ(worker.results.size(), 1u);
  worker.write(kReadBlock);
  EXPECT_EQ(worker.state(), State::commandDelay);
  worker.lineError();
  worker.quietTimeEnds();
  EXPECT_EQ(worker.state(), State::commandEcho);
  ASSERT_TRUE(bus.waitForCommands(2, 5s));
  EXPECT_EQ(bus.received().back().telegram, kReadBlock);
  EXPECT_GE(bus.received().back().firstByte, worker.results[0].quietUntil);
  settle();
  worker.dataReceived();
  test::drainEvents();
  ASSERT_EQ(worker.results.size(), 2u);
  EXPECT_EQ(worker.results[1].packet, kBlockAnswer) << "an answer, not a collision";
}

TEST_F(SerialWorkerTest, HalfReceivedAnswerAtTheReadTimeoutIsGivenItsMissingBytesTime) {
  struct Case {
    const char* name;
    bool restArrives;
  } cases[] = {{"rest arrives", true}, {"rest never comes", false}};
  bus.setEcho(false);
  bus.removeDevice(0x01);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    worker.results.clear();
    worker.write(kReadBlock);
    bus.sendRaw(Bytes(kBlockAnswer.begin(), kBlockAnswer.begin() + 3));
    worker.waitForBytes(3);
    worker.dataReceived();
    worker.readTimeout();
    EXPECT_EQ(worker.state(), State::slaveAnswerExtended);
    if (c.restArrives) {
      bus.sendRaw(Bytes(kBlockAnswer.begin() + 3, kBlockAnswer.end()));
      worker.waitForBytes(2);
      worker.dataReceived();
      test::drainEvents();
      ASSERT_EQ(worker.results.size(), 1u);
      EXPECT_EQ(worker.results[0].packet, kBlockAnswer);
      worker.quietTimeEnds();
    } else {
      worker.readTimeout();
      test::drainEvents();
      ASSERT_EQ(worker.results.size(), 1u);
      EXPECT_EQ(worker.results[0].failure, ReadFailure::timeout);
    }
    EXPECT_EQ(worker.state(), State::commandIdle);
  }
}

TEST_F(SerialWorkerTest, AnotherMastersTelegramIsDroppedAndOnlyTheEchoLeadsToAnAnswer) {
  bus.setEcho(false);
  bus.removeDevice(0x01);
  worker.write(kReadBlock);
  // Another master's command (to qv_1), then our echo, then the answer.
  bus.sendRaw({0x30, 0x6F, 0xC3, 0x53, 0x00, 0xCF});
  bus.sendRaw(kReadBlock);
  worker.waitForBytes(11);
  worker.dataReceived();
  EXPECT_EQ(worker.state(), State::slaveAnswer);
  test::drainEvents();
  EXPECT_TRUE(worker.results.empty());
  worker.readTimeout();  // only the echo came
  test::drainEvents();
  ASSERT_EQ(worker.results.size(), 1u);
  EXPECT_EQ(worker.results[0].failure, ReadFailure::timeout);
  EXPECT_EQ(worker.state(), State::commandIdle);
  // Data while idle is discarded: it is no answer to anything.
  bus.sendRaw(kBlockAnswer);
  worker.waitForBytes(5);
  worker.dataReceived();
  test::drainEvents();
  EXPECT_EQ(worker.results.size(), 1u);
}

// Bytes that reach the port between two commands (a late answer not yet handled) and answers after
// the first one of a command answer nothing that was asked: each command gets its own answer.
TEST_F(SerialWorkerTest, EachCommandGetsOnlyItsOwnAnswer) {
  bus.setEcho(false);
  bus.removeDevice(0x01);
  const Bytes first = qvbus::Simulator::answerTelegram(qvbus::Answer::ok({0x01}));
  const Bytes second = qvbus::Simulator::answerTelegram(qvbus::Answer::ok({0x02}));
  const Bytes third = qvbus::Simulator::answerTelegram(qvbus::Answer::ok({0x03}));
  worker.write(kReadBlock);
  lineCarries({first, second});
  ASSERT_EQ(handled().size(), 1u);
  EXPECT_EQ(worker.results[0].packet, first);
  worker.quietTimeEnds();

  lineCarries({second});  // in the port before the next command leaves, not yet read
  worker.write(kReadBlock);
  lineCarries({third});
  ASSERT_EQ(handled().size(), 2u);
  EXPECT_EQ(worker.results[1].packet, third);
}

// On a line that echoes, an answer ahead of the command's echo was sent before the command was.
TEST_F(SerialWorkerTest, OnAnEchoingLineAnAnswerAheadOfTheEchoIsNotTaken) {
  bus.setEcho(false);
  bus.removeDevice(0x01);
  worker.write(kReadBlock);
  lineCarries({kReadBlock, kBlockAnswer});
  ASSERT_EQ(handled().size(), 1u);
  worker.quietTimeEnds();
  worker.write(kReadBlock);
  lineCarries({qvbus::Simulator::answerTelegram(qvbus::Answer::ok({0x0E})), kReadBlock, kBlockAnswer});
  ASSERT_EQ(handled().size(), 2u);
  EXPECT_EQ(worker.results[1].packet, kBlockAnswer);
}

}  // namespace
}  // namespace halvex::usb_plugin
