/*
 * Works the configured workflow through its widgets: fields and option lists take the edits,
 * footer buttons move between the steps, and the embedded write flow writes to the device. The
 * widget reports that it wants to close through a callback, which the fixture counts in closed.
 * Edits reach the cubit through the event loop, so the tests process events until the state shows
 * them before they go on.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/configured/configured_workflow_widget.h"
#include "ui/workflows/frame/workflow_dialog.h"
#include "workflow_test_support.h"

namespace halvex::ui::workflows {
namespace {

using namespace std::chrono_literals;

// Null means that the present step doesn't offer the button, which the tests use as a check. The
// footer changes with the step, so look a button up again after each move.
ui_library::HalvexButton* footerButton(WorkflowFrame* frame, const QString& name) {
  for (auto* button : frame->footerButtons())
    if (button->objectName() == name) return button;
  return nullptr;
}

class ConfiguredWorkflowView : public ::testing::Test {
protected:
  void SetUp() override {
    access = bus.openDeviceView();
    ASSERT_TRUE(access);
  }
  // The test body owns the view, so the view is destroyed before the fixture's theme, texts and
  // device view that it was given.
  std::unique_ptr<ConfiguredWorkflowWidget> open() {
    auto view = std::make_unique<ConfiguredWorkflowWidget>(theme, *texts, access, "QuickCommissioning",
                                                           QString("Quick commissioning"), [this] { ++closed; }, bus.logSearch);
    view->resize(1200, 800);
    view->show();
    return view;
  }

  test::BusWorkflowFixture bus;
  std::shared_ptr<FixedDeviceViewAccess> access;
  std::shared_ptr<const l10n::AppLocalizations> texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  ui_library::Theme theme = ui_library::Theme::light();
  int closed = 0;
};

// The whole workflow as the user goes through it, written to the simulated actuator by the
// embedded write flow.
TEST_F(ConfiguredWorkflowView, EditsAreWrittenToTheDeviceAndFinishCloses) {
  auto owned = open();
  auto& view = *owned;
  auto* frame = view.frame();
  ASSERT_TRUE(footerButton(frame, "continue"));
  auto* airflow = frame->body()->findChild<QLineEdit*>("AirflowMax");
  ASSERT_TRUE(airflow);
  airflow->setText("1400");
  // setText clears the modified flag and doesn't emit editingFinished, so both are done by hand to
  // look like typing.
  airflow->setModified(true);
  emit airflow->editingFinished();
  ASSERT_TRUE(test::processEventsUntil([&] { return view.cubit().state().hasUnsavedChanges(); }, 2s));
  // One continue is enough: it leads to the second and last configuration step, whose footer
  // offers the write.
  QTest::mouseClick(footerButton(frame, "continue"), Qt::LeftButton);
  auto* write = footerButton(frame, "writeToDevice");
  ASSERT_TRUE(write);
  EXPECT_TRUE(write->isEnabled());
  QTest::mouseClick(write, Qt::LeftButton);
  // While writing: no buttons, no close.
  EXPECT_TRUE(frame->footerButtons().empty());
  // The finish button comes with the success step, so waiting for it waits for the whole write.
  ASSERT_TRUE(test::processEventsUntil([&] { return footerButton(frame, "finish") != nullptr; }, 10s));
  EXPECT_EQ(bus.deviceValue("AirflowMax"), DevicePropertyValue(NumberPropertyValue{1400}));
  EXPECT_EQ(access->successes().size(), 1u);
  QTest::mouseClick(footerButton(frame, "finish"), Qt::LeftButton);
  EXPECT_EQ(closed, 1);
  // Gives a surplus or late report 20 ms to arrive before the events are compared.
  test::processEventsUntil([] { return false; }, 20ms);
  EXPECT_EQ(bus.logSearch->events, std::vector<std::string>{"CONFIGURED_WORKFLOW_QuickCommissioning_COMPLETED"});
}

TEST_F(ConfiguredWorkflowView, ClosingWithEditsAsksFirst) {
  auto owned = open();
  auto& view = *owned;
  auto* mode = view.frame()->body()->findChild<ui_library::OptionsList*>("ControlMode");
  ASSERT_TRUE(mode);
  ASSERT_GE(mode->items().size(), 2u);
  // Takes an option that isn't selected, since choosing the selected one would leave nothing
  // unsaved: position 1 if 0 is selected, else position 0.
  mode->handleSelection(mode->items().at(mode->items().at(0).isSelected ? 1 : 0));
  ASSERT_TRUE(test::processEventsUntil([&] { return view.cubit().state().hasUnsavedChanges(); }, 2s));
  view.close();
  // The close is held back until the question is answered; the callback hasn't run yet.
  EXPECT_EQ(closed, 0);
  ASSERT_TRUE(view.popup().isShown());
  auto* yes = view.popup().popup()->findChild<ui_library::HalvexButton*>("dialogConfirm");
  ASSERT_TRUE(yes);
  QTest::mouseClick(yes, Qt::LeftButton);
  EXPECT_EQ(closed, 1);
  test::processEventsUntil([] { return false; }, 20ms);
  EXPECT_EQ(bus.logSearch->events,
            std::vector<std::string>{"CONFIGURED_WORKFLOW_QuickCommissioning_CANCELLED:CONFIGURATION"});
}

TEST_F(ConfiguredWorkflowView, OpensAsADialogOverTheWindowAndGoesWithItsClose) {
  QWidget window;
  window.resize(1200, 800);
  window.show();
  // Turns null when the view is deleted, which is how the test sees that the dialog took its
  // content with it.
  QPointer<ConfiguredWorkflowWidget> view;
  showWorkflowDialog(
      &window, theme,
      [&](std::function<void()> close) {
        // The dialog owns the view from here on, so the test doesn't delete it. The close function
        // handed in is the dialog's own, and the view calls it to leave.
        view = new ConfiguredWorkflowWidget(theme, *texts, access, "QuickCommissioning", QString("Quick"), close,
                                            bus.logSearch);
        return view.data();
      },
      [this] { ++closed; });
  ASSERT_TRUE(view);
  auto* host = window.findChild<WorkflowDialogHost*>("workflowDialogHost");
  ASSERT_TRUE(host);
  EXPECT_TRUE(host->isShown());
  // No edits: closing needs no confirmation.
  QTest::mouseClick(view->frame()->closeButton(), Qt::LeftButton);
  EXPECT_EQ(closed, 1);
  // Objects given to deleteLater go when their DeferredDelete event is handled; this handles those
  // events now, without an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.isNull());
  EXPECT_FALSE(window.findChild<WorkflowDialogHost*>("workflowDialogHost"));
}

}  // namespace
}  // namespace halvex::ui::workflows
