/*
 * Runs the real serial wrapper, link and client against a simulated bus, and on top of them the
 * memory invokers, the batch writer, the scanner and the addresser. A test adds devices to the
 * simulator, opens the line at a baud rate and then checks both the results and the telegrams the
 * simulator received. These counts make the repeats of the client and the readers visible. Faults
 * injected per address produce damaged, doubled, missing or late answers. Timing is real here: the
 * scans and the late-answer test depend on waits at the chosen speed.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_readers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_memory_invokers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_serial_channel_link.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_wired_qv_bus_client.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "device_communication/connectivity/usb/usb_device/qv_batch_property_reader.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "qvbus_simulator/standard_qv_device.h"
#include "support/event_loop.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;
using qvbus::makeStandardDevice;

// Just block2 varies, so the number passed in identifies the device in each check.
SerialNumber serial(int block2) { return SerialNumber(1, 23, 45, 1, block2, 0, 17, 3); }
// The simulator takes the serial number as seven raw bytes. They come from the program's own
// serializer, so a device answers with exactly the number that serial(block2) compares equal to.
std::array<uint8_t, 7> serialBytes(int block2) {
  auto b = SerialNumberSerializer::serialize(serial(block2));
  std::array<uint8_t, 7> a{};
  std::copy(b.begin(), b.end(), a.begin());
  return a;
}
std::array<uint8_t, 4> configuredLogin() { return QvLoginValue::configured(); }

// Cuts header and op code from the front and the two check bytes from the end. Each telegram
// received so far is included, repeats too, so a check of the exact list has to come before
// another call with the same op code.
std::vector<Bytes> parametersOf(const qvbus::Simulator& bus, int opCode) {
  std::vector<Bytes> out;
  for (const auto& c : bus.received())
    if (c.telegram.at(1) == opCode) out.emplace_back(c.telegram.begin() + 2, c.telegram.end() - 2);
  return out;
}

class BusOnSimulator : public ::testing::Test {
protected:
  // Builds the stack from the bottom up: wrapper on the simulator's serial path, link on the
  // wrapper, client on the link. It has to run before a test uses link or client, which are null
  // until then.
  void open(BaudRate rate) {
    wrapper = std::make_shared<YknSerialChannelWrapper>(UsbGateway{bus.slavePath(), "YKN", "sim"});
    test::runTask(wrapper->open(rate));
    link = std::make_shared<YknSerialChannelLink>(wrapper);
    client = YknWiredQvBusClient::create(link);
  }
  void TearDown() override {
    // wrapper stays null if a test ends before open().
    if (wrapper) test::runTask(wrapper->close());
  }
  // Declared first and so destroyed last: the wrapper's port belongs to this simulator and must be
  // gone before it.
  qvbus::Simulator bus;
  std::shared_ptr<YknSerialChannelWrapper> wrapper;
  std::shared_ptr<YknSerialChannelLink> link;
  std::shared_ptr<YknWiredQvBusClient> client;
};

TEST_F(BusOnSimulator, MemoryAndPoolAccessTravelInTheirChunks) {
  auto& device = bus.addDevice(busCode(AddressMode::qv_3));
  makeStandardDevice(device, serialBytes(1), "VAV-Compact");
  for (uint32_t i = 0; i < 22; ++i) device.memory[0xFA68 + i] = static_cast<uint8_t>('a' + i);
  open(BaudRate::cbr_38400);

  auto peeked = test::runTask(QvPeekInvoker(client, AddressMode::qv_3).invoke(0xFA68, 22));
  EXPECT_EQ(std::string(peeked.begin(), peeked.end()), "abcdefghijklmnopqrstuv");
  // A peek names the address in two bytes and then the count. 22 bytes are read as 6 + 6 + 6 + 4,
  // each address 6 above the one before: 0xFA68, 0xFA6E, 0xFA74, 0xFA7A.
  EXPECT_EQ(parametersOf(bus, QvOpCode::peek), (std::vector<Bytes>{{0xFA, 0x68, 6}, {0xFA, 0x6E, 6}, {0xFA, 0x74, 6}, {0xFA, 0x7A, 4}}));

  test::runTask(QvPokeInvoker(client, AddressMode::qv_3).invoke(0x0100, {1, 2, 3, 4, 5}));
  // A command holds six parameters and the address takes two, so a poke moves at most four bytes
  // and the fifth goes to 0x0104.
  EXPECT_EQ(parametersOf(bus, QvOpCode::poke), (std::vector<Bytes>{{0x01, 0x00, 1, 2, 3, 4}, {0x01, 0x04, 5}}));
  EXPECT_EQ(test::runTask(QvPeekInvoker(client, AddressMode::qv_3).invoke(0x0100, 5)), (Bytes{1, 2, 3, 4, 5}));

  // A 9-byte pool written in a 4-byte and a 5-byte block, read back in a 4-byte and a 7-byte block.
  for (const auto& request : QvSlavePoolAccessWriteRequestFactory::createRequests(AddressMode::qv_3, {9, 8, 7, 6, 5, 4, 3, 2, 1}, 300))
    test::runTask(client->invoke(request));
  Bytes read;
  for (const auto& request : QvSlavePoolAccessReadRequestFactory::createRequests(AddressMode::qv_3, 9, 300)) {
    auto answer = test::runTask(client->invoke(request));
    read.insert(read.end(), answer.data.begin(), answer.data.end());
  }
  // The read blocks bring 4 + 7 = 11 bytes for a pool of 9, so the last two are left out of the
  // comparison.
  EXPECT_EQ(Bytes(read.begin(), read.begin() + 9), (Bytes{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  // The pool number 300 is 0x012C, sent high byte first. It leaves room for four data bytes, while
  // the next block spends one parameter on its number and carries five.
  EXPECT_EQ(parametersOf(bus, QvOpCode::setData), (std::vector<Bytes>{{0x01, 0x2C, 9, 8, 7, 6}}));
  EXPECT_EQ(parametersOf(bus, QvOpCode::setNextBlock), (std::vector<Bytes>{{1, 5, 4, 3, 2, 1}}));
  EXPECT_EQ(parametersOf(bus, QvOpCode::getNextBlock), (std::vector<Bytes>{{1}}));
}

TEST_F(BusOnSimulator, TheBatchWriterLogsInWithTheConfiguredValueBeforeWriting) {
  auto& device = bus.addDevice(busCode(AddressMode::qv_2));
  auto state = makeStandardDevice(device, serialBytes(2), "Actuator", configuredLogin());
  // From here on the device refuses writes until it has received the login value it was set up
  // with.
  state->loginRequired = true;
  open(BaudRate::cbr_38400);
  DeviceProperty memory;
  memory.name = "Setpoint";
  memory.type = PropertyType::integer;
  memory.numberOfBytes = 2;
  QvOperation poke;
  poke.symbolicName = "QV_Poke";
  poke.opCode = QvOpCode::poke;
  poke.address = 0x0200;
  memory.writeOperation = poke;

  // The second option is the login switch and the one difference between the two writers, so the
  // refusal and the later success can be put down to it.
  auto withoutLogin = QvBatchPropertyReader(client, AddressMode::qv_2, serial(2), {BaudRate::cbr_38400, false, {}, {}, {}});
  try {
    // 513 is 0x0201, so both bytes of the property are non-zero and differ.
    test::runTask(withoutLogin.write({{memory, NumberPropertyValue{513}}}));
    FAIL() << "the device refuses writes without the login";
  } catch (const GeneralUsbDeviceCommunicationException& e) {
    EXPECT_EQ(e.errorCode(), QvErrorCode::commandNotPermitted);
  }
  auto withLogin = QvBatchPropertyReader(client, AddressMode::qv_2, serial(2), {BaudRate::cbr_38400, true, {}, {}, {}});
  test::runTask(withLogin.write({{memory, NumberPropertyValue{513}}}));
  const auto login = configuredLogin();
  ASSERT_EQ(state->logins.size(), 1u);
  EXPECT_EQ(state->logins[0], Bytes(login.begin(), login.end()));
  // The refused write is not among the pokes, so the single entry comes from the writer that
  // logged in.
  EXPECT_EQ(state->pokes.size(), 1u);
}

TEST_F(BusOnSimulator, CorruptedAnswersAreRepeatedThenReportedAsChecksumErrors) {
  makeStandardDevice(bus.addDevice(busCode(AddressMode::pp)), serialBytes(3), "T");
  // With a count of -1 the fault stays until clearFaults(), so no repeat can succeed.
  bus.injectFault(busCode(AddressMode::pp), qvbus::Fault::corruptCheckByte(), -1);
  open(BaudRate::cbr_38400);
  try {
    test::runTask(QvSerialNumberReader(client).read(AddressMode::pp));
    FAIL();
  } catch (const InvalidCrcException& e) {
    EXPECT_EQ(e.message(), std::optional<std::string>("Checksum error detected in QV answer."));
  }
  // The two repeats multiply: the client sends a request three times per execution, and the reader
  // executes it four times.
  EXPECT_EQ(bus.received().size(), 12u) << "4 executions of 3 sends";
  bus.clearFaults();
  EXPECT_EQ(test::runTask(QvSerialNumberReader(client).read(AddressMode::pp)), serial(3));
}

TEST_F(BusOnSimulator, AnErrorAnswerCarriesItsCode) {
  makeStandardDevice(bus.addDevice(busCode(AddressMode::qv_1)), serialBytes(4), "T");
  open(BaudRate::cbr_38400);
  try {
    test::runTask(client->invoke(QvRequest{AddressMode::qv_1, PredefinedQvOperations::getFirmware(), {2}}));
    FAIL();
  } catch (const GeneralUsbDeviceCommunicationException& e) {
    EXPECT_EQ(e.errorCode(), QvErrorCode::unknownCommand);
    EXPECT_EQ(e.message(), std::optional<std::string>("Error while communicating over QV Bus. Error code: QvErrorCode.unknownCommand"));
  }
  // An error answer is repeated by the client as well, which makes three sends, but nothing above
  // the client tries again in this direct call.
  EXPECT_EQ(bus.received().size(), 3u);
}

struct FastBus : BusSpeedSetting {
  QCoro::Task<bool> getEnable9600Baud() override { co_return true; }
};
// Fixed settings whose setters discard their argument; a test chooses the scan mode through the
// member. The wait of 300 is far longer than a test runs, so a second pass comes only when new
// parameters end the wait.
struct ShortWait : QvChannelConfigurationService {
  ScanMode mode = ScanMode::ppAndQv;
  QCoro::Task<ScanMode> getQvBusScannerMode() override { co_return mode; }
  Stream<ScanMode> getQvBusScannerModeStream() override { return {}; }
  QCoro::Task<void> setQvBusScannerMode(ScanMode) override { co_return; }
  QCoro::Task<int> getQvBusScannerWaitTime() override { co_return 300; }
  Stream<int> getQvBusScannerWaitTimeStream() override { return {}; }
  QCoro::Task<void> setQvBusScannerWaitTime(int) override { co_return; }
};

// Starts the program's scan and waits for its first pass over the line (PP fast, then QV1 to
// QV16): the devices it lists then.
bool scanOnePass(QvBusScannerHandlerImpl& handler, std::shared_ptr<QvBusScannerImpl> scanner, std::vector<QvDevice>& devices) {
  // The counter is shared with the callback, because the scan goes on after this function has
  // returned. devices is held by reference for the same reason and must outlive the scan.
  auto reports = std::make_shared<int>(0);
  test::runTask(handler.scan(scanner, [&devices, reports](const std::vector<QvDevice>& d) { devices = d, ++*reports; }, {}));
  // A report comes after each step, found or not, so seventeen of them mean the fast PP step and
  // the sixteen QV steps. The result is false if they do not arrive within 20 seconds.
  return test::processEventsUntil([&] { return *reports >= 17; }, 20s);
}

TEST_F(BusOnSimulator, TheScanFindsEveryDeviceOfTheLineAndStops) {
  makeStandardDevice(bus.addDevice(busCode(AddressMode::qv_1)), serialBytes(11), "VAV-Compact");
  makeStandardDevice(bus.addDevice(busCode(AddressMode::qv_4)), serialBytes(14), "Room-Sensor");
  makeStandardDevice(bus.addDevice(busCode(AddressMode::qv_9)), serialBytes(19), "Damper");
  open(BaudRate::cbr_38400);
  QvBusScannerHandlerImpl handler(std::make_shared<FastBus>(), std::make_shared<ShortWait>());
  auto scanner = QvBusScannerImpl::create(link, client);
  std::vector<QvDevice> devices;
  ASSERT_TRUE(scanOnePass(handler, scanner, devices));
  const std::vector<QvDevice> expected{
      {AddressMode::qv_1, "VAV-Compact", serial(11).toString(), false, BaudRate::cbr_9600},
      {AddressMode::qv_4, "Room-Sensor", serial(14).toString(), false, BaudRate::cbr_9600},
      {AddressMode::qv_9, "Damper", serial(19).toString(), false, BaudRate::cbr_9600},
  };
  EXPECT_EQ(devices, expected);
  // The last QV step ends the pass because devices were found, so the slow PP step never switches
  // the line to 1200 baud.
  EXPECT_EQ(wrapper->baudRate(), BaudRate::cbr_9600);

  handler.pauseScanning();
  handler.stopScanningAddresses();
  const auto sent = bus.received().size();
  test::processEventsUntil([] { return false; }, 300ms);
  // The count was taken with a step possibly on the line. One more telegram is allowed for it,
  // while a second one would mean that the scan went on.
  EXPECT_LE(bus.received().size(), sent + 1) << "at most the step under way finishes";
}

TEST_F(BusOnSimulator, APausedScanSendsNothingUntilResumed) {
  makeStandardDevice(bus.addDevice(busCode(AddressMode::pp)), serialBytes(21), "Service");
  open(BaudRate::cbr_38400);
  auto configuration = std::make_shared<ShortWait>();
  configuration->mode = ScanMode::ppOnly;
  QvBusScannerHandlerImpl handler(std::make_shared<FastBus>(), configuration);
  auto scanner = QvBusScannerImpl::create(link, client);
  int reports = 0;
  test::runTask(handler.scan(scanner, [&](const std::vector<QvDevice>&) { ++reports; }, {}));
  handler.pauseScanning();
  // The step under way at the pause still finishes and reports. Its telegrams have to be over
  // before sent is taken, or they would look like traffic during the pause.
  ASSERT_TRUE(test::processEventsUntil([&] { return reports == 1; }));
  const auto sent = bus.received().size();
  test::processEventsUntil([] { return false; }, 400ms);
  EXPECT_EQ(bus.received().size(), sent);
  handler.resumeScanning();
  // The PP device was found at 38400 baud: the pass ends there and the wait begins; new
  // parameters end that wait at once.
  test::drainEvents();
  EXPECT_EQ(bus.received().size(), sent);
  test::runTask(handler.updateScanParameters());
  ASSERT_TRUE(test::processEventsUntil([&] { return reports >= 2; }));
  // The second pass finds the same device again and updates its entry, so the list does not grow.
  EXPECT_EQ(handler.devices().size(), 1u);
  handler.stopScanningAddresses();
}

TEST_F(BusOnSimulator, AGarbledAnswerAtPointToPointIsReportedAsACollision) {
  makeStandardDevice(bus.addDevice(busCode(AddressMode::pp)), serialBytes(31), "Service");
  bus.injectFault(busCode(AddressMode::pp), qvbus::Fault::secondDeviceAnswers({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70}), -1);
  open(BaudRate::cbr_38400);
  // The step runs without a scanner that would set the speed; open() has already put the line at
  // the 38400 baud it expects.
  auto notification = test::runTask(QvBusScannerStrategyStep::pp(BaudRate::cbr_38400, true)->scan(client));
  EXPECT_TRUE(notification.found);
  EXPECT_TRUE(notification.device.busCollision);
  EXPECT_EQ(notification.device.addressMode, AddressMode::pp);
}

struct NoClose : UsbConnectionCloser {
  QCoro::Task<void> close() override { co_return; }
};

TEST_F(BusOnSimulator, AddressingMovesADeviceAndBackToPointToPoint) {
  makeStandardDevice(bus.addDevice(busCode(AddressMode::pp)), serialBytes(41), "VAV-Compact");
  open(BaudRate::cbr_38400);
  QvBusAddresserHandlerImpl handler(std::make_shared<FastBus>(), std::make_shared<NoClose>());
  auto addresser = std::make_shared<QvBusAddresserImpl>(client, link);

  auto set = test::runTask(handler.setAddress(AddressMode::qv_5, addresser, serial(41)));
  ASSERT_TRUE(set.isSuccess());
  EXPECT_EQ(set.successResponse()->name, "VAV-Compact");
  // Addressing leaves the line at the QV speed the setting asks for, although it was opened at
  // 38400.
  EXPECT_EQ(wrapper->baudRate(), BaudRate::cbr_9600);
  // Nobody answers a broadcast, so the client's three sends are three telegrams here and not a
  // sign of failure.
  EXPECT_EQ(parametersOf(bus, QvOpCode::setQvAddress).size(), 3u) << "the broadcast is sent as often as the client repeats it";

  auto found = test::runTask(handler.getDevice(AddressMode::qv_5, addresser));
  // The result has two layers: success says the address could be asked, and the optional inside
  // says whether a device was there. The second is looked at only once the first holds.
  ASSERT_TRUE(found.isSuccess() && found.successResponse()->has_value());
  EXPECT_EQ((*found.successResponse())->serialNumber, serial(41).toString());

  ASSERT_TRUE(test::runTask(handler.deAddress(addresser, serial(41), AddressMode::qv_5)).isSuccess());
  auto gone = test::runTask(handler.getDevice(AddressMode::qv_5, addresser));
  // An address without a device is a success with an empty optional, not an error.
  ASSERT_TRUE(gone.isSuccess());
  EXPECT_FALSE(gone.successResponse()->has_value());
  EXPECT_EQ(test::runTask(QvSerialNumberReader(client).read(AddressMode::pp)), serial(41));
}

// Devices sent back to PP on a line of addressed ones: each stays on the line, two at PP answer
// together (a collision, not a lost device), and addressing takes each away again by its serial
// number.
TEST_F(BusOnSimulator, DevicesThatMeetAtOneAddressBothStayOnTheLine) {
  makeStandardDevice(bus.addDevice(busCode(AddressMode::qv_1)), serialBytes(51), "VAV-Compact");
  makeStandardDevice(bus.addDevice(busCode(AddressMode::qv_2)), serialBytes(52), "Heat meter");
  open(BaudRate::cbr_9600);
  QvBusAddresserHandlerImpl handler(std::make_shared<FastBus>(), std::make_shared<NoClose>());
  auto addresser = std::make_shared<QvBusAddresserImpl>(client, link);
  // The serial number picks the device that moves, and the address says where it is now. After
  // both calls the two devices share PP.
  ASSERT_TRUE(test::runTask(handler.deAddress(addresser, serial(51), AddressMode::qv_1)).isSuccess());
  ASSERT_TRUE(test::runTask(handler.deAddress(addresser, serial(52), AddressMode::qv_2)).isSuccess());
  auto both = test::runTask(handler.getDevice(AddressMode::pp, addresser));
  ASSERT_TRUE(both.isError()) << "two devices at PP answered as one";
  EXPECT_TRUE(both.errorResponse()->is<BusCollisionException>()) << both.errorResponse()->toString();

  // Two devices listen at PP, so the address alone cannot tell them apart. Each call must move the
  // one with the given serial number, and the lookups below would show a swap.
  ASSERT_TRUE(test::runTask(handler.setAddress(AddressMode::qv_3, addresser, serial(51))).isSuccess());
  ASSERT_TRUE(test::runTask(handler.setAddress(AddressMode::qv_5, addresser, serial(52))).isSuccess());
  for (const auto& [address, block] : {std::pair{AddressMode::qv_3, 51}, std::pair{AddressMode::qv_5, 52}}) {
    auto found = test::runTask(handler.getDevice(address, addresser));
    ASSERT_TRUE(found.isSuccess() && found.successResponse()->has_value()) << toString(address);
    EXPECT_EQ((*found.successResponse())->serialNumber, serial(block).toString());
  }
}

// A device sent back to PP on a line of addressed devices knows the bus speeds, not the service
// plug's: the scan's fast PP step does not take it for a point-to-point connection and the
// addressed devices stay listed.
TEST_F(BusOnSimulator, ADeAddressedDeviceDoesNotHideTheAddressedOnes) {
  makeStandardDevice(bus.addDevice(busCode(AddressMode::qv_1)), serialBytes(61), "VAV-Compact");
  makeStandardDevice(bus.addDevice(busCode(AddressMode::qv_4)), serialBytes(64), "VAV-Compact");
  auto& pp = bus.addDevice(busCode(AddressMode::pp));
  makeStandardDevice(pp, serialBytes(62), "Heat meter");
  // Without 38400 among their speeds the devices cannot hear the fast PP step. The device at PP
  // therefore stays silent there, and the pass goes on to the QV addresses at 9600.
  for (auto code : {busCode(AddressMode::qv_1), busCode(AddressMode::qv_4), busCode(AddressMode::pp)})
    bus.withDevice(code, [](qvbus::Device& d) { d.speeds = {1200, 9600}; });
  open(BaudRate::cbr_38400);
  QvBusScannerHandlerImpl handler(std::make_shared<FastBus>(), std::make_shared<ShortWait>());
  auto scanner = QvBusScannerImpl::create(link, client);
  std::vector<QvDevice> devices;
  ASSERT_TRUE(scanOnePass(handler, scanner, devices));
  handler.stopScanningAddresses();
  std::vector<AddressMode> listed;
  for (const auto& d : devices) listed.push_back(d.addressMode);
  // The device at PP is not listed in this pass: the slow PP step could reach it at 1200, but the
  // pass ends at qv_16 once QV devices have been found.
  EXPECT_EQ(listed, (std::vector<AddressMode>{AddressMode::qv_1, AddressMode::qv_4}));
}

}  // namespace
}  // namespace halvex::usb

namespace halvex::usb {
namespace {

// A serial-number read (7 data bytes) that the device answers after the client gave up on it, and
// a 3-byte peek sent right after: whether the late answer comes ahead of the peek's echo or while
// the peek waits for its own answer, the peek gets the memory, and every call after it its own.
TEST_F(BusOnSimulator, ALateAnswerNeverBecomesTheNextRequestsAnswer) {
  struct Case {
    const char* name;
    qvbus::Fault late;
    bool peekFirstUnanswered;  // the peek's first send waits in vain: the late answer lands in its wait
  } cases[] = {{"the line waits for the late answer", qvbus::Fault::late(900ms), false},
               {"the late answer lands in the next exchange", qvbus::Fault::lateAside(900ms), true}};
  auto& device = bus.addDevice(busCode(AddressMode::pp));
  makeStandardDevice(device, serialBytes(51), "VAV-Compact");
  // Three bytes against the seven of a serial number, with values of their own, so a mixed-up
  // answer differs in both length and content.
  for (uint32_t i = 0; i < 3; ++i) device.memory[0x0300 + i] = static_cast<uint8_t>(0xA0 + i);
  open(BaudRate::cbr_1200);
  const Bytes memory{0xA0, 0xA1, 0xA2};
  // At 1200 baud an answer may take 600 ms: the late one comes 300 ms after that, and the peek's
  // unanswered first send waits until 600 ms after it left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bus.injectFault(busCode(AddressMode::pp), c.late);
    // The 1 limits the read to a single try. With its usual repeats the reader would still be
    // listening when the late answer comes, and no stray answer would be left for the next
    // request.
    EXPECT_THROW(test::runTask(QvSerialNumberReader(client).read(AddressMode::pp, 1)), ConnectionToDeviceLostException);
    if (c.peekFirstUnanswered) bus.injectFault(busCode(AddressMode::pp), qvbus::Fault::silent());
    EXPECT_EQ(test::runTask(QvPeekInvoker(client, AddressMode::pp).invoke(0x0300, 3)), memory);
    // One leftover answer would shift each following exchange by one. Alternating the two kinds of
    // request makes such a shift visible, since each call would then get the answer meant for the
    // other kind.
    for (int call = 0; call < 6; ++call) {
      if (call % 2 == 0) EXPECT_EQ(test::runTask(QvPeekInvoker(client, AddressMode::pp).invoke(0x0300, 3)), memory) << call;
      else EXPECT_EQ(test::runTask(QvSerialNumberReader(client).read(AddressMode::pp)), serial(51)) << call;
    }
    // The late answer has come by now; nothing of it is left for the next case.
    ASSERT_TRUE(test::processEventsUntil([&] {
      for (const auto& r : bus.received())
        if (!r.answered && r.telegram.at(1) == QvOpCode::getSeriesNo) return false;
      return true;
    }));
  }
}

}  // namespace
}  // namespace halvex::usb
