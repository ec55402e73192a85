#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <algorithm>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "support/event_loop.h"
#include "ui/device_view/parameter_list.h"
#include "ui/manufacturing_tool/manufacturing_read_step.h"
#include "ui/manufacturing_tool/vav_calibration_step.h"
#include "ui/manufacturing_tool_views/manufacturing_run_rig.h"

namespace halvex::ui {
namespace {

using namespace std::chrono_literals;
using test::ManufacturingRunRig;
using test::processEventsUntil;
using Kind = VavCalibrationState::Kind;
using Status = ManufacturingToolWorkflowStatus;
using manufacturing::ManufacturingToolWorkflow;

constexpr auto kPp = usb::AddressMode::pp;

QStringList shownTexts(const QWidget* root) {
  QStringList texts;
  for (auto* text : root->findChildren<ui_library::StyledText*>())
    if (text->isVisibleTo(root->window())) texts << text->text();
  return texts;
}

ui_library::HalvexButton* shownButton(const QWidget* root, const QString& text) {
  for (auto* button : root->findChildren<ui_library::HalvexButton*>())
    if (button->options().text == text && button->isVisibleTo(root->window())) return button;
  return nullptr;
}

// The data point's bytes when the device holds this value.
qvbus::Bytes bytesOf(const std::string& name, double value) {
  return simulation::profileValueBytes(ManufacturingRunRig::vavProperty(name), NumberPropertyValue{value});
}

std::optional<Status> vavStatus(const VavCalibrationState& state) {
  return workflows_with_status::statusOf(state.workflows, ManufacturingToolWorkflow::vavCalibration);
}

// One controller on the line and the runner taken to its calibration step: in a manual run the
// read step's Continue is pressed, in an automatic run the step comes by itself.
class VavCalibrationStepTest : public ::testing::Test {
protected:
  ManufacturingRunRig rig;
  std::unique_ptr<ManufacturingToolWorkflowsModal> runner;

  // A step closed in the middle of its work lets its waits run out before the rig goes.
  ~VavCalibrationStepTest() override {
    runner.reset();
    processEventsUntil([] { return false; }, 300ms);
  }

  VavCalibrationModal* openStep(const std::string& file, bool automatic) {
    auto connector = rig.openGateway();
    if (!connector) return nullptr;
    FileSetup setup = FileSetup::of(rig.productionFile("vav.txt", file), automatic);
    runner = std::make_unique<ManufacturingToolWorkflowsModal>(rig.services(), std::move(setup), [](FileSetup) {},
                                                               &rig.window);
    runner->resize(rig.window.size());
    runner->show();
    const bool reached = processEventsUntil(
        [&] {
          if (auto* read = dynamic_cast<ManufacturingToolReadConfigurationModal*>(runner->step());
              read && read->footerButtons().size() == 2 && !automatic)
            read->footerButtons()[1]->click();
          return dynamic_cast<VavCalibrationModal*>(runner->step()) != nullptr;
        },
        60s);
    return reached ? dynamic_cast<VavCalibrationModal*>(runner->step()) : nullptr;
  }

  static bool settled(const VavCalibrationModal* step, Status status) {
    return step->cubit().state().kind == Kind::masterDetail && vavStatus(step->cubit().state()) == status;
  }
};

const std::string kVavThenLabels =
    "WORKFLOWS:vavCalibration,printLabel\n"
    "ID\tCOMMENT\tHALVEXSTRING\n"
    "1\tOffice 1\tVAVC24-MOD\n";

// The operator sets the reference flow and starts the calibration: each sample follows the
// stop-motor write, the result (flows 200 and 100, 100 Pa at the reference flow:
// (200 / (100 / 10))^2 = 400 Pa) goes into the device, and the footer offers Continue since labels
// follow.
TEST_F(VavCalibrationStepTest, AManualCalibrationWritesTheDifferentialPressureAtNominalFlow) {
  rig.addVav(kPp, 51, 100, 20);
  auto* step = openStep(kVavThenLabels, false);
  ASSERT_NE(step, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return step->cubit().state().hasUiModel() && step->cubit().isObserving(); }, 10s));

  EXPECT_EQ(step->title(), "Active VAV calibration");
  ASSERT_NE(step->detailView(), nullptr) << "a manual run shows the parameters";
  EXPECT_EQ(step->detailView()->findChild<QWidget*>("pressureTooLowCard"), nullptr);
  // The operator changes the reference flow in its row, which shows the unit after the value.
  ExpandableInputField* reference = nullptr;
  for (auto* field : step->detailView()->findChildren<ExpandableInputField*>())
    if (field->findChildren<ui_library::StyledText*>().front()->text() == "Reference volume flow") reference = field;
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->shownValue()->text(), QString::fromUtf8("50.0 m³/h"));
  reference->expand();
  reference->field()->lineEdit()->setText("100");
  QTest::keyClick(reference->field()->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(processEventsUntil([&] { return rig.poolBytes(kPp, "VolumeFlowReference") == bytesOf("VolumeFlowReference", 1000); },
                                 10s));
  auto* start = shownButton(step, "Start");
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->isButtonDisabled());
  EXPECT_NE(rig.poolBytes(kPp, "MotorMode"), bytesOf("MotorMode", 1));

  start->click();
  ASSERT_TRUE(processEventsUntil([&] { return settled(step, Status::done) || step->cubit().state().kind != Kind::masterDetail; },
                                 30s));
  ASSERT_TRUE(settled(step, Status::done)) << static_cast<int>(step->cubit().state().kind);
  EXPECT_EQ(rig.poolBytes(kPp, "DeltaPressureNominal"), bytesOf("DeltaPressureNominal", 4000));
  EXPECT_EQ(rig.poolBytes(kPp, "MotorMode"), bytesOf("MotorMode", 1)) << "the motor is stopped for the samples";
  EXPECT_TRUE(step->isCloseEnabled());
  EXPECT_NE(shownButton(step, "Continue"), nullptr) << "the labels come next";
  EXPECT_EQ(shownButton(step, "Start"), nullptr);
}

// Values of the row: without pre-commissioning the step writes the row's reference flow before
// it observes, and calibrates with it: (200 / (100 / 10))^2 = 400 Pa.
TEST_F(VavCalibrationStepTest, TheRowsReferenceFlowIsWrittenFirstAndCalibratedWith) {
  rig.addVav(kPp, 52, 100, 20);
  const std::string file =
      "WORKFLOWS:vavCalibration\n"
      "ID\tCOMMENT\tHALVEXSTRING\tVolumeFlowReference\n"
      "1\tOffice 1\tVAVC24-MOD\t100\n";
  QPointer<VavCalibrationModal> step = openStep(file, true);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->detailView(), nullptr) << "an automatic run shows the list alone";
  ASSERT_TRUE(processEventsUntil([&] { return runner->hasClosed(); }, 30s)) << "the only device was not finished";
  EXPECT_EQ(rig.poolBytes(kPp, "VolumeFlowReference"), bytesOf("VolumeFlowReference", 1000));
  EXPECT_EQ(rig.poolBytes(kPp, "DeltaPressureNominal"), bytesOf("DeltaPressureNominal", 4000));
  EXPECT_NE(std::find(rig.events->events.begin(), rig.events->events.end(),
                      "VAV_CALIBRATION_COMPLETED:PROCEED_AUTOMATICALLY"),
            rig.events->events.end());
}

// Too little pressure at the reference flow: in a manual run the warning card shows and Start
// waits; once the rig delivers enough, the observation clears both.
TEST_F(VavCalibrationStepTest, AManualRunWaitsForEnoughPressureBeforeItCanStart) {
  rig.addVav(kPp, 53, 10, 20);
  auto* step = openStep(kVavThenLabels, false);
  ASSERT_NE(step, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return step->cubit().state().isPressureTooLow(); }, 10s));
  ASSERT_TRUE(processEventsUntil([&] { return step->detailView() && step->detailView()->findChild<QWidget*>("pressureTooLowCard"); },
                                 5s));
  const QStringList texts = shownTexts(step->detailView()->findChild<QWidget*>("pressureTooLowCard"));
  EXPECT_TRUE(texts.contains("Warning")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Pressure is too low, please adjust it.")) << texts.join('|').toStdString();
  ASSERT_NE(shownButton(step, "Start"), nullptr);
  EXPECT_TRUE(shownButton(step, "Start")->isButtonDisabled());
  EXPECT_FALSE(step->isPressureToastShown()) << "the toast is for automatic runs";

  rig.setPoolValue(kPp, "ActualDeltaPressure", NumberPropertyValue{300});
  ASSERT_TRUE(processEventsUntil([&] { return !step->cubit().state().isPressureTooLow(); }, 10s));
  EXPECT_EQ(step->detailView()->findChild<QWidget*>("pressureTooLowCard"), nullptr);
  ASSERT_NE(shownButton(step, "Start"), nullptr);
  EXPECT_FALSE(shownButton(step, "Start")->isButtonDisabled());
  EXPECT_EQ(vavStatus(step->cubit().state()), Status::waiting) << "nothing calibrates by itself in a manual run";
}

// An automatic run with too little pressure keeps the entry waiting under a warning toast and
// calibrates by itself once the next observation finds enough; leaving the step takes the toast.
TEST_F(VavCalibrationStepTest, AnAutomaticRunCalibratesOnceThePressureSuffices) {
  rig.addVav(kPp, 54, 10, 20);
  const auto resultBefore = rig.poolBytes(kPp, "DeltaPressureNominal");
  QPointer<VavCalibrationModal> step = openStep("WORKFLOWS:vavCalibration\nID\tCOMMENT\tHALVEXSTRING\n1\tA\tVAVC24-MOD\n", true);
  ASSERT_NE(step, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return step && step->isPressureToastShown(); }, 10s));
  const QString tooLow = "Pressure is too low, please adjust it.";
  EXPECT_TRUE(shownTexts(&rig.window).contains(tooLow)) << shownTexts(&rig.window).join('|').toStdString();
  // The run's own start sampled once (the motor stopped) and fell back to waiting.
  EXPECT_TRUE(processEventsUntil(
      [&] {
        return step && rig.poolBytes(kPp, "MotorMode") == bytesOf("MotorMode", 1) &&
               vavStatus(step->cubit().state()) == Status::waiting;
      },
      10s));
  EXPECT_EQ(rig.poolBytes(kPp, "DeltaPressureNominal"), resultBefore) << "nothing written";

  rig.setPoolValue(kPp, "ActualDeltaPressure", NumberPropertyValue{1000});
  ASSERT_TRUE(processEventsUntil([&] { return runner->hasClosed(); }, 30s)) << "the device was not finished";
  EXPECT_EQ(rig.poolBytes(kPp, "DeltaPressureNominal"), bytesOf("DeltaPressureNominal", 16000));
  EXPECT_FALSE(shownTexts(&rig.window).contains(tooLow));
}

// A calibration interrupted by a held bus (pause view) or by a failed sample (error view with the
// retry at the device's address): restarting from there calibrates, closing from there ends the
// run with the view's context.
struct Interruption {
  const char* name;
  Kind kind;
  QStringList texts;
  bool restart;  // else close
  std::string closeEvent;
};

class VavCalibrationInterruptionTest : public VavCalibrationStepTest,
                                       public ::testing::WithParamInterface<Interruption> {
protected:
  uint32_t pressurePool() const {
    return static_cast<uint32_t>(*ManufacturingRunRig::vavProperty("ActualDeltaPressure").poolId);
  }
  void interrupt() {
    if (GetParam().kind == Kind::paused) {
      rig.communication->set(CommunicationState::blocked);
      return;
    }
    rig.bus.withDevice(usb::busCode(kPp), [&](qvbus::Device& d) {
      kept_ = d.pools[pressurePool()];
      d.pools.erase(pressurePool());
    });
  }
  void resume() {
    if (GetParam().kind == Kind::paused) rig.communication->set(CommunicationState::allowed);
    else rig.bus.withDevice(usb::busCode(kPp), [&](qvbus::Device& d) { d.pools[pressurePool()] = kept_; });
  }

private:
  qvbus::Bytes kept_;
};

TEST_P(VavCalibrationInterruptionTest, RestartCalibratesAndClosingNamesTheView) {
  const Interruption& c = GetParam();
  rig.addVav(kPp, 55, 100, 20);
  const auto resultBefore = rig.poolBytes(kPp, "DeltaPressureNominal");
  auto* step = openStep(kVavThenLabels, false);
  ASSERT_NE(step, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return step->cubit().isObserving() && shownButton(step, "Start"); }, 10s));
  interrupt();
  shownButton(step, "Start")->click();
  ASSERT_TRUE(processEventsUntil([&] { return step->cubit().state().kind == c.kind; }, 30s));
  EXPECT_EQ(step->title(), "Active VAV calibration");
  EXPECT_TRUE(step->isCloseEnabled());
  EXPECT_TRUE(step->footerButtons().empty());
  const QStringList texts = shownTexts(step);
  for (const auto& text : c.texts) EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " in " << texts.join('|').toStdString();
  EXPECT_EQ(rig.poolBytes(kPp, "DeltaPressureNominal"), resultBefore);

  resume();
  if (!c.restart) {
    step->pressClose();
    ASSERT_TRUE(processEventsUntil([&] { return runner->hasClosed(); }, 5s));
    ASSERT_FALSE(rig.events->events.empty());
    EXPECT_EQ(rig.events->events.back(), c.closeEvent);
    return;
  }
  auto* again = shownButton(step, "USB");
  ASSERT_NE(again, nullptr) << texts.join('|').toStdString();
  again->click();
  ASSERT_TRUE(processEventsUntil([&] { return settled(step, Status::done); }, 30s));
  EXPECT_EQ(rig.poolBytes(kPp, "DeltaPressureNominal"), bytesOf("DeltaPressureNominal", 16000));
}

const QStringList kPauseTexts{"Calibration paused", "How do you want to restart the calibration?"};
const QStringList kErrorTexts{"Error"};
INSTANTIATE_TEST_SUITE_P(
    Views, VavCalibrationInterruptionTest,
    ::testing::Values(Interruption{"PausedThenRestarted", Kind::paused, kPauseTexts, true, ""},
                      Interruption{"PausedThenClosed", Kind::paused, kPauseTexts, false,
                                   "VAV_CALIBRATION_CANCELLED:WRITE_PAUSED"},
                      Interruption{"FailedThenRetried", Kind::error, kErrorTexts, true, ""},
                      Interruption{"FailedThenClosed", Kind::error, kErrorTexts, false,
                                   "VAV_CALIBRATION_CANCELLED:WRITE_ERROR"}),
    [](const ::testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvex::ui
