/*
 * Checks the bus scan at three depths: a single strategy step run straight against a fake bus, the
 * scanner that walks the steps in passes with a wait between them, and the handler that builds the
 * strategy from the settings and turns notifications into a device list. Line wires these parts to
 * one FakeBus, whose recorded requests show which steps ran and at which speed. For the handler's
 * own rules a ScriptedScanner replaces the real one and the test sends the notifications. Scans
 * advance on the event loop, so negative checks first drain it or pump it for a while, giving an
 * unwanted step time to appear.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/fake_bus.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "shared/async/completer.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

using test::FakeBus;

// Keeps the settings in plain members, so a test changes what the handler reads by assigning to
// mode or waitTime. A change made while a scan runs takes effect through updateScanParameters,
// which the test calls itself.
class FakeChannelConfiguration : public QvChannelConfigurationService {
public:
  ScanMode mode = ScanMode::ppAndQv;
  int waitTime = 300;
  QCoro::Task<ScanMode> getQvBusScannerMode() override { co_return mode; }
  Stream<ScanMode> getQvBusScannerModeStream() override { return {}; }
  QCoro::Task<void> setQvBusScannerMode(ScanMode m) override {
    mode = m;
    co_return;
  }
  QCoro::Task<int> getQvBusScannerWaitTime() override { co_return waitTime; }
  Stream<int> getQvBusScannerWaitTimeStream() override { return {}; }
  QCoro::Task<void> setQvBusScannerWaitTime(int s) override {
    waitTime = s;
    co_return;
  }
};

class FakeSpeed : public BusSpeedSetting {
public:
  bool enable9600 = false;
  QCoro::Task<bool> getEnable9600Baud() override { co_return enable9600; }
};

// One bus line with the parts needed to scan it. The member order matters: handler is built from
// speed and configuration, and scanner from bus. C++ initializes members in declaration order, so
// moving either above what it uses would read a pointer that is not constructed yet.
struct Line {
  std::shared_ptr<FakeBus> bus = std::make_shared<FakeBus>();
  std::shared_ptr<FakeChannelConfiguration> configuration = std::make_shared<FakeChannelConfiguration>();
  std::shared_ptr<FakeSpeed> speed = std::make_shared<FakeSpeed>();
  QvBusScannerHandlerImpl handler{speed, configuration};
  // FakeBus fills both roles the scanner needs, the line itself and the client its requests go
  // through. The bus error test replaces just the second of them.
  std::shared_ptr<QvBusScannerImpl> scanner = QvBusScannerImpl::create(bus, bus);
  // Each report is the whole device list at that moment, so back() is the current state and size()
  // counts the reports.
  std::vector<std::vector<QvDevice>> reports;
  std::exception_ptr error;

  // Returns as soon as the handler has begun the scan, not when a pass is over; the reports arrive
  // later while the test pumps events. The callbacks hold this, so the Line must stay in place as
  // long as the scan can report.
  void startScan() {
    test::runTask(handler.scan(
        scanner, [this](const std::vector<QvDevice>& d) { reports.push_back(d); },
        [this](std::exception_ptr e) { error = e; }));
  }
  // Steps visited, as (address, speed) of each serial-number request.
  std::vector<std::pair<AddressMode, BaudRate>> visits() const {
    std::vector<std::pair<AddressMode, BaudRate>> v;
    for (auto& [r, b] : bus->requests)
      if (r.operation.opCode == QvOpCode::getSeriesNo) v.emplace_back(r.addressMode, b);
    return v;
  }
};

// Just block2 and family vary: block2 tells the devices of a test apart, and family matters where
// the type name is taken from the serial number.
SerialNumber serial(int block2, int family = 0) { return SerialNumber(1, 2, 3, 0, block2, family, 10, 20); }

TEST(QvBusScannerHandler, BuildsTheStrategyFromTheSettings) {
  Line line;
  // One handler serves both rounds, which shows that the settings are read again at each build and
  // not kept from the first.
  for (bool fast : {false, true}) {
    line.speed->enable9600 = fast;
    auto strategy = test::runTask(line.handler.buildStrategy());
    ASSERT_EQ(strategy.steps.size(), 18u);
    EXPECT_EQ(strategy.waitTime, 300);
    EXPECT_EQ(strategy.steps.front()->address(), AddressMode::pp);
    EXPECT_EQ(strategy.steps.front()->baudRate(), BaudRate::cbr_38400);
    EXPECT_EQ(strategy.steps.back()->baudRate(), BaudRate::cbr_1200);
    // Index 0 is the fast PP step and index 17 the slow one, so QV address n sits at index n. The
    // 9600 baud setting moves these sixteen steps and leaves both PP steps at their speeds.
    for (size_t i = 1; i <= 16; ++i) {
      EXPECT_EQ(strategy.steps[i]->address(), qvAddresses()[i - 1]);
      EXPECT_EQ(strategy.steps[i]->baudRate(), fast ? BaudRate::cbr_9600 : BaudRate::cbr_1200);
      // The check for devices already found sits on the last QV step alone. On an earlier one it
      // would end the pass before the remaining QV addresses had been asked.
      EXPECT_EQ(strategy.steps[i]->stopIfDevicesOnProtocolExist(), i == 16);
      EXPECT_EQ(strategy.steps[i]->numOfAttempts(), 1);
    }
    EXPECT_EQ(strategy.steps[3]->scanStartMsg(), "QvBusScanner: Scanning QV Address: AddressMode.qv_3");
  }
  // enable9600 is still true from the loop's last round, yet the two PP steps keep 38400 and 1200.
  line.configuration->mode = ScanMode::ppOnly;
  auto strategy = test::runTask(line.handler.buildStrategy());
  ASSERT_EQ(strategy.steps.size(), 2u);
  EXPECT_EQ(strategy.steps[0]->baudRate(), BaudRate::cbr_38400);
  EXPECT_EQ(strategy.steps[1]->baudRate(), BaudRate::cbr_1200);
  EXPECT_EQ(strategy.steps[0]->scanStartMsg(), "QvBusScanner: Scanning PP Address");
}

TEST(QvBusScanner, APointToPointDeviceAtFullSpeedSkipsTheRestOfThePass) {
  Line line;
  line.bus->devices = {{serial(1), "Service-Tool", AddressMode::pp, BaudRate::cbr_38400}};
  line.startScan();
  ASSERT_TRUE(test::processEventsUntil([&] { return !line.reports.empty(); }));
  // If the pass were not cut short, the QV1 request would go out during this drain and appear in
  // visits().
  test::drainEvents();
  EXPECT_EQ(line.reports.back(),
            (std::vector<QvDevice>{{AddressMode::pp, "Service-Tool", serial(1).toString(), false, BaudRate::cbr_38400}}));
  EXPECT_EQ(line.visits(), (std::vector<std::pair<AddressMode, BaudRate>>{{AddressMode::pp, BaudRate::cbr_38400}}));

  // Waking the wait with new parameters starts the next pass at once, again with PP at 38400.
  line.configuration->mode = ScanMode::ppOnly;
  // With the device gone, the next pass has to miss it, which shows that a miss at the speed it
  // was found at takes it off the list.
  line.bus->devices.clear();
  test::runTask(line.handler.updateScanParameters());
  // One visit from the first pass plus the two steps of the new PP-only strategy. The wait time is
  // still 300, so without the wake-up these visits would not come in time.
  ASSERT_TRUE(test::processEventsUntil([&] { return line.visits().size() == 3; }));
  EXPECT_EQ(line.visits()[1], std::make_pair(AddressMode::pp, BaudRate::cbr_38400));
  EXPECT_EQ(line.visits()[2], std::make_pair(AddressMode::pp, BaudRate::cbr_1200));
  ASSERT_TRUE(test::processEventsUntil([&] { return line.reports.back().empty(); }));
  line.handler.stopScanningAddresses();
  EXPECT_FALSE(line.error);
}

TEST(QvBusScanner, ParametersArrivingDuringAPassLeaveTheNextWaitInPlace) {
  Line line;
  line.configuration->mode = ScanMode::ppOnly;
  const auto strategy = test::runTask(line.handler.buildStrategy());
  // The hook runs after the request has been recorded, so a size of 1 means the first request of
  // the first pass. The new parameters therefore arrive while a step is under way and no wait
  // exists that they could end.
  line.bus->onRequest = [&](const QvRequest&) {
    if (line.bus->requests.size() == 1) line.scanner->updateScanParameters(strategy);
  };
  // The scanner is driven without the handler here. The subscription is kept in a variable so that
  // it lives until the end of the test.
  auto subscription = line.scanner->scan(strategy).listen([](const QvDeviceChangeNotification&) {});
  ASSERT_TRUE(test::processEventsUntil([&] { return line.visits().size() == 2; }));
  // The condition is never true, so this simply pumps events for 100 ms. Had the early update been
  // saved up for the next wait, a third visit would show in that time.
  test::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(line.visits().size(), 2u) << "the pass after the new parameters waits as usual";

  // The same call now meets a running wait and ends it: two more steps bring the visits from 2 to
  // 4.
  line.scanner->updateScanParameters(strategy);
  ASSERT_TRUE(test::processEventsUntil([&] { return line.visits().size() == 4; })) << "a running wait ends at once";
  line.scanner->stopScanning();
  test::drainEvents();
}

TEST(QvBusScanner, FindsEveryDeviceOfALineWithTypeAndSerialNumber) {
  Line line;
  // Four situations on one line: a plain device, one whose serial number has family 9, two devices
  // colliding at one address, and one that talks at 9600 while this scan asks the QV addresses at
  // 1200.
  line.bus->devices = {
      {serial(11), "VAV-Compact", AddressMode::qv_1, BaudRate::cbr_1200},
      {serial(15, 9), "ignored", AddressMode::qv_5, BaudRate::cbr_1200},
      {serial(19), "X", AddressMode::qv_9, BaudRate::cbr_1200, true},
      {serial(99), "Too fast", AddressMode::qv_2, BaudRate::cbr_9600},
  };
  line.startScan();
  // The seventeenth visit is the request to qv_16, the PP step at 38400 being the first. The drain
  // after it lets that step finish and would let an eighteenth visit show.
  ASSERT_TRUE(test::processEventsUntil([&] { return line.visits().size() >= 17; }));
  test::drainEvents();
  // For family 9 the name comes from the serial number and the device's own text is not used. A
  // collision is listed with its address but without name or serial number, since neither can be
  // read. The 9600 baud device on qv_2 is missing because it does not hear requests at 1200.
  std::vector<QvDevice> expected{
      {AddressMode::qv_1, "VAV-Compact", serial(11).toString(), false, BaudRate::cbr_1200},
      {AddressMode::qv_5, "KTR-Actuator", serial(15, 9).toString(), false, BaudRate::cbr_1200},
      {AddressMode::qv_9, "", "", true, BaudRate::cbr_1200},
  };
  EXPECT_EQ(line.reports.back(), expected);
  // qv_16 stops the pass: devices were found on the QV addresses at this speed.
  EXPECT_EQ(line.visits().size(), 17u);
  EXPECT_EQ(line.visits().back(), std::make_pair(AddressMode::qv_16, BaudRate::cbr_1200));
  // One entry for seventeen steps: the PP step at 38400 brings no change, and the sixteen QV steps
  // share a single switch to 1200.
  EXPECT_EQ(line.bus->speedChanges, (std::vector<BaudRate>{BaudRate::cbr_1200}));
  line.handler.stopScanningAddresses();
}

TEST(QvBusScanner, PausedScanStopsAfterTheCurrentStepAndResumes) {
  Line line;
  line.configuration->mode = ScanMode::ppOnly;
  line.startScan();
  // The first step is already on its way when the pause comes. It still runs to its end and
  // reports, which is why one report is awaited before the scan is checked for standing still.
  line.handler.pauseScanning();
  ASSERT_TRUE(test::processEventsUntil([&] { return line.reports.size() == 1; }));
  test::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(line.visits().size(), 1u);
  line.handler.resumeScanning();
  // Resuming goes on with the second step of the same pass and does not start again at the first.
  ASSERT_TRUE(test::processEventsUntil([&] { return line.visits().size() == 2; }));
  line.handler.stopScanningAddresses();
  test::drainEvents();
  EXPECT_EQ(line.visits().size(), 2u);
}

// A device chosen while the scan reads its type is read next by the connection: the scan's block
// read must be over first, or the two reads interleave and the device refuses the block numbers.
TEST(QvBusScanner, AStoppedScanEndsOnlyAfterTheStepItWasRunning) {
  Line line;
  line.bus->devices = {{serial(11), "VAV-Compact", AddressMode::qv_1, BaudRate::cbr_1200}};
  // Both marks are request counts, so their difference is the number of requests sent between the
  // stop and the end of the scan.
  std::optional<size_t> stoppedAt;
  std::optional<size_t> endedAt;
  size_t reportsAtStop = 0;
  line.bus->onRequest = [&](const QvRequest& r) {
    // The first getData is the moment the type's block read begins. The check on stoppedAt keeps
    // the later requests from stopping the scan a second time and moving the mark.
    if (stoppedAt || r.operation.opCode != QvOpCode::getData) return;
    stoppedAt = line.bus->requests.size();
    reportsAtStop = line.reports.size();
    line.handler.stopScanningAddresses();
    // The lambda captures nothing and gets its references as parameters. A coroutine frame keeps
    // its parameters, while captures live in the lambda object, which is destroyed at the end of
    // this statement and would dangle after the first suspension.
    fireAndForget([](Line& l, std::optional<size_t>& at) -> QCoro::Task<void> {
      co_await l.handler.scanEnded();
      at = l.bus->requests.size();
    }(line, endedAt));
  };
  line.startScan();
  ASSERT_TRUE(test::processEventsUntil([&] { return endedAt.has_value(); }));
  test::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_GT(*endedAt, *stoppedAt) << "the type's block read went on to its end";
  // Each request after the stop is a getNextBlock, so the running read was completed and no
  // further step was begun.
  EXPECT_EQ(line.bus->countOf(QvOpCode::getNextBlock), *endedAt - *stoppedAt);
  EXPECT_EQ(line.bus->requests.size(), *endedAt) << "nothing is sent after the end";
  EXPECT_EQ(line.reports.size(), reportsAtStop) << "a cancelled scan reports nothing more";

  // Once ended, waiting again returns at once.
  bool again = false;
  fireAndForget([](Line& l, bool& done) -> QCoro::Task<void> {
    co_await l.handler.scanEnded();
    done = true;
  }(line, again));
  test::drainEvents();
  EXPECT_TRUE(again);
}

TEST(QvBusScanner, ABusErrorAnswerEndsTheScanThroughTheErrorCallback) {
  Line line;
  line.bus->devices = {{serial(1), "T", AddressMode::pp, BaudRate::cbr_38400}};
  auto client = std::make_shared<test::FakeBus>();
  // A client that refuses each request with error code 18. The zero delay makes it suspend first,
  // so the refusal arrives from a later turn of the event loop, as a real answer would.
  struct Refusing : QvBusClient {
    QCoro::Task<QvResponse> invoke(QvRequest, int) override {
      co_await delay(std::chrono::milliseconds(0));
      throw GeneralUsbDeviceCommunicationException::forQvErrorCode(18);
    }
  };
  // The scanner must be replaced before startScan, which hands line.scanner to the handler.
  line.scanner = QvBusScannerImpl::create(line.bus, std::make_shared<Refusing>());
  line.startScan();
  ASSERT_TRUE(test::processEventsUntil([&] { return line.error != nullptr; }));
  EXPECT_THROW(std::rethrow_exception(line.error), GeneralUsbDeviceCommunicationException);
  EXPECT_TRUE(line.reports.empty());
}

// found and the collision flag are independent of each other: at PP with 38400 baud a collision is
// flagged while found stays false.
struct StepCase {
  AddressMode address;
  BaudRate rate;
  bool found;
};
class CollisionAtStep : public testing::TestWithParam<StepCase> {};

TEST_P(CollisionAtStep, IsReportedAsACollisionDevice) {
  auto bus = std::make_shared<FakeBus>();
  // No scanner runs here to switch the speed, so the test puts the bus at the rate of the step and
  // its device.
  bus->rate = GetParam().rate;
  bus->devices = {{serial(1), "A", GetParam().address, GetParam().rate, true}};
  auto step = GetParam().address == AddressMode::pp ? QvBusScannerStrategyStep::pp(GetParam().rate, true)
                                                    : QvBusScannerStrategyStep::qv(GetParam().address, GetParam().rate, false);
  auto n = test::runTask(step->scan(bus));
  EXPECT_EQ(n.found, GetParam().found);
  EXPECT_TRUE(n.device.busCollision);
  EXPECT_EQ(n.device.addressMode, GetParam().address);
}
INSTANTIATE_TEST_SUITE_P(Steps, CollisionAtStep,
                         testing::Values(StepCase{AddressMode::pp, BaudRate::cbr_38400, false},
                                         StepCase{AddressMode::pp, BaudRate::cbr_1200, true},
                                         StepCase{AddressMode::qv_4, BaudRate::cbr_1200, true}));

// One device that ignores certain op codes, and what the step must make of its silence. Silent
// from the serial number on, it counts as absent. If it gave its serial number and falls silent
// while its type is read, it counts as found and colliding.
struct SilenceCase {
  std::vector<int> unanswered;  // op codes the device ignores
  bool found;
  bool collision;
  std::string progressLine;
};
class DeviceFallingSilent : public testing::TestWithParam<SilenceCase> {};

// How far the step got decides whether a silent device is gone or collides; the debug line names it.
TEST_P(DeviceFallingSilent, IsReportedByHowFarTheStepGot) {
  auto bus = std::make_shared<FakeBus>();
  bus->rate = BaudRate::cbr_1200;
  bus->devices = {{serial(1), "A", AddressMode::qv_2, BaudRate::cbr_1200}};
  bus->devices[0].unanswered = GetParam().unanswered;
  auto step = QvBusScannerStrategyStep::qv(AddressMode::qv_2, BaudRate::cbr_1200, false);
  auto logger = std::make_shared<test::RecordingLogger>();
  step->setLogger(logger);
  auto n = test::runTask(step->scan(bus));
  EXPECT_EQ(n.found, GetParam().found);
  EXPECT_EQ(n.device.busCollision, GetParam().collision);
  // The progress line has to be the last one logged, so another message written after it would
  // break this check.
  EXPECT_EQ(logger->texts().back(), GetParam().progressLine);
}
INSTANTIATE_TEST_SUITE_P(
    Progress, DeviceFallingSilent,
    testing::Values(
        SilenceCase{{QvOpCode::getSeriesNo}, false, false,
                    "ConnectionToDeviceLostException for address: AddressMode.qv_2, scannProgress: ScanProgress.start"},
        SilenceCase{{QvOpCode::getData, QvOpCode::getNextBlock}, true, true,
                    "ConnectionToDeviceLostException for address: AddressMode.qv_2, scannProgress: "
                    "ScanProgress.serialNumberFinished"}));

// A scanner whose notifications the test sends itself.
class ScriptedScanner : public QvBusScanner {
public:
  BroadcastSubject<QvDeviceChangeNotification> subject;
  // Holds the strategy given to scan(). It stays empty until then, and tests use that to tell
  // whether a scan ever began.
  QvBusScannerStrategy strategy;
  int skips = 0;
  bool stopped = false;
  Stream<QvDeviceChangeNotification> scan(QvBusScannerStrategy s) override {
    // The steps are held by pointer, so this copy shares them with the handler. A number of
    // attempts the handler changes later can be read here.
    strategy = s;
    return subject.stream();
  }
  void stopScanning() override { stopped = true; }
  QCoro::Task<void> ended() override { co_return; }
  void updateScanParameters(QvBusScannerStrategy) override {}
  void skipRestOfPass() override { ++skips; }
  void pause() override {}
  void resume() override {}
};

TEST(QvBusScannerHandler, KeepsTheDeviceMapByTheRulesOfFoundAndMissed) {
  Line line;
  auto scanner = std::make_shared<ScriptedScanner>();
  test::runTask(line.handler.scan(scanner, [&](const std::vector<QvDevice>& d) { line.reports.push_back(d); }, {}));
  const QvDevice pp38{AddressMode::pp, "P", "s1", false, BaudRate::cbr_38400};
  const QvDevice pp12{AddressMode::pp, "", "", false, BaudRate::cbr_1200};
  const QvDevice qv3{AddressMode::qv_3, "Q", "s3", false, BaudRate::cbr_1200};
  const QvDevice qv4{AddressMode::qv_4, "R", "s4", false, BaudRate::cbr_1200};

  // The steps are indexed as in the built strategy, with PP at 0, so qv_3 is steps[3] and qv_4 is
  // steps[4] in the checks below.
  scanner->subject.add({true, qv3});
  scanner->subject.add({true, qv4});
  EXPECT_EQ(line.reports.back(), (std::vector<QvDevice>{qv3, qv4}));
  EXPECT_EQ(scanner->strategy.steps[3]->numOfAttempts(), 3) << "a found device is read with 3 attempts";
  // A miss takes the device off the list and sets its step back from 3 attempts to 1, so an empty
  // address costs little time in the following passes.
  scanner->subject.add({false, {AddressMode::qv_4, "", "", false, BaudRate::cbr_1200}});
  EXPECT_EQ(line.reports.back(), (std::vector<QvDevice>{qv3}));
  EXPECT_EQ(scanner->strategy.steps[4]->numOfAttempts(), 1);
  scanner->subject.add({true, pp38});
  EXPECT_EQ(line.reports.back(), (std::vector<QvDevice>{pp38})) << "a PP device removes the QV devices";
  EXPECT_EQ(scanner->skips, 1);
  // The listed PP device was found at 38400 and this miss is at 1200. Without comparing the
  // speeds, the slow PP step would delete what the fast one had found.
  scanner->subject.add({false, pp12});
  EXPECT_EQ(line.reports.back(), (std::vector<QvDevice>{pp38})) << "a miss at another speed keeps it";
  scanner->subject.add({true, qv3});
  EXPECT_EQ(line.reports.back(), (std::vector<QvDevice>{qv3})) << "a QV device removes the PP device";
  line.handler.stopScanningOnEvent();
  EXPECT_FALSE(scanner->stopped) << "stopping the other kind of scan does nothing";
  line.handler.stopScanningAddresses();
  EXPECT_TRUE(scanner->stopped);
  scanner->subject.add({true, qv4});
  EXPECT_EQ(line.reports.back(), (std::vector<QvDevice>{qv3})) << "no reports after stop";
}

// Settings read by a gate the test opens: the scan is still starting until then.
class GatedConfiguration final : public FakeChannelConfiguration {
public:
  // Both scans of a test may wait on this one gate, and completing it releases them together.
  Completer<void> gate;
  QCoro::Task<int> getQvBusScannerWaitTime() override {
    co_await gate.future();
    co_return waitTime;
  }
};

// A stop that arrives while a scan is still reading its settings ends it before it begins; a scan
// started meanwhile is the only one that runs.
TEST(QvBusScannerHandler, AScanStoppedOrReplacedWhileStartingNeverRuns) {
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced by the next scan" : "stopped");
    auto gated = std::make_shared<GatedConfiguration>();
    QvBusScannerHandlerImpl handler(std::make_shared<FakeSpeed>(), gated);
    auto first = std::make_shared<ScriptedScanner>();
    auto next = std::make_shared<ScriptedScanner>();
    std::vector<std::string> reported;
    // The task runs up to the gate before scan() returns, so the stop on the next line meets a
    // scan that is still reading its settings. Running the task to its end here would hang, since
    // the gate is still closed.
    auto starting = handler.scan(first, [&](const std::vector<QvDevice>&) { reported.push_back("first"); }, {});
    handler.stopScanningAddresses();
    std::optional<QCoro::Task<void>> following;
    if (replaced) following.emplace(handler.scan(next, [&](const std::vector<QvDevice>&) { reported.push_back("next"); }, {}));
    gated->gate.complete();
    test::runTask(std::move(starting));
    if (following) test::runTask(std::move(*following));
    EXPECT_TRUE(first->strategy.steps.empty()) << "the stopped scan began";
    EXPECT_EQ(next->strategy.steps.empty(), !replaced);
    const QvDevice qv3{AddressMode::qv_3, "Q", "s3", false, BaudRate::cbr_1200};
    // Both scanners send the same device. Just the callback of a scan that began may hear it, so
    // "first" must not appear in either round.
    first->subject.add({true, qv3});
    next->subject.add({true, qv3});
    EXPECT_EQ(reported, replaced ? std::vector<std::string>{"next"} : std::vector<std::string>{});
  }
}

// A screen stops only the scan it started: the stop of a list that a new list has replaced leaves
// the new list's scan running; its own scan, running or still starting, it ends. The replaced scan
// itself ends when the new one starts.
TEST(QvBusScannerHandler, AScreenStopsOnlyItsOwnScan) {
  const struct {
    const char* name;
    bool own;
    bool starting;
  } cases[] = {{"the scan of the list after it", false, false},
               {"the scan of the list after it, still starting", false, true},
               {"its own scan", true, false},
               {"its own scan, still starting", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto gated = std::make_shared<GatedConfiguration>();
    // An open gate lets both scans begin before the stop; a closed one keeps them starting while
    // the stop arrives.
    if (!c.starting) gated->gate.complete();
    QvBusScannerHandlerImpl handler(std::make_shared<FakeSpeed>(), gated);
    auto old = std::make_shared<ScriptedScanner>();
    auto current = std::make_shared<ScriptedScanner>();
    auto first = handler.scan(old, {}, {});
    std::vector<std::string> reported;
    auto second = handler.scan(current, [&](const std::vector<QvDevice>&) { reported.push_back("current"); }, {});
    // The scanner passed in names the scan to stop. The handler has to compare it with its current
    // one, since by now the old scan has been replaced.
    handler.stopScanningAddressesOf(c.own ? current : old);
    if (c.starting) gated->gate.complete();
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    current->subject.add({true, QvDevice{AddressMode::qv_3, "Q", "s3", false, BaudRate::cbr_1200}});
    EXPECT_EQ(reported, c.own ? std::vector<std::string>{} : std::vector<std::string>{"current"});
    // The strategy is missing only when the scan's own stop came before the gate opened. In the
    // case of the own scan already running it had begun, so its strategy is there although it no
    // longer reports.
    EXPECT_EQ(current->strategy.steps.empty(), c.own && c.starting) << "began or not";
    EXPECT_TRUE(old->stopped) << "the replaced scan goes on beside the current one";
  }
}

TEST(QvBusScannerHandler, OnEventScanReportsOnlyDevicesWithASerialNumber) {
  Line line;
  auto scanner = std::make_shared<ScriptedScanner>();
  std::vector<QvDevice> found;
  test::runTask(line.handler.scanOnEventSerial(scanner, {}, [&](const QvDevice& d) { found.push_back(d); }));
  ASSERT_EQ(scanner->strategy.steps.size(), 1u);
  EXPECT_EQ(scanner->strategy.waitTime, 1);
  EXPECT_EQ(scanner->strategy.steps[0]->address(), AddressMode::onEvent);
  const QvDevice named{AddressMode::onEvent, "T", "s", false, BaudRate::cbr_1200};
  // The miss carries an empty serial number and must not reach the callback; just the named device
  // after it does.
  scanner->subject.add({false, {AddressMode::onEvent, "", "", false, BaudRate::cbr_1200}});
  scanner->subject.add({true, named});
  EXPECT_EQ(found, std::vector<QvDevice>{named});
  // Devices that announce themselves are handed on one by one and stay out of the map of the
  // address scan.
  EXPECT_TRUE(line.handler.devices().empty());
}

TEST(OnEventStep, ReadsTheAnnouncingDeviceAndBroadcastsTheAddressQuery) {
  auto bus = std::make_shared<FakeBus>();
  bus->rate = BaudRate::cbr_1200;
  bus->devices = {{serial(7), "Sensor", AddressMode::onEvent, BaudRate::cbr_1200}};
  auto n = test::runTask(QvBusScannerStrategyStep::onEventSerial(BaudRate::cbr_1200)->scan(bus));
  EXPECT_TRUE(n.found);
  EXPECT_EQ(n.device, (QvDevice{AddressMode::onEvent, "Sensor", serial(7).toString(), false, BaudRate::cbr_1200}));
  ASSERT_FALSE(bus->requests.empty());
  // The address query is the last request, after the serial number and type have been read. It
  // goes to the broadcast address and not to the one the device answered at.
  EXPECT_EQ(bus->requests.back().first.addressMode, AddressMode::broadcast);
  EXPECT_EQ(bus->requests.back().first.operation.opCode, QvOpCode::getQvAddress);
  bus->devices.clear();
  n = test::runTask(QvBusScannerStrategyStep::onEventSerial(BaudRate::cbr_1200)->scan(bus));
  EXPECT_FALSE(n.found);
}

}  // namespace
}  // namespace halvex::usb
