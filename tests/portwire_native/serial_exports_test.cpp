/*
 * Drives the serial port functions from outside, through their C interface, against the
 * pseudo-terminal that a qvbus::Simulator holds open. A test opens the simulator's slave path as a
 * port, makes the simulator send, hang up or show its line settings, and compares that with what
 * the port functions report. The ReadingPort tests share one port, one OVERLAPPED and one event,
 * so a read has to be finished or cancelled before the next one starts. The last test needs no
 * port: it feeds byte runs straight into the line mark decoder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/handles.h"
#include "portwire_native/line_mark_decoder.h"
#include "portwire_native/serial_port.h"
#include "qvbus_simulator/qvbus_simulator.h"

using namespace halvex::platform;

extern "C" {
// Declared here by hand with C linkage, so the linker matches the names only: a changed parameter
// list in the implementation has to be repeated here. Apart from the two functions that return a
// HANDLE, the result itself is the error code and 0 means success, which is why the tests compare
// it directly with ERROR_ constants.
HANDLE Win32CreateFile(const char16_t*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t*);
int32_t Win32ReadFile(HANDLE, uint8_t*, uint32_t, uint32_t*, OVERLAPPED*);
int32_t Win32WriteFile(HANDLE, const uint8_t*, uint32_t, uint32_t*, OVERLAPPED*);
int32_t Win32GetOverlappedResult(HANDLE, OVERLAPPED*, uint32_t*, int32_t);
int32_t Win32CancelIoEx(HANDLE, OVERLAPPED*);
int32_t Win32BuildCommDCB(const char16_t*, DCB*);
int32_t Win32GetCommState(HANDLE, DCB*);
int32_t Win32SetCommState(HANDLE, DCB*);
int32_t Win32SetCommTimeouts(HANDLE, COMMTIMEOUTS*);
HANDLE Win32CreateEvent(int32_t, int32_t, const char16_t*, int32_t*);
int32_t PortwireLastReceiveTime(HANDLE, int64_t*);
int32_t Win32ClearCommError(HANDLE, uint32_t*, COMSTAT*);
int32_t Win32PurgeComm(HANDLE, uint32_t);
}

namespace {

// Widens char by char without decoding, so it is right for ASCII only; the pseudo-terminal paths
// used here are ASCII.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(SerialExports, CreateFileReportsTheSystemsErrorOrZero) {
  // Starts at a value that none of the checks expects, so a call that leaves it unwritten is
  // noticed.
  int32_t error = -1;
  EXPECT_EQ(Win32CreateFile(u"\\\\?\\/nonexistent/tty-for-test", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, &error),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, 2);
  qvbus::Simulator bus;
  const std::u16string path = u"\\\\?\\" + wide(bus.slavePath());
  HANDLE port = Win32CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, &error);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, 0);
  // Even an open that asks for no access at all is refused while the first handle exists.
  EXPECT_EQ(Win32CreateFile(path.c_str(), 0, 0, OPEN_EXISTING, 0, &error), INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, 5) << "share mode 0: the port is taken";
  CloseHandle(port);
}

// The simulator's line (no echo) opened for overlapped reads that wait for every byte asked for.
class ReadingPort : public ::testing::Test {
protected:
  void SetUp() override {
    bus.setEcho(false);
    const std::u16string path = wide(bus.slavePath());
    port = Win32CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // With all five timeouts at zero a read has no time limit and ends only when its full count
    // has come in. Waiting for the result therefore blocks for good if the test sends fewer bytes
    // than it asked for.
    COMMTIMEOUTS waitForAll{0, 0, 0, 0, 0};
    ASSERT_EQ(Win32SetCommTimeouts(port, &waitForAll), 0);
    // A manual-reset event, not signalled at first. It stays signalled after a wait, so a test can
    // still find it set once the result has been fetched.
    overlapped.hEvent = Win32CreateEvent(1, 0, nullptr, nullptr);
  }
  // Runs before the fixture's members are destroyed, so the port is closed while the simulator
  // still holds the other end of the line.
  void TearDown() override {
    CloseHandle(overlapped.hEvent);
    CloseHandle(port);
  }

  qvbus::Simulator bus;
  HANDLE port = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
};

TEST_F(ReadingPort, OverlappedReadStartsPendingAndCompletesWithTheByteCount) {
  uint8_t buffer[3] = {};
  uint32_t read = 0, transferred = 0;
  ASSERT_EQ(Win32ReadFile(port, buffer, 3, &read, &overlapped), ERROR_IO_PENDING);
  // The last argument 0 only asks how the read stands; with 1, as below, the call waits for its
  // end.
  EXPECT_EQ(Win32GetOverlappedResult(port, &overlapped, &transferred, 0), ERROR_IO_INCOMPLETE);
  // 0xFF is also the byte that introduces a line mark and is doubled when it is plain data. A
  // count of 3 and a single 0xFF in the middle show that the doubling does not reach the reader.
  bus.sendRaw({0x0D, 0xFF, 0x8D});
  EXPECT_EQ(Win32GetOverlappedResult(port, &overlapped, &transferred, 1), 0);
  EXPECT_EQ(transferred, 3u);
  EXPECT_EQ(buffer[1], 0xFF);
  EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0);
  // A read cancelled before anything came ends with "operation aborted"; nothing left: not found.
  ASSERT_EQ(Win32ReadFile(port, buffer, 3, &read, &overlapped), ERROR_IO_PENDING);
  EXPECT_EQ(Win32CancelIoEx(port, &overlapped), 0);
  // Cancelling only asks for the end of the read. The buffer and the OVERLAPPED stay in use until
  // this wait returns, and only then may they be used again.
  EXPECT_EQ(Win32GetOverlappedResult(port, &overlapped, &transferred, 1), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(Win32CancelIoEx(port, &overlapped), ERROR_NOT_FOUND);
}

TEST_F(ReadingPort, LastReceiveTimeIsWhenTheLatestBytesCameIn) {
  int64_t at = -1;
  ASSERT_EQ(PortwireLastReceiveTime(port, &at), 0);
  EXPECT_EQ(at, 0) << "nothing received yet";
  // Has to be the clock and the unit of PortwireLastReceiveTime, nanoseconds of the steady clock,
  // or the comparisons below would mean nothing.
  auto steadyNs = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  // The second round shows that the time moves on: a value left from the first round would lie
  // before the new lower bound.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    uint8_t buffer[2] = {};
    uint32_t read = 0, transferred = 0;
    // Taken before the send, as the upper bound is taken after the read has ended, so the moment
    // of arrival must lie between the two.
    const int64_t before = steadyNs();
    bus.sendRaw({0x0D, 0x8D});
    // The bytes were sent first, so they may already be queued (0) or still be on their way
    // (pending). Both are right, and which one happens is a matter of timing.
    const int32_t started = Win32ReadFile(port, buffer, 2, &read, &overlapped);
    if (started == ERROR_IO_PENDING) {
      ASSERT_EQ(Win32GetOverlappedResult(port, &overlapped, &transferred, 1), 0);
    } else {
      ASSERT_EQ(started, 0);
    }
    const int64_t after = steadyNs();
    ASSERT_EQ(PortwireLastReceiveTime(port, &at), 0);
    EXPECT_GE(at, before);
    EXPECT_LE(at, after);
  }
  EXPECT_EQ(PortwireLastReceiveTime(port, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(PortwireLastReceiveTime(overlapped.hEvent, &at), ERROR_INVALID_HANDLE) << "an event is no port";
}

// A peer that sends without pause into a port nobody reads: the input queue stops at its size, the
// loss is reported as CE_RXOVER, and once emptied the port takes bytes again.
TEST_F(ReadingPort, AFloodFillsTheInputQueueOnlyToItsSizeAndReportsTheOverrun) {
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    const std::vector<uint8_t> chunk(4096, 0x55);
    // Twice as long as the loop below looks for the overrun, so the flood does not run dry before
    // that loop gives up; it also ends the thread if the flag is never cleared.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (flooding && std::chrono::steady_clock::now() < until) bus.sendRaw(chunk);
  });
  uint32_t errors = 0, queued = 0, most = 0;
  COMSTAT stat{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The loop stops on the very call that reports the overrun, because a reported error is cleared
  // by the call and the next one would overwrite the flag.
  while (!(errors & CE_RXOVER) && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(Win32ClearCommError(port, &errors, &stat), 0);
    // The highest fill level seen in any sample, so a queue that went over its size for a while is
    // noticed even if it shrank again.
    most = std::max(most, stat.cbInQue);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Must come before the join, which would otherwise wait for the thread's own time limit.
  flooding = false;
  flood.join();
  EXPECT_TRUE(errors & CE_RXOVER) << "errors 0x" << std::hex << errors;
  EXPECT_LE(most, halvex::portwire::SerialPort::kReceiveQueueSize);
  ASSERT_EQ(Win32ClearCommError(port, &errors, &stat), 0);
  EXPECT_EQ(stat.cbInQue, halvex::portwire::SerialPort::kReceiveQueueSize) << "full, and held at its size";

  // The rest of the flood on its way is purged with the queue; then a byte gets through again.
  for (int quiet = 0; quiet < 3;) {
    ASSERT_EQ(Win32PurgeComm(port, PURGE_RXCLEAR), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(Win32ClearCommError(port, &errors, &stat), 0);
    queued = stat.cbInQue;
    // Counts empty looks in a row and starts again at any byte: queue sizes 0, 0, 512, 0, 0, 0
    // give 1, 2, 0, 1, 2, 3. One empty look would not do, since more of the flood could arrive
    // after it and be read in place of the 0x0D.
    quiet = queued == 0 ? quiet + 1 : 0;
  }
  bus.sendRaw({0x0D});
  uint8_t buffer[1] = {};
  uint32_t read = 0, transferred = 0;
  const int32_t started = Win32ReadFile(port, buffer, 1, &read, &overlapped);
  if (started == ERROR_IO_PENDING) ASSERT_EQ(Win32GetOverlappedResult(port, &overlapped, &transferred, 1), 0);
  else ASSERT_EQ(started, 0);
  EXPECT_EQ(buffer[0], 0x0D);
}

// Pseudo-terminal numbers are handed out again lowest first, to any program: a line pulled out keeps
// its number while its simulator lives, so that a program still trying the old name (a gateway
// looked for again) cannot open the next line made, another test's.
TEST(SerialExports, APulledOutLineKeepsItsNumberWhileItsSimulatorLives) {
  qvbus::Simulator bus;
  const std::u16string path = wide(bus.slavePath());
  HANDLE port = Win32CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  bus.unplug();
  uint32_t errors = 0;
  COMSTAT stat{};
  // The hang-up reaches the port a little after unplug returns, so the state is polled until a
  // call fails or five seconds are over.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Win32ClearCommError(port, &errors, &stat) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Asked once more after the loop has seen a failure: the error has to last, not be reported a
  // single time.
  EXPECT_EQ(Win32ClearCommError(port, &errors, &stat), 22) << "the port sees the line hung up";
  CloseHandle(port);

  // Made while the first simulator still lives. If the unplugged line had given its number back,
  // this one would be likely to get it, and the open below would reach the wrong line.
  qvbus::Simulator next;
  EXPECT_NE(next.slavePath(), bus.slavePath());
  int32_t error = 0;
  EXPECT_EQ(Win32CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, &error),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, 2) << "the old name leads nowhere";
}

TEST(SerialExports, CommStateFollowsTheDcb) {
  qvbus::Simulator bus;
  const std::u16string path = wide(bus.slavePath());
  HANDLE port = Win32CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // The stop bits are given twice because the DCB holds a code and the line a count: ONESTOPBIT is
  // 0 where the simulator reports 1.
  struct Case {
    const char16_t* mode;
    uint32_t baud;
    uint8_t stopBits;
    uint8_t parity;
    int lineStopBits;
    char lineParity;
  } cases[] = {{u"baud=1200 parity=N data=8 stop=1", 1200, ONESTOPBIT, NOPARITY, 1, 'N'},
               {u"baud=38400 parity=N data=8 stop=2", 38400, TWOSTOPBITS, NOPARITY, 2, 'N'}};
  // (A pseudo-terminal keeps no parity setting, so the cases stay without parity.)
  for (const auto& c : cases) {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    // Fills the whole DCB first, because BuildCommDCB changes only the fields that its text names
    // and the rest is handed to SetCommState as it stands.
    ASSERT_EQ(Win32GetCommState(port, &dcb), 0);
    ASSERT_EQ(Win32BuildCommDCB(c.mode, &dcb), 0);
    ASSERT_EQ(Win32SetCommState(port, &dcb), 0);
    // A fresh structure, so that the values compared can only come from the port.
    DCB back{};
    ASSERT_EQ(Win32GetCommState(port, &back), 0);
    EXPECT_EQ(back.BaudRate, c.baud);
    EXPECT_EQ(back.StopBits, c.stopBits);
    EXPECT_EQ(back.Parity, c.parity);
    EXPECT_EQ(back.ByteSize, 8);
    // Asks the other end of the line as well: a port that merely remembered its DCB would pass the
    // checks above but not this one.
    EXPECT_EQ(bus.lineSettings().stopBits, c.lineStopBits);
    EXPECT_EQ(bus.lineSettings().parity, c.lineParity);
  }
  DCB bad{};
  // Taken from the port, so that the baud rate is the only thing wrong with it.
  Win32GetCommState(port, &bad);
  bad.BaudRate = 12345;
  EXPECT_EQ(Win32SetCommState(port, &bad), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Win32BuildCommDCB(u"parity=X", &bad), ERROR_INVALID_PARAMETER);
  CloseHandle(port);
}

}  // namespace

namespace {

// A mark begins with 0xFF: FF FF stands for one data byte 0xFF, FF 00 00 for a break, and FF 00
// followed by another byte for a framing error on that byte, which is dropped.
TEST(LineMarks, DataBytesBreaksAndFramingErrors) {
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* name;
    std::vector<Bytes> reads;  // as the kernel hands them over
    Bytes data;
    uint32_t errors;
  } cases[] = {
      {"plain bytes", {{0x2D, 0x12, 0x34}}, {0x2D, 0x12, 0x34}, 0},
      {"escaped 0xFF", {{0x01, 0xFF, 0xFF, 0x02}}, {0x01, 0xFF, 0x02}, 0},
      {"break", {{0x01, 0xFF, 0x00, 0x00, 0x02}}, {0x01, 0x02}, CE_BREAK},
      {"framing error drops its byte", {{0xFF, 0x00, 0x5A, 0x03}}, {0x03}, CE_FRAME},
      {"mark split across reads", {{0x01, 0xFF}, {0x00}, {0x00, 0xFF}, {0xFF}}, {0x01, 0xFF}, CE_BREAK},
      {"both", {{0xFF, 0x00, 0x00, 0xFF, 0x00, 0x11}}, {}, CE_BREAK | CE_FRAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One decoder for all reads of a case, since it has to remember an unfinished mark. In the
    // split case 01 passes and FF, 00, 00 from three reads make a break; then the FF that ends the
    // third read and the FF of the fourth give one data byte 0xFF.
    halvex::portwire::LineMarkDecoder decoder;
    std::deque<uint8_t> data;
    uint32_t errors = 0;
    // Each call reports only the errors it met itself, so they are gathered over the reads.
    for (const auto& read : c.reads) errors |= decoder.decode(read.data(), read.size(), data);
    EXPECT_EQ(Bytes(data.begin(), data.end()), c.data);
    EXPECT_EQ(errors, c.errors);
  }
}

}  // namespace
