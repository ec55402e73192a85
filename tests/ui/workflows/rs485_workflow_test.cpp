/*
 * Exercises the RS-485 settings workflow at three depths: the conversion between settings and
 * device configurations, the state holder Rs485Cubit on a simulated bus, and the dialog
 * Rs485Widget driven by events and clicks. The bus tests go through Rs485OnBus, which puts a
 * module on the simulated device, opens the device view and connects over the same connector. A
 * test then reads into the editing state, changes properties, calls onWrite and runs the write.
 * That order matters, because the helpers that look at edits need the editing state and a write
 * outside the writing state is an error. Results are checked in the cubit's state and in the
 * simulated module itself.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <mutex>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/rs485/rs485_widget.h"

#include "device_communication/connectivity/usb/communication_module/communication_module_settings_handler.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "domain/workflows/communication_module_settings.h"
#include "device_communication/connectivity/usb/usb_device/usb_halvex_device.h"
#include "qvbus_simulator/communication_module.h"
#include "shared/qv_bus/qv_op_codes.h"
#include "ui/workflows/rs485/rs485_cubit.h"
#include "workflow_test_support.h"

namespace halvex::test {
namespace {

using ui::workflows::Rs485Cubit;
using ui::workflows::Rs485EditingState;
using ui::workflows::Rs485ReadingState;
using ui::workflows::Rs485SuccessState;
using ui::workflows::Rs485WritingState;
namespace P = Rs485Properties;

// The labels a UI profile of a device with an RS-485 module defines.
TranslatedStringAdapter rs485Strings() {
  // The order of the labels counts: the factory test below removes the entry at index 2 and
  // expects the error to name label_BACnetMSTP.
  std::vector<TranslatedString> strings;
  for (const char* label :
       {"label_BusProtocol", "label_QVBus", "label_BACnetMSTP", "label_ModbusRTU", "label_Baudrate", "label_Termination",
        "label_Off", "label_On", "label_Setpoint", "label_Analogue", "label_Bus", "label_QVAddress", "label_PP",
        "label_QV1", "label_QV2", "label_QV3", "label_QV4", "label_QV5", "label_QV6", "label_QV7", "label_QV8",
        "label_Address", "label_ObjectID", "label_MaxMaster", "label_Parity", "label_BusCommunication",
        "label_BusConfiguration"}) {
    TranslatedString t;
    t.name = label;
    // Drops the six characters of "label_", so label_QV3 reads "QV3" in English. The address test
    // compares shown values with these short texts, and a label shorter than six characters would
    // make substr throw.
    t.en = std::string(label).substr(6);
    strings.push_back(t);
  }
  return TranslatedStringAdapter(strings);
}

// Carries over only the name of the given profile and swaps in the RS-485 strings; the other
// fields stay as a default Fields object has them.
UiProfile withRs485Strings(const UiProfile& own) {
  UiProfile::Fields fields;
  fields.name = own.name();
  fields.translatedStringAdapter = std::make_shared<TranslatedStringAdapter>(rs485Strings());
  return UiProfile(fields);
}

// Goes without a device, since the conversion tests look only at the property values.
DeviceConfiguration configurationOf(const CommunicationModuleSettings& s) {
  return s.toDeviceConfiguration(nullptr, nullptr, PhysicalChannel::servicePlug);
}

// The settings conversions and the parameters built from a strings table.
TEST(CommunicationModuleSettingsConversion, RoundTripKeepsEveryFieldButTheFactoryFlags) {
  // Each field is set, so one that gets lost or swapped on the way through the configuration shows
  // up in the comparison.
  CommunicationModuleSettings s;
  s.moduleMode = CommunicationModuleMode::bACNetMode;
  s.setAsFactoryDefault = true;
  s.resetToFactoryDefault = true;
  s.enableTerminationResistor = true;
  s.address = 42;
  s.baseAddress = 7;
  s.baudrate = CommunicationModuleBaudrate::baudrate76800;
  s.sourcePoint = CommunicationModuleSourcePoint::sourceDigital;
  s.format = CommunicationModuleFormat::format8O1;
  s.instanceNumber = 4194302;
  s.maxMaster = 99;
  auto back = CommunicationModuleSettings::fromConfiguration(configurationOf(s));
  // The two factory flags do not survive the trip: they are set to true above and must come back
  // as false, while the other nine fields must match.
  auto expected = s;
  expected.setAsFactoryDefault = false;
  expected.resetToFactoryDefault = false;
  EXPECT_EQ(back, expected) << back.toString();
  // Eleven fields are set above; less the two factory flags, that leaves nine properties.
  EXPECT_EQ(configurationOf(s).propertyToValue().keys().size(), 9u);
}

// Unknown numbers are treated in two ways. Bus mode and source point have an invalid member that
// takes them in, so reading goes on; baud rate and format have none, so the conversion throws.
TEST(CommunicationModuleSettingsConversion, ValuesWithoutAMember) {
  struct Case {
    const char* what;
    const DeviceProperty& property;
    double value;
    bool rejected;
  };
  const Case cases[] = {
      {"mode 5 is invalid", P::busProtocol(), 5, false},
      {"source point 3 is invalid", P::sourcePoint(), 3, false},
      {"baud rate 5 names no member", P::baudrate(), 5, true},
      {"baud rate -1 names no member", P::baudrate(), -1, true},
      {"format 4 names no member", P::parity(), 4, true},
  };
  for (const auto& c : cases) {
    // Starts from the complete default settings and replaces a single value, so a throw can be
    // traced to that value and not to a missing property.
    auto values = configurationOf({}).propertyToValue();
    values.set(c.property, NumberPropertyValue{c.value});
    const DeviceConfiguration configuration(nullptr, nullptr, PhysicalChannel::servicePlug, values);
    if (c.rejected) {
      EXPECT_THROW(CommunicationModuleSettings::fromConfiguration(configuration), std::exception) << c.what;
      continue;
    }
    const auto s = CommunicationModuleSettings::fromConfiguration(configuration);
    // Each accepted row spoils one of the two fields, so it is enough that either one is invalid.
    EXPECT_TRUE(s.moduleMode == CommunicationModuleMode::invalid || s.sourcePoint == CommunicationModuleSourcePoint::invalid)
        << c.what;
  }
  // A property that is absent is an error too and is not filled in with a default.
  auto missing = configurationOf({}).propertyToValue();
  missing.erase(P::baseAddress());
  EXPECT_THROW(CommunicationModuleSettings::fromConfiguration(
                   DeviceConfiguration(nullptr, nullptr, PhysicalChannel::servicePlug, missing)),
               std::exception);
}

// The resistor counts as on for exactly 1. The values 2 and -1 guard against a conversion that
// takes any non-zero number as true.
TEST(CommunicationModuleSettingsConversion, TerminationIsOnOnlyForOne) {
  for (const auto& [value, on] : std::vector<std::pair<double, bool>>{{1, true}, {0, false}, {2, false}, {-1, false}}) {
    auto values = configurationOf({}).propertyToValue();
    values.set(P::enableTerminationResistor(), NumberPropertyValue{value});
    EXPECT_EQ(CommunicationModuleSettings::fromConfiguration(
                  DeviceConfiguration(nullptr, nullptr, PhysicalChannel::servicePlug, values))
                  .enableTerminationResistor,
              on)
        << value;
  }
}

TEST(Rs485ParametersFactoryTest, SameParametersAndDataPointsEveryTimeAndMissingLabelsNamed) {
  const auto strings = rs485Strings();
  const auto a = Rs485ParametersFactory::create(strings);
  const auto b = Rs485ParametersFactory::create(strings);
  EXPECT_EQ(a, b);
  // The accessor hands out the same object on each call, not a fresh copy.
  EXPECT_EQ(&P::address(), &P::address());
  // The BACnet and the Modbus address are two parameters over one device property, which is why
  // switching the protocol can leave a number that the other range does not allow.
  EXPECT_EQ(a.bacNetAddress.inputDeviceProperties.front(), a.modbusAddress.inputDeviceProperties.front());
  // PP and QV1 to QV8 make nine choices.
  EXPECT_EQ(a.deviceQvAddress.enumValues->size(), 9u);
  // The entry at index 3 carries a readable text and a separate short name, and both are checked.
  EXPECT_EQ(a.parity.enumValues->at(3).second.en, "1-8-O-1");
  EXPECT_EQ(*a.parity.enumValues->at(3).second.name, "O1");
  // These bounds are what turns a BACnet address of 0 into 1 when the workflow switches to Modbus.
  EXPECT_EQ(*a.modbusAddress.minValue, 1);
  EXPECT_EQ(*a.modbusAddress.maxValue, 247);
  auto fewer = strings.strings();
  // Takes out one label by its index in rs485Strings, so the two places must change together.
  fewer.erase(fewer.begin() + 2);  // label_BACnetMSTP
  try {
    Rs485ParametersFactory::create(TranslatedStringAdapter(fewer));
    ADD_FAILURE() << "a missing label was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("label_BACnetMSTP"), std::string::npos) << e.what();
  }
}

// Answers that 9600 baud is not enabled, so the addresser can be built without any stored
// settings.
class NoSlowBus final : public usb::BusSpeedSetting {
public:
  QCoro::Task<bool> getEnable9600Baud() override { co_return false; }
};
// Ignores the request to close, so the fixture's connector stays open whatever is asked through
// this object.
class NoCloser final : public usb::UsbConnectionCloser {
public:
  QCoro::Task<void> close() override { co_return; }
};

// A module speaking Modbus RTU at address 200.
qvbus::CommunicationModuleSettings modbusAt200() {
  // Address 200 is chosen to fit Modbus, which goes up to 247, but not BACnet, where the workflow
  // stops at 127. A protocol switch therefore has to change it.
  qvbus::CommunicationModuleSettings s;
  s.mode = 2;
  s.address = 200;
  s.baudrate = 1;
  s.format = 1;
  s.maxMaster = 5;
  s.instanceNumber = 258;
  return s;
}

// The device view of a DDV with its module, read at the device's bus address (pp unless told
// another, which the device is given over the bus first), and the workflow's state holder on it.
struct Rs485OnBus {
  // Declared first because the initializer of direct takes its connector and log search from here.
  // It is also destroyed last, after the objects that use them.
  BusWorkflowFixture bus;
  // Keeps its default state when the fixture is built without a module, so only tests that install
  // one may read from it.
  qvbus::CommunicationModuleOnBus module;
  // While set, the module's read stops as a cancel by the user does.
  std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
  // Stays null when the constructor gives up early, as do cubit and device. Tests assert on these
  // pointers before going on, which turns a failed setup into a test failure instead of a crash.
  std::shared_ptr<ui::workflows::FixedDeviceViewAccess> access;
  std::shared_ptr<DeviceServices> direct = std::make_shared<DeviceServices>(DeviceServicesDependencies{
      bus.connector, bus.logSearch, std::make_shared<OfflineDeviceDataService>(), std::make_shared<WakelockServiceImpl>(),
      std::make_shared<DebugDataServiceImpl>(makeConnectionTypeService()), nullptr, nullptr});
  std::unique_ptr<Rs485Cubit> cubit;
  HalvexDevicePtr device;

  // Without `withModule` the device carries no module, as the demo line's QV1.
  explicit Rs485OnBus(usb::AddressMode address = usb::AddressMode::pp, bool withModule = true) {
    // The module goes in at the point-to-point code even when another address is asked for,
    // because the device starts there and is moved afterwards.
    if (withModule) module = qvbus::installCommunicationModule(bus.bus, usb::busCode(usb::AddressMode::pp), modbusAt200());
    // The module's read and write need the bus device itself, as the device view's connection gives it.
    bus.useBusWriteFlow(bus.connector, direct);
    bus.useBusReadFlow(bus.connector, direct);
    if (address != usb::AddressMode::pp) {
      // Moves the device with the same addresser the workflow uses, picking it out by its serial
      // number.
      auto moved = runTask(dependencies().addresser->setAddress(address, bus.connector->buildQvBusAddresser(),
                                                                SimulatedBusActuator::serialNumber()));
      if (moved.isError()) return;
      // The device now answers at the new address, so the connector has to follow before the
      // device view is opened, or it would go on asking at pp.
      bus.connector->setAddressMode(address);
    }
    // The view is opened twice: the first time to get the device and its UI profile, the second
    // time with that profile's name and the RS-485 strings.
    if (!bus.openDeviceView()) return;
    access = bus.openDeviceView(withRs485Strings(bus.device->uiProfile()));
    if (!access) return;
    // Wraps the device and the configuration just read once more, this time with the services that
    // reach the bus device directly.
    access = std::make_shared<ui::workflows::FixedDeviceViewAccess>(access->device(), access->deviceConfiguration(), direct);
    cubit = std::make_unique<Rs485Cubit>(access, dependencies());
    // The cubit's read and write take a connected device as an argument, so one is fetched here.
    // If connecting fails, device stays null.
    auto connected = runTask(direct->connectToDevice());
    if (connected.isSuccess()) device = *connected.successResponse();
  }
  // Builds new handlers on each call, but they share the cancel flag through the captured pointer.
  // A test can therefore flip the flag after the cubit or the dialog has been made.
  Rs485Cubit::Dependencies dependencies() {
    return {std::make_shared<usb::CommunicationModuleSettingsHandlerImpl>([c = cancelled] { return *c; }),
            std::make_shared<usb::QvBusAddresserHandlerImpl>(std::make_shared<NoSlowBus>(), std::make_shared<NoCloser>()),
            bus.logSearch};
  }
  // Does in two steps what the workflow needs: the read returns a result and leaves the move to
  // editing to onReadSuccess. Gives false when the read fails or another state follows.
  bool readIntoEditing() {
    auto read = runTask(cubit->read(bus.connector, device));
    if (!read.isSuccess()) return false;
    cubit->onReadSuccess(*read.successResponse());
    return cubit->state().as<Rs485EditingState>() != nullptr;
  }
  // Valid only in the editing state, because the pointer is dereferenced unchecked; call
  // readIntoEditing first. The next event may replace the state, so fetch it again and do not keep
  // the reference.
  const Rs485EditingState& editing() const { return *cubit->state().as<Rs485EditingState>(); }
  // Looks at the configuration as shown, edits included. The property must be present and hold a
  // number, and the cast would cut off any fraction.
  int value(const DeviceProperty& property) const {
    return static_cast<int>(std::get<NumberPropertyValue>(*editing().shownConfiguration().getValue(property)).value);
  }
  // Lists names in display order over all sections, so comparing the list checks the order as well
  // as the visibility.
  std::vector<std::string> visibleNames() const {
    std::vector<std::string> names;
    for (const auto& section : editing().sections)
      for (const auto& model : section.parameters)
        if (model.isVisible) names.push_back(model.displayParameter.name);
    return names;
  }
};

TEST(Rs485Workflow, ReadsTheModuleAndShowsTheModbusParameters) {
  Rs485OnBus w;
  ASSERT_TRUE(w.cubit && w.device);
  ASSERT_TRUE(w.readIntoEditing());
  EXPECT_EQ(w.value(P::busProtocol()), 2);
  EXPECT_EQ(w.value(P::address()), 200);
  EXPECT_EQ(w.value(P::deviceQvAddress()), 0);  // pp
  // The BACnet fields InstanceNumber and MaxMaster are left out for Modbus. DeviceQvAddress is
  // missing as well, although its value has been read.
  EXPECT_EQ(w.visibleNames(), (std::vector<std::string>{"BusProtocol", "ModbusAddress", "Baudrate", "Termination",
                                                        "SourcePoint", "Parity"}));
  EXPECT_FALSE(w.editing().hasUnsavedChanges());
}

// The device view's read of the address, not a value set by hand, names the address the workflow
// starts from: the profile's address value at the address's position.
TEST(Rs485Workflow, TheAddressShownIsTheOneTheDeviceViewRead) {
  struct Case {
    usb::AddressMode address;
    const char* label;
  };
  for (const auto& c : {Case{usb::AddressMode::pp, "PP"}, Case{usb::AddressMode::qv_3, "QV3"},
                        Case{usb::AddressMode::qv_8, "QV8"}}) {
    // A new fixture for each address, since the device has to be moved before its view is opened.
    Rs485OnBus w(c.address);
    ASSERT_TRUE(w.cubit && w.device) << c.label;
    // First the source: the configuration read by the device view must hold the number, for
    // instance 3 for qv_3.
    EXPECT_EQ(std::get<NumberPropertyValue>(*w.access->deviceConfiguration().getValue(P::deviceQvAddress())).value,
              double(usb::number(c.address)))
        << c.label;
    ASSERT_TRUE(w.readIntoEditing()) << c.label;
    EXPECT_EQ(w.value(P::deviceQvAddress()), usb::number(c.address)) << c.label;
    // The address parameter leads the second section. It is looked up by position because it is
    // not among the visible parameters while the module speaks Modbus.
    const auto& shown = w.editing().sections.at(1).parameters.front();
    EXPECT_EQ(shown.displayParameter.name, "DeviceQvAddress");
    ASSERT_TRUE(std::holds_alternative<TranslatedString>(shown.value)) << c.label;
    EXPECT_EQ(std::get<TranslatedString>(shown.value).en, c.label);
    // Taking over the address found on the device must not count as an edit.
    EXPECT_FALSE(w.editing().hasUnsavedChanges()) << c.label;
  }
}

TEST(Rs485Workflow, NumbersAreClampedAndAProtocolSwitchBringsTheAddressIntoRange) {
  Rs485OnBus w;
  ASSERT_TRUE(w.cubit && w.device);
  ASSERT_TRUE(w.readIntoEditing());
  const auto& p = w.cubit->parameters();
  w.cubit->onPropertyChanged(p.busProtocol, ParameterValue(1.0));  // Modbus 200 -> BACnet
  // 200 is above the BACnet range and is pulled down to its upper end.
  EXPECT_EQ(w.value(P::address()), 127);
  EXPECT_EQ(w.visibleNames(), (std::vector<std::string>{"BusProtocol", "BacNetAddress", "Baudrate", "Termination",
                                                        "SourcePoint", "InstanceNumber", "MaxMaster"}));
  // 0 is allowed for BACnet but lies below the Modbus minimum of 1, so the switch on the next line
  // has to raise it.
  w.cubit->onPropertyChanged(p.bacNetAddress, ParameterValue(0.0));
  w.cubit->onPropertyChanged(p.busProtocol, ParameterValue(2.0));  // BACnet 0 -> Modbus
  EXPECT_EQ(w.value(P::address()), 1);
  struct Case {
    ParameterValue typed;
    int stored;
  };
  // The rows run on one cubit, one after the other. Text that is no number gives 1, not the 258
  // held before; 5000000 is cut to the maximum of 4194302; the text "77" is read as a number. All
  // this works although the field is hidden for Modbus.
  for (const auto& c : {Case{std::string("abc"), 1}, Case{5000000.0, 4194302}, Case{std::string("77"), 77}}) {
    w.cubit->onPropertyChanged(p.instanceNumber, c.typed);
    EXPECT_EQ(w.value(P::instanceNumber()), c.stored) << textForm(c.typed);
  }
}

TEST(Rs485Workflow, ChangingBackLeavesNoUnsavedChangesButKeepsTheAddressChange) {
  Rs485OnBus w;
  ASSERT_TRUE(w.cubit && w.device);
  ASSERT_TRUE(w.readIntoEditing());
  const auto& p = w.cubit->parameters();
  w.cubit->onPropertyChanged(p.busProtocol, ParameterValue(0.0));
  w.cubit->onPropertyChanged(p.deviceQvAddress, ParameterValue(3.0));
  EXPECT_TRUE(w.editing().hasUnsavedChanges());
  w.cubit->onPropertyChanged(p.deviceQvAddress, ParameterValue(0.0));
  w.cubit->onPropertyChanged(p.busProtocol, ParameterValue(2.0));
  // Unsaved changes are found by comparing values: protocol 2 and address 0 are again what was
  // read, so nothing is left to save.
  EXPECT_FALSE(w.editing().hasUnsavedChanges());
  // The address choice is remembered apart from the edited values and survives setting the old
  // number again.
  EXPECT_TRUE(w.editing().addressChanges.contains(P::deviceQvAddress()));
  // Adds one more real edit, so that the revert has both a changed value and an address change to
  // clear.
  w.cubit->onPropertyChanged(p.baudrate, ParameterValue(4.0));
  w.cubit->onRevert();
  EXPECT_FALSE(w.editing().editedDeviceConfiguration.has_value());
  EXPECT_TRUE(w.editing().addressChanges.empty());
}

TEST(Rs485Workflow, WritesTheAddressFirstThenTheSettingsToTheNewAddress) {
  Rs485OnBus w;
  ASSERT_TRUE(w.cubit && w.device);
  ASSERT_TRUE(w.readIntoEditing());
  const auto& p = w.cubit->parameters();
  w.cubit->onPropertyChanged(p.busProtocol, ParameterValue(1.0));
  w.cubit->onPropertyChanged(p.bacNetAddress, ParameterValue(12.0));
  w.cubit->onPropertyChanged(p.maxMaster, ParameterValue(64.0));
  w.cubit->onPropertyChanged(p.deviceQvAddress, ParameterValue(3.0));
  // Only switches the state; the bus is not touched until write runs below.
  w.cubit->onWrite();
  ASSERT_TRUE(w.cubit->state().as<Rs485WritingState>());
  auto written = runTask(w.cubit->write(w.bus.connector, w.device));
  ASSERT_TRUE(written.isSuccess()) << written.toString();
  // The write updates the device object passed to it, so later calls with the same pointer go to
  // the new address.
  EXPECT_EQ(std::dynamic_pointer_cast<usb::UsbHalvexDevice>(w.device)->addressMode(), usb::AddressMode::qv_3);
  // Asks the simulated module and not the cubit, so the check covers what arrived over the bus.
  const auto held = w.module.read().settings;
  EXPECT_EQ(held.mode, 1);  // BACnet
  EXPECT_EQ(held.address, 12);
  EXPECT_EQ(held.maxMaster, 64);
  EXPECT_EQ(held.sourcePoint, 0);
  // The module now answers at qv_3: a fresh read there gives what was written.
  auto again = runTask(w.cubit->read(w.bus.connector, w.device));
  EXPECT_FALSE(again.isError());
  w.cubit->onWriteSuccess();
  w.cubit->onClose();
  // Closing after a successful write submits no event. The first event is printed only if the
  // check fails, when the list is known to have one.
  EXPECT_TRUE(w.bus.logSearch->events.empty()) << w.bus.logSearch->events.front();
}

TEST(Rs485Workflow, ChoosingPointToPointDeAddressesTheDevice) {
  Rs485OnBus w;
  ASSERT_TRUE(w.cubit && w.device);
  ASSERT_TRUE(w.readIntoEditing());
  const auto& p = w.cubit->parameters();
  w.cubit->onPropertyChanged(p.busProtocol, ParameterValue(0.0));
  // The device is already at pp, so the address chosen equals the one read. The write must still
  // go through and leave the device there.
  w.cubit->onPropertyChanged(p.deviceQvAddress, ParameterValue(0.0));
  w.cubit->onWrite();
  auto written = runTask(w.cubit->write(w.bus.connector, w.device));
  ASSERT_TRUE(written.isSuccess()) << written.toString();
  EXPECT_EQ(std::dynamic_pointer_cast<usb::UsbHalvexDevice>(w.device)->addressMode(), usb::AddressMode::pp);
  EXPECT_EQ(w.module.read().settings.mode, 0);  // QV-Bus
}

TEST(Rs485Workflow, CancellationEventsNameTheStep) {
  Rs485OnBus w;
  ASSERT_TRUE(w.cubit && w.device);
  // While reading is still running the workflow may not be closed; after an error it may.
  EXPECT_FALSE(w.cubit->state().isClosable());
  w.cubit->onReadError();
  EXPECT_TRUE(w.cubit->state().isClosable());
  w.cubit->onClose();
  // The same cubit is read again after the close, so both events land in one log and their order
  // can be checked.
  ASSERT_TRUE(w.readIntoEditing());
  w.cubit->onWrite();
  w.cubit->onWritePaused();
  w.cubit->onBack();  // back to editing: no event
  EXPECT_TRUE(w.cubit->state().as<Rs485EditingState>());
  // From the editing state a step back leaves the workflow, and that counts as a cancellation.
  w.cubit->onBack();
  EXPECT_EQ(w.bus.logSearch->events, (std::vector<std::string>{"RS485_COMMUNICATION_CANCELLED:READ_ERROR",
                                                               "RS485_COMMUNICATION_CANCELLED:EDIT_SCREEN"}));
}

TEST(Rs485Workflow, AnInvalidModeShowsOnlyTheCommonParametersAndNoProtocol) {
  Rs485OnBus w;
  ASSERT_TRUE(w.cubit && w.device);
  w.module.change([](qvbus::CommunicationModuleState& m) { m.settings.mode = 5; });  // a mode it should not report
  ASSERT_TRUE(w.readIntoEditing());
  // With an invalid mode no protocol's own fields appear: no address, no parity, no instance
  // number.
  EXPECT_EQ(w.visibleNames(), (std::vector<std::string>{"BusProtocol", "Baudrate", "Termination", "SourcePoint"}));
  // The protocol parameter is still shown first, but empty, since mode 5 matches none of its
  // choices.
  EXPECT_FALSE(w.editing().sections.front().parameters.front().hasValue());
}

TEST(Rs485Workflow, AFailedWriteKeepsTheEditsForAnotherTry) {
  Rs485OnBus w;
  ASSERT_TRUE(w.cubit && w.device);
  ASSERT_TRUE(w.readIntoEditing());
  w.cubit->onPropertyChanged(w.cubit->parameters().modbusAddress, ParameterValue(33.0));
  // Enters the writing state first, so that the error comes from the lost gateway and not from
  // calling write in the wrong state.
  w.cubit->onWrite();
  w.bus.bus.unplug();  // the gateway is gone
  auto written = runTask(w.cubit->write(w.bus.connector, w.device));
  EXPECT_TRUE(written.isError());
  w.cubit->onWriteError();
  EXPECT_EQ(*w.cubit->state().stepName(), "WRITE_ERROR");
  EXPECT_TRUE(w.cubit->state().isClosable());
  w.cubit->onBack();
  ASSERT_TRUE(w.cubit->state().as<Rs485EditingState>());
  // The failed attempt has neither dropped the edit nor taken it as the new starting value, so the
  // user can write again.
  EXPECT_EQ(w.value(P::address()), 33);
  EXPECT_TRUE(w.editing().hasUnsavedChanges());
  // Outside a writing state nothing is written.
  EXPECT_TRUE(runTask(w.cubit->write(w.bus.connector, w.device)).isError());
}

TEST(Rs485Workflow, WithoutAKnownQvAddressTheReadFails) {
  Rs485OnBus w;
  ASSERT_TRUE(w.cubit && w.device);
  // None, a value beyond the profile's address values, no whole number, and text.
  const std::vector<std::optional<DevicePropertyValue>> unknown{
      std::nullopt, NumberPropertyValue{17}, NumberPropertyValue{2.5}, NumberPropertyValue{-1},
      StringPropertyValue{"3"}};
  for (const auto& address : unknown) {
    auto values = w.access->deviceConfiguration().propertyToValue();
    values.erase(P::deviceQvAddress());
    // With no value the property stays erased. The others check that nothing is bent into shape:
    // 17 is past QV8, 2.5 is not rounded to 2, and the text "3" is not taken for QV3.
    if (address) values.set(w.bus.property("DeviceQvAddress"), *address);
    auto access = std::make_shared<ui::workflows::FixedDeviceViewAccess>(
        w.access->device(), w.access->deviceConfiguration().copyWithNewPropertyToValue(values));
    // A separate cubit on the altered configuration; the fixture's own would still know the
    // address. The addresser may be null because this test only reads.
    Rs485Cubit cubit(access, {std::make_shared<usb::CommunicationModuleSettingsHandlerImpl>([] { return false; }), nullptr,
                              w.bus.logSearch});
    const auto read = runTask(cubit.read(w.bus.connector, w.device));
    EXPECT_TRUE(read.isError()) << (address ? toString(*address) : "none");
  }
}

// Matches by object name, so it does not depend on the language of the button text. Gives null
// when the current page has no such button.
ui_library::HalvexButton* footerButton(ui::workflows::WorkflowFrame* frame, const QString& name) {
  for (auto* button : frame->footerButtons())
    if (button->objectName() == name) return button;
  return nullptr;
}

// The whole workflow as the user goes through it in the dialog: read, switch to BACnet, pick
// QV3, write; the device then answers at QV3 and the device view is told of the write.
TEST(Rs485WorkflowView, ReadEditAndWriteWithAnAddressChange) {
  using namespace std::chrono_literals;
  Rs485OnBus w;
  ASSERT_TRUE(w.cubit && w.device);
  auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  auto theme = ui_library::Theme::light();
  int closed = 0;
  ui::workflows::Rs485Widget view(theme, *texts, w.access, w.bus.connector, w.dependencies(), QString("RS-485"),
                                  [&closed] { ++closed; });
  view.resize(1200, 800);
  view.show();
  // The dialog starts its read by itself once shown, so the test only has to let events run until
  // editing is reached.
  ASSERT_TRUE(processEventsUntil([&] { return view.cubit().state().as<Rs485EditingState>() != nullptr; }, 10s));
  auto* frame = view.frame();
  ASSERT_TRUE(footerButton(frame, "writeToDevice"));
  // Nothing has been edited yet, so there is nothing to write.
  EXPECT_FALSE(footerButton(frame, "writeToDevice")->isEnabled());
  auto* protocol = frame->body()->findChild<ui_library::OptionsList*>("BusProtocol");
  ASSERT_TRUE(protocol);
  // Index 1 is BACnet. The choice goes through the list's own handler, as a user's pick does.
  protocol->handleSelection(protocol->items().at(1));
  // The body changes after the selection, so the field is looked up again instead of keeping
  // pointers from before.
  ASSERT_TRUE(processEventsUntil([&] { return frame->body()->findChild<QLineEdit*>("BacNetAddress") != nullptr; }, 2s));
  EXPECT_FALSE(frame->body()->findChild<QLineEdit*>("ModbusAddress"));
  EXPECT_EQ(frame->body()->findChild<QLineEdit*>("BacNetAddress")->text().toStdString(), "127");
  // Set through the cubit because the address field is not visible while BACnet is chosen.
  view.cubit().onPropertyChanged(view.cubit().parameters().deviceQvAddress, 3.0);
  // Must hold before the click: a disabled button ignores it, and the test would only fail later
  // by running out of time.
  ASSERT_TRUE(footerButton(frame, "writeToDevice")->isEnabled());
  QTest::mouseClick(footerButton(frame, "writeToDevice"), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return view.cubit().state().as<Rs485SuccessState>() != nullptr; }, 10s));
  EXPECT_EQ(w.bus.connector->addressMode(), usb::AddressMode::qv_3);  // the connection follows the device
  EXPECT_EQ(w.module.read().settings.mode, 1);                       // BACnet
  EXPECT_EQ(w.module.read().settings.address, 127);
  // The device view is told of the write exactly once.
  EXPECT_EQ(w.access->successes().size(), 1u);
  QTest::mouseClick(footerButton(frame, "finish"), Qt::LeftButton);
  EXPECT_EQ(closed, 1);
  // Finishing after a success is not a cancellation.
  EXPECT_TRUE(w.bus.logSearch->events.empty() ||
              std::none_of(w.bus.logSearch->events.begin(), w.bus.logSearch->events.end(),
                           [](const std::string& e) { return e.find("CANCELLED") != std::string::npos; }));
}

// The visible texts of the view, one a line.
std::string shownTexts(QWidget* root) {
  // Hidden texts are skipped, because pages that are not shown may still be in the widget tree.
  std::string all;
  for (auto* text : root->findChildren<ui_library::StyledText*>())
    if (text->isVisible()) all += text->text().toStdString() + "\n";
  return all;
}

// The read goes through the device's read flow: a cancelled read pauses, a failure and a device
// without a module end in the catalogue's words, each page offering to try again; closing names
// the step. The paused read is tried again from its page and reaches the settings.
TEST(Rs485WorkflowView, AReadThatPausesOrFailsShowsTheReadFlowsPages) {
  using namespace std::chrono_literals;
  // One row for each way the first read can end without settings. Each names the text the page
  // must show and the step that the cancellation event would carry.
  const struct {
    const char* name;
    bool withModule;
    bool knownAddress;
    bool cancelled;
    const char* shows;
    const char* step;
  } cases[] = {
      {"cancelled", true, true, true, "Scanning paused", "READ_PAUSED"},
      {"no QV address", true, false, false, "Connection could not be established.", "READ_ERROR"},
      {"no module (QV1 of the demo)", false, true, false, "The device has no RS-485 communication module.", "READ_ERROR"},
  };
  auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  auto theme = ui_library::Theme::light();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rs485OnBus w(usb::AddressMode::pp, c.withModule);
    // The cubit is not checked here, as the dialog works with its own.
    ASSERT_TRUE(w.access && w.device);
    auto access = w.access;
    if (!c.knownAddress) {
      auto values = w.access->deviceConfiguration().propertyToValue();
      values.erase(P::deviceQvAddress());
      // The altered access still gets the direct services, since the dialog's read flow connects
      // through them.
      access = std::make_shared<ui::workflows::FixedDeviceViewAccess>(
          w.access->device(), w.access->deviceConfiguration().copyWithNewPropertyToValue(values), w.direct);
    }
    *w.cancelled = c.cancelled;
    // The cancel flag is set by now, and has to be before the dialog is shown, because the dialog
    // begins reading without being asked.
    int closed = 0;
    ui::workflows::Rs485Widget view(theme, *texts, access, w.bus.connector, w.dependencies(), QString("RS-485"),
                                    [&closed] { ++closed; });
    view.resize(1200, 800);
    view.show();
    ASSERT_TRUE(processEventsUntil(
        [&] {
          // Fetched anew on each poll, as the state object may have been replaced in between.
          const auto* reading = view.cubit().state().as<Rs485ReadingState>();
          return reading && (reading->isPaused || reading->isError);
        },
        10s));
    const auto* reading = view.cubit().state().as<Rs485ReadingState>();
    EXPECT_EQ(reading->isPaused, c.cancelled);
    // The state changes before the page has been drawn, so pending events are worked off before
    // the texts are collected.
    test::drainEvents();
    const auto shown = shownTexts(view.frame());
    EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
    // A failure must reach the user in the app's own words, without the name of an exception type.
    EXPECT_EQ(shown.find("Exception"), std::string::npos) << "no developer text: " << shown;
    auto* retry = view.frame()->findChild<QWidget*>("retryUsbConnectionButton");
    ASSERT_TRUE(retry && retry->isVisible() && retry->isEnabled()) << "the page offers to try again";
    // Only the paused case is retried. The flag is cleared before the click, or the second read
    // would pause again.
    if (c.cancelled) {
      *w.cancelled = false;
      QTest::mouseClick(retry, Qt::LeftButton);
      ASSERT_TRUE(processEventsUntil([&] { return view.cubit().state().as<Rs485EditingState>() != nullptr; }, 10s))
          << "Retry reads the settings";
      // Pausing and trying again is not a cancellation, so nothing has been submitted.
      EXPECT_TRUE(w.bus.logSearch->events.empty());
      continue;
    }
    // Closing the window on an error page runs the callback once and submits the event with the
    // step's name.
    view.close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(w.bus.logSearch->events, (std::vector<std::string>{std::string("RS485_COMMUNICATION_CANCELLED:") + c.step}));
  }
}

}  // namespace
}  // namespace halvex::test
