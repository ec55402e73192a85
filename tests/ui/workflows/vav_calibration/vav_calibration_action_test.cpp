#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <deque>
#include <mutex>

#include "cloud_communication/log_search/log_search_events_service.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "device_communication/device/device_metadata_kinds.h"
#include "support/event_loop.h"
#include "ui/device_view/device_routes.h"
#include "ui/device_view/parameter_list.h"
#include "ui/manufacturing_tool_views/manufacturing_run_rig.h"
#include "ui/workflows/vav_calibration_action/vav_calibration_action.h"

namespace halvex::ui::workflows {
namespace {

using namespace std::chrono_literals;
using test::ManufacturingRunRig;
using test::processEventsUntil;
using test::runTask;
using Kind = VavCalibrationActionState::Kind;

// The action's log-search events: "COMPLETED", "CANCELLED:<screen>" and "FAILED:<context>" with
// the failed operation's exception.
class ActionEvents final : public cloud::OfflineLogSearchEventsService {
public:
  std::vector<std::string> events;
  std::vector<DeviceMetadataPtr> metadata;
  std::exception_ptr lastFailure;
  QCoro::Task<void> submitFailedOperation(std::optional<CorrelationId>, DeviceMetadataPtr m, std::exception_ptr exception,
                                          HalvexDeviceOperation, std::chrono::milliseconds,
                                          std::optional<std::chrono::system_clock::time_point>, std::string,
                                          HalvexDeviceTransferType, std::optional<std::string> context) override {
    events.push_back("FAILED:" + context.value_or(""));
    metadata.push_back(std::move(m));
    lastFailure = exception;
    co_return;
  }
  QCoro::Task<void> submitWorkflowCompleted(std::optional<CorrelationId>, DeviceMetadataPtr m, std::string workflow,
                                            std::optional<std::string>, std::optional<std::chrono::milliseconds>) override {
    events.push_back(workflow + "_COMPLETED");
    metadata.push_back(std::move(m));
    co_return;
  }
  QCoro::Task<void> submitWorkflowCancelled(std::optional<std::string> context, std::optional<CorrelationId>,
                                            DeviceMetadataPtr m, std::string workflow) override {
    events.push_back(workflow + "_CANCELLED:" + context.value_or(""));
    metadata.push_back(std::move(m));
    co_return;
  }
};

// What the controller saw on the bus: pressure reads and motor-mode writes. Once the motor has
// been stopped, every pressure read takes the next queued pressure (tenths of Pa).
struct BusLog {
  std::mutex mutex;
  std::deque<double> pressures;
  int pressureReadsWhileStopped = 0;
  int motorWrites = 0;
};

constexpr uint32_t kPressurePool = 50047;
constexpr uint32_t kMotorPool = 50048;
constexpr uint8_t kBus = 0x01;  // the pp address

class VavCalibrationActionTest : public ::testing::Test {
protected:
  void SetUp() override {
    device = rig.addVav(usb::AddressMode::pp, 51, 100, 20);
    profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles",
                                          ManufacturingRunRig::kVavProfile);
    ASSERT_TRUE(profile);
    setRaw("CalibrationMeasurements", 3);
    setRaw("CalibrationPause", 500);
    watchBus();
    connector = rig.openGateway();
    ASSERT_NE(connector, nullptr);
    connector->setQvDevice(test::UsbFlowRig::deviceAt(usb::AddressMode::pp));
    readDeviceView();
  }
  // The device view: the controller read in full over the same gateway.
  void readDeviceView() {
    auto services = std::make_shared<DeviceServices>(step.makeDeviceServices(connector));
    auto connected = runTask(services->connectToDevice());
    ASSERT_TRUE(connected.isSuccess());
    shown = *connected.successResponse();
    auto read = runTask(services->readConfiguration(shown, {}, shown->deviceProfile()->properties()));
    ASSERT_TRUE(read.isSuccess());
    ProfileUiModelInputs inputs;
    inputs.rounder = step.rounder;
    inputs.unitSettings = userUnits;
    access = std::make_shared<FixedDeviceViewAccess>(shown, *read.successResponse(), services, rig.executor, inputs);
  }
  void TearDown() override {
    if (cubit) cubit->close();
  }

  DeviceProperty property(const std::string& name) const { return *profile->getDevicePropertyByName(name); }
  qvbus::Bytes bytes(const std::string& name, double raw) const {
    return simulation::profileValueBytes(property(name), NumberPropertyValue{raw});
  }
  void setRaw(const std::string& name, double raw) {
    const auto pool = static_cast<uint32_t>(*property(name).poolId);
    const auto value = bytes(name, raw);
    rig.bus.withDevice(kBus, [&](qvbus::Device& d) { d.pools[pool] = value; });
  }
  qvbus::Bytes pool(const std::string& name) {
    const auto id = static_cast<uint32_t>(*property(name).poolId);
    qvbus::Bytes out;
    rig.bus.withDevice(kBus, [&](qvbus::Device& d) { out = d.pools[id]; });
    return out;
  }
  // Pressures in Pa that the reads after the motor stop take, one each.
  void queuePressures(std::initializer_list<double> pascal) {
    std::lock_guard lock(log->mutex);
    for (double p : pascal) log->pressures.push_back(p * 10);
  }

  void watchBus() {
    auto shared = log;
    const auto motorRunning = bytes("MotorMode", 0);
    std::map<double, qvbus::Bytes> encoded;
    for (double raw = 0; raw <= 2000; raw += 50) encoded[raw] = bytes("ActualDeltaPressure", raw);
    rig.bus.withDevice(kBus, [shared, motorRunning, encoded](qvbus::Device& d) {
      auto select = d.handlers[111];
      d.onCommand(111, [shared, select, motorRunning, encoded](qvbus::Device& dv, const qvbus::Bytes& p) {
        if (p.size() == 2 && static_cast<uint32_t>((p[0] << 8) | p[1]) == kPressurePool && dv.pools[kMotorPool] != motorRunning) {
          std::lock_guard lock(shared->mutex);
          ++shared->pressureReadsWhileStopped;
          if (!shared->pressures.empty()) {
            dv.pools[kPressurePool] = encoded.at(shared->pressures.front());
            shared->pressures.pop_front();
          }
        }
        return select(dv, p);
      });
      auto set = d.handlers[110];
      d.onCommand(110, [shared, set](qvbus::Device& dv, const qvbus::Bytes& p) {
        if (p.size() >= 2 && static_cast<uint32_t>((p[0] << 8) | p[1]) == kMotorPool) {
          std::lock_guard lock(shared->mutex);
          ++shared->motorWrites;
        }
        return set(dv, p);
      });
    });
  }

  VavCalibrationActionCubit::Services services() {
    VavCalibrationActionCubit::Services s;
    s.makeDeviceServices = step.makeDeviceServices;
    s.communicationState = rig.communication;
    s.tracker = rig.tracker;
    s.characteristics = std::make_shared<usb::CharacteristicRepositoryImpl>();
    s.logSearch = events;
    s.observationInterval = 20ms;
    s.pollInterval = 5ms;
    return s;
  }
  std::shared_ptr<VavCalibrationActionCubit> makeCubit() {
    cubit = std::make_shared<VavCalibrationActionCubit>(access, services());
    return cubit;
  }
  void connect() {
    runTask(cubit->onConnected(connector));
    ASSERT_EQ(cubit->state().kind, Kind::settings);
  }
  // The dialog in the rig's window on the gateway handler the rig opened.
  VavCalibrationActionModal* openModal(std::function<void()> close = [] {}) {
    ui::ManufacturingRunnerLook look;
    look.theme = ui_library::Theme::light();
    look.texts = rig.texts;
    look.connectorHandler = rig.handler;
    auto* modal = new VavCalibrationActionModal(look, cubit, std::move(close), {}, &rig.window);
    modal->resize(rig.window.size());
    modal->show();
    return modal;
  }
  bool settled() const {
    const auto k = cubit->state().kind;
    return k == Kind::finished || k == Kind::error || k == Kind::pause;
  }

  ManufacturingRunRig rig;
  ui::ManufacturingStepServices step = rig.services().step;
  std::shared_ptr<simulation::ProfileDeviceState> device;
  std::optional<DeviceProfile> profile;
  std::shared_ptr<BusLog> log = std::make_shared<BusLog>();
  std::shared_ptr<ActionEvents> events = std::make_shared<ActionEvents>();
  std::shared_ptr<usb::UsbDeviceConnector> connector;
  HalvexDevicePtr shown;
  std::shared_ptr<FixedDeviceViewAccess> access;
  std::shared_ptr<VavCalibrationActionCubit> cubit;
  units::UnitSettings userUnits;  // the device view's
};

// The shown input row of the dialog titled `title`; none while there is none.
ExpandableInputField* inputRow(QWidget* root, const QString& title) {
  for (auto* field : root->findChildren<ExpandableInputField*>()) {
    auto* item = field->findChild<ui_library::ListItem*>();
    if (field->isVisible() && item && item->titleText() && item->titleText()->text() == title) return field;
  }
  return nullptr;
}

// Three samples of 90, 100 and 110 Pa at a reference flow a quarter of the nominal one: the
// motor is stopped once (then already stopped), each sample is one read, and 16 times the mean
// is written in base units, reaches the device view, and is reported as completed.
TEST_F(VavCalibrationActionTest, CalibratesFromTheSampledPressuresAndWritesTheResult) {
  makeCubit();
  connect();
  EXPECT_TRUE(cubit->isObserving());
  queuePressures({90, 100, 110});
  runTask(cubit->onCalibrate(cubit->state()));
  ASSERT_EQ(cubit->state().kind, Kind::finished);
  EXPECT_FALSE(cubit->isObserving()) << "observation stays off after success";
  {
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->motorWrites, 1);
    EXPECT_EQ(log->pressureReadsWhileStopped, 3);
  }
  EXPECT_EQ(pool("DeltaPressureNominal"), bytes("DeltaPressureNominal", 16000));
  ASSERT_FALSE(access->successes().empty());
  EXPECT_EQ(access->successes().back().getValue(property("DeltaPressureNominal")),
            DevicePropertyValue(NumberPropertyValue{16000}));
  EXPECT_EQ(cubit->state().connection->configuration.getValue(property("DeltaPressureNominal")),
            DevicePropertyValue(NumberPropertyValue{16000}));
  ASSERT_EQ(events->events, std::vector<std::string>{"VAV_CALIBRATION_COMPLETED"});
  cubit->onClose();
  EXPECT_EQ(events->events.size(), 1u) << "closing after success reports no cancellation";
}

// A pressure below the minimal air volume in the second sample ends the calibration after one
// sample, with the failed operation filed; the retry reconnects and samples anew from the first,
// also after a retry that could not reconnect.
TEST_F(VavCalibrationActionTest, APressureTooLowEndsTheCalibrationAndTheRetryStartsItAgain) {
  const auto resultBefore = pool("DeltaPressureNominal");
  makeCubit();
  connect();
  queuePressures({100, 10});
  runTask(cubit->onCalibrate(cubit->state()));
  ASSERT_EQ(cubit->state().kind, Kind::error);
  EXPECT_EQ(cubit->state().failedIn, Kind::ongoing);
  ASSERT_TRUE(cubit->state().error);
  EXPECT_TRUE(cubit->state().error->is<PressureTooLowException>());
  ASSERT_EQ(events->events, std::vector<std::string>{"FAILED:VAV_CALIBRATION"});
  EXPECT_EQ(events->metadata.back()->serialNumber(), shown->metadata()->serialNumber());
  EXPECT_EQ(pool("DeltaPressureNominal"), resultBefore) << "nothing written";
  {
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->pressureReadsWhileStopped, 2);
    log->pressureReadsWhileStopped = 0;
  }
  // A retry that does not reach the controller still remembers the interrupted calibration.
  connector->setQvDevice(test::UsbFlowRig::deviceAt(usb::AddressMode::qv_7));
  runTask(cubit->onConnected(connector));
  ASSERT_EQ(cubit->state().kind, Kind::error);
  EXPECT_EQ(cubit->state().failedIn, Kind::ongoing);
  connector->setQvDevice(test::UsbFlowRig::deviceAt(usb::AddressMode::pp));
  // The motor stays stopped; the retry reconnects and takes all three samples again.
  setRaw("ActualDeltaPressure", 500);
  runTask(cubit->onConnected(connector));
  ASSERT_TRUE(processEventsUntil([&] { return settled(); }, 20s));
  ASSERT_EQ(cubit->state().kind, Kind::finished);
  EXPECT_EQ(pool("DeltaPressureNominal"), bytes("DeltaPressureNominal", 8000));
  EXPECT_EQ(events->events, (std::vector<std::string>{"FAILED:VAV_CALIBRATION", "VAV_CALIBRATION_COMPLETED"}));
  std::lock_guard lock(log->mutex);
  EXPECT_GE(log->pressureReadsWhileStopped, 3);
  EXPECT_EQ(log->motorWrites, 1) << "the motor was stopped once and is still stopped";
}

// Nothing but a number is written: a calibration that cannot compute a result is refused.
TEST_F(VavCalibrationActionTest, ACalibrationWithoutSamplesIsRefusedAndWritesNothing) {
  // The controller holds no sample count (set by another tool), and the device view read it so.
  setRaw("CalibrationMeasurements", 0);
  readDeviceView();
  const auto resultBefore = pool("DeltaPressureNominal");
  makeCubit();
  connect();
  runTask(cubit->onCalibrate(cubit->state()));
  ASSERT_EQ(cubit->state().kind, Kind::error);
  EXPECT_EQ(cubit->state().failedIn, Kind::ongoing);
  EXPECT_EQ(pool("DeltaPressureNominal"), resultBefore);
  EXPECT_EQ(events->events, std::vector<std::string>{"FAILED:VAV_CALIBRATION"});
  std::lock_guard lock(log->mutex);
  EXPECT_EQ(log->pressureReadsWhileStopped, 0);
}

// Communication blocked after completion: "Start" shows the pause; its restart reconnects
// without calibrating. A blocked communication stops the observation.
TEST_F(VavCalibrationActionTest, StartWhileBlockedAfterCompletionPausesAndTheRestartDoesNotCalibrate) {
  makeCubit();
  connect();
  rig.communication->set(CommunicationState::blockedAfterCompletion);
  test::drainEvents();
  runTask(cubit->onCalibrate(cubit->state()));
  ASSERT_EQ(cubit->state().kind, Kind::pause);
  rig.communication->set(CommunicationState::allowed);
  test::drainEvents();
  runTask(cubit->onConnected(connector));
  EXPECT_EQ(cubit->state().kind, Kind::settings);
  EXPECT_FALSE(processEventsUntil([&] { return cubit->state().kind != Kind::settings; }, 200ms));
  {
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->motorWrites, 0);
  }
  rig.communication->set(CommunicationState::blocked);
  test::drainEvents();
  EXPECT_FALSE(cubit->isObserving());
  EXPECT_EQ(rig.tracker->status, OperationStatus::cancelled);
}

// A communication blocked while the calibration samples cancels its next bus operation: the
// calibration ends in the error state with the failure filed, and nothing is written.
TEST_F(VavCalibrationActionTest, ABlockedCommunicationCancelsARunningCalibration) {
  const auto resultBefore = pool("DeltaPressureNominal");
  makeCubit();
  connect();
  queuePressures({100, 100, 100});
  auto calibration = cubit->onCalibrate(cubit->state());
  ASSERT_TRUE(processEventsUntil(
      [&] {
        std::lock_guard lock(log->mutex);
        return log->pressureReadsWhileStopped >= 1;
      },
      10s));
  rig.communication->set(CommunicationState::blocked);
  runTask(std::move(calibration));
  ASSERT_EQ(cubit->state().kind, Kind::error);
  EXPECT_EQ(cubit->state().failedIn, Kind::ongoing);
  EXPECT_EQ(events->events, std::vector<std::string>{"FAILED:VAV_CALIBRATION"});
  EXPECT_EQ(pool("DeltaPressureNominal"), resultBefore) << "nothing written";
}

// An edit in the settings is written at once and handed to the device view; an edit to the
// value the device holds writes nothing.
TEST_F(VavCalibrationActionTest, AnEditIsWrittenAtOnceAndReachesTheDeviceView) {
  makeCubit();
  connect();
  const auto nominal = cubit->state().connection->uiModel().volumeNominalParameter.displayParameter;
  auto written = runTask(cubit->onPropertyChanged(nominal, 250.0));
  ASSERT_TRUE(written.isSuccess());
  ASSERT_TRUE(written.successResponse()->has_value());
  EXPECT_EQ(pool("VolumeFlowNominal"), bytes("VolumeFlowNominal", 2500));
  ASSERT_EQ(access->successes().size(), 1u);
  EXPECT_EQ(access->successes().back().getValue(property("VolumeFlowNominal")),
            DevicePropertyValue(NumberPropertyValue{2500}));

  auto same = runTask(cubit->onPropertyChanged(nominal, 250.0));
  ASSERT_TRUE(same.isSuccess());
  EXPECT_FALSE(same.successResponse()->has_value());
  EXPECT_EQ(access->successes().size(), 1u);
}

// Without the controller on the bus: the connection fails into the error state; closing files
// the cancellation under "WRITE_ERROR" without a device. Outside a connected state an edit fails.
TEST_F(VavCalibrationActionTest, AFailedConnectionShowsTheErrorAndClosingReportsIt) {
  rig.bus.withDevice(kBus, [](qvbus::Device& d) { d.handlers.clear(); });
  makeCubit();
  runTask(cubit->onConnected(connector));
  ASSERT_EQ(cubit->state().kind, Kind::error);
  EXPECT_EQ(cubit->state().failedIn, Kind::connecting);
  auto edited = runTask(cubit->onPropertyChanged(DisplayParameter{}, 1.0));
  EXPECT_TRUE(edited.isError());
  cubit->onClose();
  ASSERT_EQ(events->events, std::vector<std::string>{"VAV_CALIBRATION_CANCELLED:WRITE_ERROR"});
  EXPECT_NE(dynamic_cast<const NoDeviceMetadata*>(events->metadata.back().get()), nullptr);
}

// The device view's feature buttons open the dialog for the active calibration action.
TEST(VavCalibrationActionRoute, IsTheDeviceViewsViewForTheActiveCalibrationButton) {
  EXPECT_FALSE(featureWorkflowView(ButtonAction::activeCalibration));
  registerDeliveredWorkflowViews();
  EXPECT_TRUE(featureWorkflowView(ButtonAction::activeCalibration));
}

TEST(VavCalibrationActionWindow, OpensOnlyInAWindowOfAtLeast1280By649) {
  struct Case {
    QSize window;
    bool fits;
  };
  for (const auto& [window, fits] : std::vector<Case>{
           {{1280, 649}, true}, {{1920, 1080}, true}, {{1279, 649}, false}, {{1280, 648}, false}, {{800, 1200}, false}})
    EXPECT_EQ(VavCalibrationActionModal::fitsWindow(window), fits) << window.width() << "x" << window.height();
}

// The dialog on the open gateway: it connects to the selected controller without asking, shows
// the settings with "Start", calibrates, and ends with "Finish", which closes it.
TEST_F(VavCalibrationActionTest, TheDialogConnectsToTheOpenGatewayAndCalibratesOnStart) {
  makeCubit();
  queuePressures({100, 100, 100});
  bool closed = false;
  auto* modal = openModal([&] { closed = true; });
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().kind == Kind::settings && modal->footerButton(); }, 20s));
  EXPECT_EQ(modal->title().toStdString(), "Active VAV calibration");
  ASSERT_NE(modal->content(), nullptr);
  EXPECT_EQ(modal->content()->objectName(), "vavCalibrationDetailView");
  EXPECT_TRUE(modal->footerButton()->isEnabled());
  // Every observation shows the dialog anew; its content keeps its place and width meanwhile, and
  // its width to the end (the status then comes into view below the settings).
  int shown = 0;
  auto counting = cubit->stream().listen([&shown](const VavCalibrationActionState&) { ++shown; });
  ASSERT_TRUE(processEventsUntil([&] { return shown >= 3; }, 20s));
  const auto place = [modal] { return QRect(modal->content()->mapTo(modal, QPoint(0, 0)), modal->content()->size()); };
  const QRect settings = place();
  EXPECT_GE(settings.width(), 480) << "the settings are crushed";
  modal->footerButton()->click();
  ASSERT_TRUE(processEventsUntil([&] { return settled(); }, 20s));
  counting.cancel();
  ASSERT_EQ(cubit->state().kind, Kind::finished);
  ASSERT_NE(modal->footerButton(), nullptr);
  EXPECT_EQ(modal->footerButton()->text().toStdString(), "Finish");
  EXPECT_EQ(place().left(), settings.left());
  EXPECT_EQ(place().width(), settings.width());
  // The result as the device now holds it: 10 Pa at 50 m³/h scaled to 200 m³/h.
  QStringList texts;
  for (auto* text : modal->content()->findChildren<ui_library::StyledText*>()) texts << text->text();
  EXPECT_TRUE(texts.contains("Calibration successful!")) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.filter("160").size() == 1) << texts.join(" | ").toStdString();
  modal->footerButton()->click();
  EXPECT_TRUE(closed);
  delete modal;
  EXPECT_EQ(events->events, std::vector<std::string>{"VAV_CALIBRATION_COMPLETED"});
}

// Air flow in l/s and pressure in inWC: the settings show their numbers in those units and read
// what is typed in them, and the controller holds what the card showed.
TEST_F(VavCalibrationActionTest, TheSettingsShowAndTakeNumbersInTheDeviceViewsUnits) {
  userUnits = {{units::UnitCategory::airFlow, units::Unit::litersPerSecond},
               {units::UnitCategory::pressure, units::Unit::inchWaterColumn}};
  readDeviceView();
  makeCubit();
  auto* modal = openModal();
  const struct {
    const char* title;
    const char* before;
    const char* typed;
    const char* property;
    double raw;  // tenths of m³/h and Pa
    const char* after;
  } edits[] = {
      {"Reference volume flow", "13.89 l/s", "20,5", "VolumeFlowReference", 738, "20.50 l/s"},
      {"Minimum differential pressure", "0.080 inWC", "0.1", "MinimalDeltaPressure", 249, "0.100 inWC"},
  };
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().kind == Kind::settings && inputRow(modal, edits[0].title); }, 20s));
  for (const auto& e : edits) {
    SCOPED_TRACE(e.title);
    auto* row = inputRow(modal, e.title);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->valueText().toStdString(), e.before);
    row->expand();
    row->field()->lineEdit()->setText(e.typed);
    row->confirm();
    EXPECT_TRUE(processEventsUntil([&] { return pool(e.property) == bytes(e.property, e.raw); }, 10s))
        << "the controller holds another value";
    EXPECT_TRUE(processEventsUntil(
        [&] {
          auto* shown = inputRow(modal, e.title);
          return shown && shown->valueText() == e.after;
        },
        10s))
        << "shown: " << (inputRow(modal, e.title) ? inputRow(modal, e.title)->valueText().toStdString() : "nothing");
  }
  delete modal;
}

// In the least window the dialog opens in, its body scrolls: the place the user scrolled to and a
// field being typed in stay while the observations come in.
TEST_F(VavCalibrationActionTest, TheDialogKeepsItsScrollPlaceAndAnOpenFieldOverObservations) {
  rig.window.resize(VavCalibrationActionModal::kMinimumWindow);
  makeCubit();
  auto* modal = openModal();
  const QString title = "Reference volume flow";
  const auto bar = [modal] { return modal->modal()->layout()->bodyArea()->verticalScrollBar(); };
  ASSERT_TRUE(processEventsUntil(
      [&] { return cubit->state().kind == Kind::settings && inputRow(modal, title) && bar()->maximum() > 0; }, 20s));
  const int place = bar()->maximum();
  bar()->setValue(place);
  auto* row = inputRow(modal, title);
  row->expand();
  row->field()->lineEdit()->setText("12");
  int shown = 0;
  auto counting = cubit->stream().listen([&shown](const VavCalibrationActionState&) { ++shown; });
  ASSERT_TRUE(processEventsUntil([&] { return shown >= 3; }, 20s));
  test::drainEvents();
  EXPECT_EQ(bar()->value(), place) << "the body went back to " << bar()->value();
  row = inputRow(modal, title);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->isExpanded());
  EXPECT_EQ(row->field()->text().toStdString(), "12");
  counting.cancel();
  delete modal;
}

// Before "Start" the result's row shows what the controller holds; while sampling it shows "--"
// and the status, in view, which sample of how many is taken.
TEST_F(VavCalibrationActionTest, TheResultIsShownBeforeStartAndTheSamplingShowsItsProgress) {
  rig.window.resize(VavCalibrationActionModal::kMinimumWindow);
  setRaw("DeltaPressureNominal", 1000);
  readDeviceView();
  makeCubit();
  queuePressures({100, 100, 100});
  auto* modal = openModal();
  const QString result = "Differential pressure at nominal flow";
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().kind == Kind::settings && inputRow(modal, result); }, 20s));
  EXPECT_EQ(inputRow(modal, result)->valueText().toStdString(), "100.0 Pa");
  modal->footerButton()->click();
  const QRegularExpression progress("^Calibration ongoing\\.\\.\\. [1-3]/3$");
  // Every sample shows the content anew: the status is looked up each time.
  const auto status = [&]() -> QWidget* {
    for (auto* text : modal->findChildren<ui_library::StyledText*>())
      if (text->isVisible() && progress.match(text->text()).hasMatch()) return text;
    return nullptr;
  };
  QStringList values;
  ASSERT_TRUE(processEventsUntil(
      [&] {
        values.clear();
        for (auto* text : modal->findChildren<ui_library::StyledText*>())
          if (text->isVisible()) values << text->text();
        return status() != nullptr;
      },
      10s));
  EXPECT_TRUE(values.contains("-- Pa") || values.contains("--")) << values.join(" | ").toStdString();
  std::string seen;
  EXPECT_TRUE(processEventsUntil(
      [&] {
        // Between the dialog's header and its footer, which lie over the body.
        auto* layout = modal->modal()->layout();
        auto* viewport = layout->bodyArea()->viewport();
        auto* shown = status();
        if (!shown) return false;
        const QRect place(shown->mapTo(viewport, QPoint(0, 0)), shown->size());
        seen += std::to_string(place.top()) + "-" + std::to_string(place.bottom()) + " ";
        return viewport->rect().adjusted(0, layout->header()->height(), 0, -layout->footer()->height()).contains(place);
      },
      2s))
      << "the status is out of view: " << seen;
  ASSERT_TRUE(processEventsUntil([&] { return settled(); }, 20s));
  EXPECT_EQ(cubit->state().kind, Kind::finished);
  delete modal;
}

// Observed pressure below the minimal air volume: "Start" is disabled.
TEST_F(VavCalibrationActionTest, TheDialogDisablesStartWhileThePressureIsTooLow) {
  setRaw("ActualDeltaPressure", 150);
  makeCubit();
  auto* modal = openModal();
  ASSERT_TRUE(processEventsUntil(
      [&] { return cubit->state().kind == Kind::settings && cubit->state().connection->isPressureTooLow(); }, 20s));
  ASSERT_NE(modal->footerButton(), nullptr);
  EXPECT_FALSE(modal->footerButton()->isEnabled());
  delete modal;
  EXPECT_EQ(events->events, std::vector<std::string>{});
}

// A controller that does not answer shows the error card; its retry reconnects to the settings,
// and closing them reports the cancellation from the settings.
TEST_F(VavCalibrationActionTest, TheErrorCardsRetryReconnectsAndClosingReportsTheCancellation) {
  connector->setQvDevice(test::UsbFlowRig::deviceAt(usb::AddressMode::qv_7));
  makeCubit();
  bool closed = false;
  auto* modal = openModal([&] { closed = true; });
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().kind == Kind::error; }, 20s));
  QAbstractButton* retry = nullptr;
  ASSERT_TRUE(processEventsUntil(
      [&] { return (retry = modal->findChild<QAbstractButton*>("retryUsbConnectionButton")) != nullptr; }, 5s));
  EXPECT_TRUE(modal->footerButtons().empty());
  connector->setQvDevice(test::UsbFlowRig::deviceAt(usb::AddressMode::pp));
  retry->click();
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().kind == Kind::settings; }, 20s));
  ASSERT_NE(modal->content(), nullptr);
  EXPECT_EQ(modal->content()->objectName(), "vavCalibrationDetailView");
  modal->pressClose();
  EXPECT_TRUE(closed);
  EXPECT_EQ(events->events, std::vector<std::string>{"VAV_CALIBRATION_CANCELLED:DETAIL_SCREEN"});
  delete modal;
}

// Without an open gateway the dialog first asks for one and connects to nothing.
TEST_F(VavCalibrationActionTest, WithoutAnOpenGatewayTheDialogAsksForTheGateway) {
  runTask(rig.handler->close());
  makeCubit();
  auto* modal = openModal();
  ASSERT_TRUE(processEventsUntil([&] { return modal->findChild<QWidget*>("gatewayDiscovery") != nullptr; }, 5s));
  EXPECT_EQ(cubit->state().kind, Kind::connecting);
  EXPECT_TRUE(modal->footerButtons().empty());
  delete modal;
}

}  // namespace
}  // namespace halvex::ui::workflows
