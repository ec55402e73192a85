/*
 * Drives DeviceServices end to end over a pseudo-terminal: a test puts simulated devices on the
 * bus, connects through the USB connector, then reads or writes data points and compares them with
 * what the device holds. The base fixture owns the bus, the channel wrapper, the connector and the
 * services, rebuilt for each test. Devices go on the bus before connect(), which identifies the
 * device and finds its profile. Some tests also reach into the simulator with withDevice, to check
 * stored bytes or change them behind the services' back. The derived fixture adds a log capture
 * that lives for its whole suite and searches the captured lines for private values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "application/debug_data/debug_data_service.h"
#include "application/device_data/device_data_request.h"
#include "application/device_data/device_data_service.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "device_communication/device/device_services.h"
#include "domain/profiles/device_profile/device_property_extensions.h"
#include "infrastructure/platform/platform_services_impl.h"
#include "qvbus_simulator/profile_device.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "shared/logging/capturing_appender.h"
#include "shared/logging/logger_context.h"
#include "shared/logging/logger_factory_instance.h"
#include "simulated_bus_actuator.h"
#include "support/event_loop.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"

namespace halvex::usb {
namespace {

// DeviceServices over a USB connector whose gateway is the simulator's pseudo-terminal.
class DeviceServicesOnSimulator : public ::testing::Test {
protected:
  // The bus and its pseudo-terminal already exist here, since the fixture's members are built
  // before SetUp runs.
  void SetUp() override { test::runTask(connector->open()); }
  // Closes the channel while the bus is still alive; the members are destroyed only after
  // TearDown.
  void TearDown() override { test::runTask(wrapper->close()); }

  // A failed connection is recorded with ADD_FAILURE, which does not stop the test, so the null
  // result has to be caught by the caller with ASSERT_TRUE(device). The fatal ASSERT macros cannot
  // be used here because they need a function returning void.
  std::shared_ptr<HalvexDevice> connect() {
    auto connected = test::runTask(services.connectToDevice());
    if (!connected.isSuccess()) {
      ADD_FAILURE() << connected.errorResponse()->toString();
      return nullptr;
    }
    return *connected.successResponse();
  }
  // The delivered actuator profile's device on the line with its defaults, connected.
  std::shared_ptr<simulation::ProfileDeviceState> installActuatorOfItsProfile(std::optional<DeviceProfile>& profile,
                                                                              std::shared_ptr<HalvexDevice>& device) {
    // HALVEX_SOURCE_DIR is a string literal joined to the path at compile time. The profile goes
    // out through the parameter because callers look up data points in it afterwards.
    profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", "PROFILE_DDV_01_000001");
    // On this path device stays unset as well, so a null state tells the caller that nothing was
    // installed.
    if (!profile) return nullptr;
    // The empty braces at the end are the map of given values: with none given, the device starts
    // with its defaults.
    auto state = simulation::installProfileDevice(bus, busCode(AddressMode::pp), *profile,
                                                  {test::SimulatedBusActuator::serialNumber(), test::SimulatedBusActuator::kType, {}});
    // The device must be on the line before this call. A failed connection still returns the
    // state, so callers check device separately.
    device = connect();
    return state;
  }

  // Must stay the first member: the wrapper's initializer calls slavePath(), and members are built
  // in the order they are declared. Destruction runs the other way round, so the bus outlives
  // everything that talks through it.
  qvbus::Simulator bus;
  std::shared_ptr<YknSerialChannelWrapper> wrapper =
      std::make_shared<YknSerialChannelWrapper>(UsbGateway{bus.slavePath(), "YKN", "sim"});
  // Shares the wrapper with the fixture, which is how TearDown can close the channel directly.
  std::shared_ptr<UsbDeviceConnector> connector = std::make_shared<UsbDeviceConnector>(
      wrapper,
      UsbDeviceConnector::Dependencies{std::make_shared<test::BusActuatorProfiles>(),
                                       UiProfileRepositoryImpl::deliveredOnly(), makeConnectionStateListener(), nullptr},
      [] {});
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  // The tests use these services only to connect and to read and write configurations; the last
  // two dependencies are left null.
  DeviceServices services{{connector, std::make_shared<cloud::OfflineLogSearchEventsService>(),
                           std::make_shared<OfflineDeviceDataService>(), std::make_shared<WakelockServiceImpl>(),
                           std::make_shared<DebugDataServiceImpl>(connectionType), nullptr, nullptr}};
};

// The values expected before the write, 4200 and "Actuator 7", are those
// SimulatedBusActuator::install puts in the device, so the two have to be changed together.
TEST_F(DeviceServicesOnSimulator, ConnectsReadsWritesAndReadsBackABusActuator) {
  test::SimulatedBusActuator::install(bus, busCode(AddressMode::pp));
  auto device = connect();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->deviceProfile()->name(), "PROFILE_DDV_01_000001");
  EXPECT_EQ(device->physicalChannel(), PhysicalChannel::servicePlug);
  EXPECT_EQ(device->metadata()->deviceType(), test::SimulatedBusActuator::kType);
  EXPECT_EQ(device->metadata()->serialNumber(), test::SimulatedBusActuator::serialNumber());

  const auto profile = device->deviceProfile();
  auto readable = profile->getQvProperties(PhysicalChannel::servicePlug);
  auto read = test::runTask(services.readConfiguration(device, {}, readable));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  // A reference into the read result, so read has to stay alive as long as values is used.
  const auto& values = read.successResponse()->propertyToValue();
  // Equal sizes mean no data point was left out: a read can succeed and still lack a value for a
  // data point the device refused.
  EXPECT_EQ(values.size(), readable.size());
  auto setPoint = *profile->getDevicePropertyByName("SetPoint");
  EXPECT_EQ(*values.get(setPoint), DevicePropertyValue(NumberPropertyValue{4200}));
  EXPECT_EQ(*values.get(*profile->getDevicePropertyByName("DeviceName")),
            DevicePropertyValue(StringPropertyValue{"Actuator 7"}));

  // 7350 differs from the initial 4200, so the read below cannot pass on the old value.
  auto written = test::runTask(services.writeConfiguration(std::nullopt, device, {{setPoint, NumberPropertyValue{7350}}}, {},
                                                           std::nullopt));
  ASSERT_TRUE(written.isSuccess()) << written.errorResponse()->toString();
  auto again = test::runTask(services.readConfiguration(device, {}, {setPoint}));
  ASSERT_TRUE(again.isSuccess());
  EXPECT_EQ(*again.successResponse()->propertyToValue().get(setPoint), DevicePropertyValue(NumberPropertyValue{7350}));
}


// Covers the whole readable profile: each data point is expected to hold a given value, something
// the device reports of itself, its default or zero.
TEST_F(DeviceServicesOnSimulator, ADeviceMadeFromTheDeliveredProfileReadsItsDefaultsAndGivenValues) {
  const auto profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", "PROFILE_DDV_01_000001");
  ASSERT_TRUE(profile);
  // The values are chosen to differ in form: a negative number (-75), a fraction (980.25), free
  // text, an IP address and a small whole number. Each has to survive being turned into bytes and
  // back.
  const std::map<std::string, DevicePropertyValue> given{
      {"SetPoint", NumberPropertyValue{1234}},        {"ActualPosition", NumberPropertyValue{-75}},
      {"AirflowMax", NumberPropertyValue{980.25}},    {"DeviceName", StringPropertyValue{"Plant room"}},
      {"ModuleIpAddress", StringPropertyValue{"10.1.2.3"}}, {"ControlMode", NumberPropertyValue{2}},
  };
  // The given map takes precedence over the profile's defaults for the names it holds.
  simulation::installProfileDevice(
      bus, busCode(AddressMode::pp), *profile,
      {test::SimulatedBusActuator::serialNumber(), test::SimulatedBusActuator::kType, given});
  auto device = connect();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->deviceProfile()->name(), profile->name());
  EXPECT_EQ(device->metadata()->serialNumber(), test::SimulatedBusActuator::serialNumber());
  EXPECT_EQ(device->metadata()->deviceType(), test::SimulatedBusActuator::kType);

  const auto readable = profile->getQvProperties(PhysicalChannel::servicePlug);
  auto read = test::runTask(services.readConfiguration(device, {}, readable));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  const auto& values = read.successResponse()->propertyToValue();
  EXPECT_EQ(values.size(), readable.size());
  // What the device says of itself, and how the application shows the blank bytes of the text
  // data points that have no default.
  const std::map<std::string, DevicePropertyValue> fromTheDevice{
      {"DeviceQvAddress", NumberPropertyValue{static_cast<double>(number(AddressMode::pp))}},
      {"DeviceQvSerialNumber", SerialNumberPropertyValue{test::SimulatedBusActuator::serialNumber()}},
      {"DeviceType", StringPropertyValue{test::SimulatedBusActuator::kType}},
      {"FirmwareVersion", StringPropertyValue{"0 V00.00-0000"}},
      {"ModuleMacAddress", StringPropertyValue{"00:00:00:00:00:00"}},
      {"HardwareKey", StringPropertyValue{"00000000000000"}},
  };
  // The order of the branches is the order of precedence. SetPoint is in the given map, so 1234 is
  // expected whether or not the profile has a default for it; a default counts only for names in
  // neither map.
  for (const auto& property : readable) {
    SCOPED_TRACE(property.name);
    const auto value = values.get(property);
    // Stops the test at the first data point without a value, before the dereferences below.
    ASSERT_TRUE(value);
    if (auto it = given.find(property.name); it != given.end()) {
      EXPECT_EQ(*value, it->second);
    } else if (auto own = fromTheDevice.find(property.name); own != fromTheDevice.end()) {
      EXPECT_EQ(*value, own->second);
    } else if (property.defaultValue) {
      EXPECT_EQ(*value, *property.defaultValue);
    } else {
      // Only numeric data points may get this far. A text data point without a default belongs in
      // fromTheDevice, because its blank bytes do not read as the number 0.
      EXPECT_EQ(*value, DevicePropertyValue(NumberPropertyValue{0}));
    }
  }
  // At least one data point is checked against its default.
  EXPECT_TRUE(std::any_of(readable.begin(), readable.end(), [](const DeviceProperty& p) { return p.defaultValue.has_value(); }));
}

// The demo heat meter as scripts/run sets it up: a read gives its brokered meter an identity of its
// own, so the meter's samples can go up; the room sensor, answering a zero serial number, has none.
TEST_F(DeviceServicesOnSimulator, TheHeatMetersReadGivesItsMeterACloudIdentity) {
  const auto profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", "PROFILE_DDV_03_000210");
  ASSERT_TRUE(profile);
  // The meter's serial number ends in 45680-090-014 while the device itself is installed with
  // 45679-090-013, so the check at the end can tell which of the two the request carries.
  const std::map<std::string, DevicePropertyValue> given{
      {"NfcChipIdentification", StringPropertyValue{"04A1B2C3D4E5F6"}},
      {"NfcSecurityIdentificationCode", StringPropertyValue{"5EC1C0DE"}},
      {"MeterSerialNumber", SerialNumberPropertyValue{SerialNumber::fromString("12233-45680-090-014")}},
  };
  simulation::installProfileDevice(bus, busCode(AddressMode::pp), *profile,
                                   {SerialNumber::fromString("12233-45679-090-013"), "Simulated heat meter", given});
  auto device = connect();
  ASSERT_TRUE(device);
  // Asks for all of the profile's properties, not just those of the service plug, since the
  // request is built from this one read result.
  auto read = test::runTask(services.readConfiguration(device, {}, profile->properties()));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  const auto requests = device_data::DeviceDataRequestFactory().createBrokeredSlaveSamplesRequests(*read.successResponse());
  // The factory returns a variant; get_if gives null when it holds something other than requests,
  // and the assertion then prints what was read.
  const auto* made = std::get_if<std::vector<device_data::DeviceDataRequest>>(&requests);
  ASSERT_TRUE(made) << read.successResponse()->toString();
  // Fatal, because front() on an empty vector is undefined.
  ASSERT_EQ(made->size(), 1u);
  EXPECT_EQ(made->front().deviceInfo.serialNumber, "12233-45680-090-014");
}

// A written value lands in the device's bytes and reads back; a value the device then changes
// itself (a measurement moving) is what the next read gets.
TEST_F(DeviceServicesOnSimulator, AValueWrittenToAProfileDeviceLandsInItsBytesAndReadsBack) {
  std::optional<DeviceProfile> profile;
  std::shared_ptr<HalvexDevice> device;
  // The state is kept because the loop needs it twice: to look at the bytes of a data point read
  // by command, and to change values in the device.
  const auto state = installActuatorOfItsProfile(profile, device);
  ASSERT_TRUE(profile && state && device);
  // One data point per place a device keeps its data: a data pool, memory, its own command.
  const struct {
    // value is written through the services; changed is set directly in the device afterwards.
    // They must differ, or the last read would prove nothing.
    const char* name;
    DevicePropertyValue value, changed;
  } cases[] = {
      {"SetPoint", NumberPropertyValue{7350}, NumberPropertyValue{4321}},
      {"ModuleIpAddress", StringPropertyValue{"192.168.44.7"}, StringPropertyValue{"10.0.0.9"}},
      {"ControlMode", NumberPropertyValue{1}, NumberPropertyValue{2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto property = *profile->getDevicePropertyByName(c.name);
    auto written = test::runTask(services.writeConfiguration(std::nullopt, device, {{property, c.value}}, {}, std::nullopt));
    ASSERT_TRUE(written.isSuccess()) << written.errorResponse()->toString();
    qvbus::Bytes held;
    // Copies the bytes out of the simulated device, so the comparison can be made after the
    // callback has ended.
    bus.withDevice(busCode(AddressMode::pp), [&](qvbus::Device& d) {
      // The pool is tested first, then the address; a data point with neither is served by a
      // command of its own.
      if (property.poolId) {
        held = d.pools[static_cast<uint32_t>(*property.poolId)];
      } else if (property.readOperation->address) {
        // Memory holds one byte per address: a data point of 4 bytes at address 100 would be
        // gathered from 100 to 103, in that order.
        for (int64_t i = 0; i < property.numberOfBytes; ++i)
          held.push_back(d.memory[static_cast<uint32_t>(*property.readOperation->address + i)]);
      } else {
        // Bytes of command data points live in the profile state, keyed by the operation code of
        // the read, and not in the device's pools or memory.
        held = state->commandData[property.readOperation->opCode];
      }
    });
    // Shows that the write reached the place where the data point is kept, which reading it back
    // would not show by itself.
    EXPECT_EQ(held, DevicePropertySerializeExtension::serialize(property, c.value));
    auto again = test::runTask(services.readConfiguration(device, {}, {property}));
    ASSERT_TRUE(again.isSuccess()) << again.errorResponse()->toString();
    EXPECT_EQ(*again.successResponse()->propertyToValue().get(property), c.value);

    // Bypasses the services, so the next read passes only if it fetches from the device again. For
    // SetPoint, 7350 was written and read back, 4321 is set here, and 4321 has to come back.
    bus.withDevice(busCode(AddressMode::pp), [&](qvbus::Device& d) { simulation::setProfileValue(d, *state, property, c.changed); });
    auto changed = test::runTask(services.readConfiguration(device, {}, {property}));
    ASSERT_TRUE(changed.isSuccess()) << changed.errorResponse()->toString();
    EXPECT_EQ(*changed.successResponse()->propertyToValue().get(property), c.changed);
  }
}

// Two actuators of the delivered profile, one with a wandering position, both addressed to new
// places: the measurement follows its device there (it once looked for it at the old address and
// ended the simulator), and both devices read at their new addresses.
TEST_F(DeviceServicesOnSimulator, AddressedDevicesReadAtTheirNewAddressesWithTheirMovingValues) {
  const auto profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", "PROFILE_DDV_01_000001");
  ASSERT_TRUE(profile);
  // Both devices share type and profile, so this serial number is what tells the second from the
  // first.
  const SerialNumber second(1, 22, 33, 4, 5681, 0, 90, 15);
  // The state of this device is kept because the wandering entry below refers to it; the second
  // device does not wander and needs none.
  auto first = simulation::installProfileDevice(bus, busCode(AddressMode::qv_1), *profile,
                                                {test::SimulatedBusActuator::serialNumber(), test::SimulatedBusActuator::kType, {}});
  simulation::installProfileDevice(bus, busCode(AddressMode::qv_4), *profile, {second, test::SimulatedBusActuator::kType, {}});
  const auto position = *profile->getDevicePropertyByName("ActualPosition");
  // The position of the first device moves between 2000 and 6000.
  const std::vector<simulation::WanderingValue> wandering{{first, position, 2000, 6000}};

  auto addresser = connector->buildQvBusAddresser();
  // Devices are picked by serial number, not by their present address. The new addresses, 3 and 6,
  // are different from the old ones, 1 and 4, so neither move lands on an occupied place.
  test::runTask(addresser->setAddress(test::SimulatedBusActuator::serialNumber(), AddressMode::qv_3));
  test::runTask(addresser->setAddress(second, AddressMode::qv_6));
  // Half a swing on: the position is at its high end.
  simulation::wander(bus, wandering, 45);

  for (const auto& [address, serial] : {std::pair{AddressMode::qv_3, test::SimulatedBusActuator::serialNumber()},
                                        std::pair{AddressMode::qv_6, second}}) {
    SCOPED_TRACE(toString(address));
    // Selects which of the two devices the next connect() reaches, so it has to be set first.
    connector->setAddressMode(address);
    auto device = connect();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->metadata()->serialNumber(), serial);
    auto read = test::runTask(services.readConfiguration(device, {}, {position}));
    ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
    // Only the first device wanders, so only its position is known here; for the second, a
    // successful read is enough.
    if (address == AddressMode::qv_3) {
      EXPECT_EQ(*read.successResponse()->propertyToValue().get(position), DevicePropertyValue(NumberPropertyValue{6000}));
    }
  }
  // No serial number at an old address shows that the devices were moved and not answering in both
  // places.
  for (auto old : {AddressMode::qv_1, AddressMode::qv_4})
    EXPECT_FALSE(test::runTask(addresser->getSerialNumberForAddress(old)).has_value()) << toString(old) << " still answers";
}

// A data pool the device's firmware refuses: the configuration read goes on and leaves only that
// data point without a value.
TEST_F(DeviceServicesOnSimulator, ARefusedPoolLeavesOnlyItsDataPointUnread) {
  std::optional<DeviceProfile> profile;
  std::shared_ptr<HalvexDevice> device;
  // The helper returns null when the profile did not load, so this check also covers the use of
  // profile below.
  ASSERT_TRUE(installActuatorOfItsProfile(profile, device));
  ASSERT_TRUE(device);
  const auto readable = profile->getQvProperties(PhysicalChannel::servicePlug);
  std::optional<DeviceProperty> refused;
  // Picks the first readable data point held in a pool, passing over pools 50003 and 50006; the
  // test on refused keeps later matches from replacing it.
  for (const auto& p : readable)
    if (p.poolId && *p.poolId != 50003 && *p.poolId != 50006 && !refused) refused = p;
  ASSERT_TRUE(refused);
  // Removed only after connecting, so the connection itself was made with all pools in place.
  bus.withDevice(busCode(AddressMode::pp), [&](qvbus::Device& d) { d.pools.erase(static_cast<uint32_t>(*refused->poolId)); });
  auto read = test::runTask(services.readConfiguration(device, {}, readable));
  ASSERT_TRUE(read.isSuccess()) << "one refused pool fails the whole read: " << read.errorResponse()->toString();
  const auto& values = read.successResponse()->propertyToValue();
  EXPECT_FALSE(values.contains(*refused)) << refused->name << " has a made-up value";
  // Exactly one value may be missing. This relies on the chosen pool serving no other readable
  // data point.
  EXPECT_EQ(values.size(), readable.size() - 1);
}

// Wraps the wait in a Task, so that runTask can run it from a function that is not a coroutine.
QCoro::Task<void> loggingReady() { co_await logging::LoggerContextInstance::asyncInitializationDone(); }

// Lets hex text match whatever case it was printed in: "A1B2" becomes "a1b2". The cast to unsigned
// char is needed because tolower is undefined for negative char values.
std::string lowered(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The same rig with every log line of the program captured down to debug.
class PrivacyLogOnSimulator : public DeviceServicesOnSimulator {
protected:
  // Runs once, before the suite's first test. The port name is set before the context is fetched,
  // the factory is registered before the rule that names it, and the tests start only when logging
  // is ready.
  static void SetUpTestSuite() {
    logging::LoggerContextInstance::setChannelPortName(logging::test::uniquePortName("bus_privacy"));
    auto context = logging::LoggerContextInstance::get();
    context->registerAppenderFactory("Capture", std::make_shared<logging::test::CapturingAppenderFactory>(sink()));
    // The name must match the one the appender factory was registered under.
    logging::Rule rule("Capture");
    rule.minLevel = logging::LogLevel::debug;
    context->addRule(rule);
    test::runTask(loggingReady());
  }
  static std::shared_ptr<logging::test::CapturedLines> sink() {
    // Created on first use and shared by the suite, so lines pile up from one test or case to the
    // next.
    static auto lines = std::make_shared<logging::test::CapturedLines>();
    return lines;
  }
  // Lines keep their order: once this marker is in, every line logged before it is.
  static std::vector<std::string> linesSoFar(const std::string& marker) {
    // Each marker must be new to the sink: a repeated one would be found at once, before the
    // latest lines had arrived.
    logging::LoggerFactoryInstance::getLoggerByName("PrivacyLogOnSimulator")->info("{Marker}", {marker});
    // If the marker does not arrive, the failure is recorded and the lines captured so far are
    // still returned.
    EXPECT_TRUE(test::processEventsUntil([&] { return sink()->containsMessage(marker); }));
    return sink()->lines();
  }
};

// A privacy-relevant data point read or written over the bus: the byte-level lines show it hidden, and no
// line shows its bytes in any of the forms the bus logs print, nor its value as text. The delivered
// actuator's hardware key is read by its own command; a data pool and memory data point flagged
// privacy-relevant here cover the other two ways a data point travels.
TEST_F(PrivacyLogOnSimulator, APrivacyDataPointIsNamedButItsBytesNeverLogged) {
  const auto profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", "PROFILE_DDV_01_000001");
  ASSERT_TRUE(profile);
  const struct {
    const char* name;
    DevicePropertyValue value;
    // False means that the device gets the value at installation and it is only read; true means
    // that it is written over the bus first.
    bool written;
  } cases[] = {
      {"HardwareKey", StringPropertyValue{"A1B2C3D4E5F607"}, false},
      {"SetPoint", NumberPropertyValue{7351}, true},
      {"ModuleIpAddress", StringPropertyValue{"203.117.89.241"}, true},
  };
  // Holds only the values that are not written, here the hardware key; the other two data points
  // start with their defaults.
  std::map<std::string, DevicePropertyValue> given;
  for (const auto& c : cases)
    if (!c.written) given.emplace(c.name, c.value);
  simulation::installProfileDevice(bus, busCode(AddressMode::pp), *profile,
                                   {test::SimulatedBusActuator::serialNumber(), test::SimulatedBusActuator::kType, given});
  auto device = connect();
  ASSERT_TRUE(device);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto property = *profile->getDevicePropertyByName(c.name);
    // Both sides must agree: the hardware key has to come flagged in the profile, and the other
    // two must not be.
    ASSERT_EQ(property.name == "HardwareKey", property.privacy);  // the delivered flag
    // Changes the local copy only. The services see the flag because this copy is what is passed
    // to them.
    property.privacy = true;
    if (c.written) {
      auto written = test::runTask(services.writeConfiguration(std::nullopt, device, {{property, c.value}}, {}, std::nullopt));
      ASSERT_TRUE(written.isSuccess()) << written.errorResponse()->toString();
    }
    auto read = test::runTask(services.readConfiguration(device, {}, {property}));
    ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
    const auto value = *read.successResponse()->propertyToValue().get(property);
    // It did travel: a written value reads back, the key is the device's own and not blank.
    if (c.written) ASSERT_EQ(value, c.value);
    else ASSERT_NE(toString(value).find("A1B2C3D4E5F6"), std::string::npos) << toString(value);

    // Built from the value that was read, so the search looks for the bytes that really travelled.
    const auto bytes = DevicePropertySerializeExtension::serialize(property, value);
    std::string spaced;
    // Puts a space between bytes but not before the first: 0x1C and 0xB7 give "1C B7", where the
    // unspaced form is "1CB7".
    for (auto b : bytes) spaced += (spaced.empty() ? "" : " ") + hexText({b});
    const auto list = byteListText(bytes);
    // Cutting the first and last character off the list text leaves its inside, so the bytes are
    // also found within a longer list.
    const std::string forms[] = {lowered(hexText(bytes)), lowered(spaced), list.substr(1, list.size() - 2),
                                 lowered(toString(value))};
    // Without this the search would pass even if no bus line had been captured at all.
    bool named = false;
    for (const auto& line : linesSoFar(std::string("Done with ") + c.name)) {
      // All lines since the suite's start are searched, including those from installing and
      // connecting, so the value may not show up there either.
      for (const auto& form : forms) EXPECT_EQ(lowered(line).find(form), std::string::npos) << form << " in " << line;
      named = named || line.find(kHiddenBytesText) != std::string::npos;
    }
    EXPECT_TRUE(named) << "no bus line shows " << c.name << "'s bytes hidden";
  }
}

}  // namespace
}  // namespace halvex::usb
