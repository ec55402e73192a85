/*
 * Checks what the workflows have in common: retrying a write, the completed and error screens, the
 * discard dialog, the frame around a screen and the list of parameter sections. The retry test
 * runs the use case on a device wrapper that fails with the exceptions it is given, and reads the
 * written value back through the bus fixture. The other tests build widgets directly, read their
 * texts, operate them and count the callbacks. The frame tests call setScreen() repeatedly on one
 * frame, because what survives from one call to the next is part of what they check.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/common/common_widgets.h"
#include "ui/workflows/frame/retry_write_configuration_use_case.h"
#include "ui/workflows/frame/workflow_frame.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/workflows/frame/workflow_section_list.h"
#include "workflow_test_support.h"

namespace halvex::ui::workflows {
namespace {

using test::FlakyDevice;

// typeid on the referenced exception gives its dynamic type, so a derived or wrapping exception
// has a different name. The names depend on the compiler and are only good for comparing with each
// other.
std::string kindOf(const DeviceCommunicationError& error) { return typeid(error.exception()).name(); }

// At most three writes are made. Two lost connections leave the third to succeed, a third failure
// ends in an error, and a cancellation ends the run after the first write.
TEST(RetryWriteConfiguration, TriesThreeTimesWithoutPauseAndStopsAtACancellation) {
  test::BusWorkflowFixture bus;
  auto access = bus.openDeviceView();
  ASSERT_TRUE(access);
  const auto setPoint = bus.property("SetPoint");
  const auto lost = [] { return std::make_exception_ptr(usb::ConnectionToDeviceLostException()); };
  struct Case {
    const char* name;
    std::vector<std::exception_ptr> failures;
    int expectedWrites;
    bool succeeds;
  };
  const Case cases[] = {
      {"two failures, then written", {lost(), lost()}, 3, true},
      {"three failures", {lost(), lost(), std::make_exception_ptr(GeneralDeviceCommunicationException("third"))}, 3, false},
      {"cancelled at once", {std::make_exception_ptr(usb::UserCanceledCommunicationException())}, 1, false},
  };
  // Raised by 11 before each run, giving 1011, 1022 and 1033, so a value read back cannot be one
  // that an earlier case wrote.
  double value = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new wrapper for each case so that writes counts from zero, while the device behind it
    // stays the same.
    auto flaky = std::make_shared<FlakyDevice>(bus.device);
    flaky->writeFailures = c.failures;
    value += 11;
    auto result = test::runTask(RetryWriteConfigurationUseCase().execute(
        std::nullopt, flaky, bus.services, {{setPoint, NumberPropertyValue{value}}}, "TEST", bus.connector));
    EXPECT_EQ(flaky->writes, c.expectedWrites);
    EXPECT_EQ(result.isSuccess(), c.succeeds);
    // The device is only read after a success: the first case must leave 1011 on it.
    if (c.succeeds) {
      EXPECT_EQ(bus.deviceValue("SetPoint"), DevicePropertyValue(NumberPropertyValue{value}));
    }
  }
  // The general failure carries the third one.
  auto flaky = std::make_shared<FlakyDevice>(bus.device);
  // The last failure has a message of its own, so that it can be recognised as the root cause
  // below.
  flaky->writeFailures = {lost(), lost(), std::make_exception_ptr(GeneralDeviceCommunicationException("third"))};
  auto failed = test::runTask(RetryWriteConfigurationUseCase().execute(std::nullopt, flaky, bus.services,
                                                                       {{setPoint, NumberPropertyValue{5}}}, "TEST", bus.connector));
  ASSERT_TRUE(failed.isError());
  EXPECT_TRUE(failed.errorResponse()->is<GeneralDeviceCommunicationException>());
  // The outer exception has the same type as the third failure but its own message, so the message
  // shows that the failure was wrapped.
  EXPECT_EQ(failed.errorResponse()->exception().message(), "Failed to write configuration to device after 3 attempts.");
  // The root cause is an exception_ptr and can only be looked into by throwing it again. If it
  // held another type, the catch would not match and the escaping exception would fail the test.
  try {
    std::rethrow_exception(failed.errorResponse()->exception().rootCause());
  } catch (const GeneralDeviceCommunicationException& root) {
    EXPECT_EQ(root.message(), "third");
  }
  // A cancellation stays exactly what it was.
  flaky->writeFailures = {std::make_exception_ptr(usb::UserCanceledCommunicationException())};
  auto cancelled = test::runTask(RetryWriteConfigurationUseCase().execute(
      std::nullopt, flaky, bus.services, {{setPoint, NumberPropertyValue{6}}}, "TEST", bus.connector));
  ASSERT_TRUE(cancelled.isError());
  // Compared by exact type: a cancellation wrapped in the general failure, as the three failed
  // writes are, would not match.
  EXPECT_EQ(kindOf(*cancelled.errorResponse()), typeid(usb::UserCanceledCommunicationException).name());
}

// GoogleTest creates a new fixture for each test and destroys it after the test body, so the texts
// and the theme outlive the widgets that a test builds from them.
class WorkflowScreens : public ::testing::Test {
protected:
  std::shared_ptr<const l10n::AppLocalizations> texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  ui_library::Theme theme = ui_library::Theme::light();

  // Keeps the order in which findChildren returns the texts; the tests rely on the title coming
  // before the message.
  static std::vector<QString> textsOf(QWidget* widget) {
    std::vector<QString> out;
    for (auto* text : widget->findChildren<ui_library::StyledText*>()) out.push_back(text->text());
    return out;
  }
};

// Without texts of its own the widget shows both defaults, and given texts replace them. Comparing
// whole lists also rules out an additional text.
TEST_F(WorkflowScreens, SuccessScreenFallsBackToSuccessAndWorkflowCompleted) {
  WorkflowCompletedWidget plain(theme, *texts);
  EXPECT_EQ(textsOf(&plain), (std::vector<QString>{"Success!", "Workflow completed"}));
  WorkflowCompletedWidget own(theme, *texts, QString("Written"), QString("All values are on the device."), true);
  EXPECT_EQ(textsOf(&own), (std::vector<QString>{"Written", "All values are on the device."}));
}

// Would be caught as a CloudUnavailableException, which makes it the case that tells an exact
// match of the type from a match through the base class.
class DerivedCloudUnavailable final : public cloud::CloudUnavailableException {};

// Only the exact types have a second line. A derived type, an exception from outside the cloud and
// a null pointer all get the general sentence, so a null failure must not be rethrown.
TEST_F(WorkflowScreens, ErrorMessageFollowsTheExactKindOfTheFailure) {
  const struct {
    const char* name;
    std::exception_ptr failure;
    std::string message;
  } cases[] = {
      {"cloud down", std::make_exception_ptr(cloud::CloudUnavailableException()),
       "Cannot complete workflow.\nCloud is under maintenance. Please try again later."},
      {"claiming protection", std::make_exception_ptr(cloud::DeviceHasClaimingProtectionException()),
       "Cannot complete workflow.\nClaiming protection is active on the device. Try contacting the device owner."},
      {"derived from cloud down", std::make_exception_ptr(DerivedCloudUnavailable()), "Cannot complete workflow."},
      {"anything else", std::make_exception_ptr(std::runtime_error("x")), "Cannot complete workflow."},
      {"nothing", nullptr, "Cannot complete workflow."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(workflowErrorMessage(*texts, c.failure), c.message);
  }
  WorkflowErrorWidget widget(theme, *texts, std::make_exception_ptr(cloud::CloudUnavailableException()));
  EXPECT_EQ(textsOf(&widget).front(), "Error");
}

TEST_F(WorkflowScreens, DiscardDialogConfirmsOnceOrLeavesEverythingAsItWas) {
  QWidget window;
  window.resize(800, 700);
  window.show();
  // Both rounds use this one popup, so the first dialog has to be closed before the second is
  // opened.
  auto popup = ui_library::HalvexPopup::of(&window, theme);
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    // The callback refers to this local. It is not left dangling, because the dialog is expected
    // to close before the round ends.
    int confirmed = 0;
    showAreYouSureYouWantToCancelDialog(*popup, theme, *texts, [&confirmed] { ++confirmed; });
    ASSERT_TRUE(popup->isShown());
    auto* dialog = popup->popup()->findChild<QWidget*>("confirmationDialog");
    ASSERT_TRUE(dialog);
    const auto shown = textsOf(dialog);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Cancel and discard changes?"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "All unwritten changes will be lost."), shown.end());
    auto* button = dialog->findChild<ui_library::HalvexButton*>(confirm ? "dialogConfirm" : "dialogDecline");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // Declining closes the dialog as well, but must not run the callback.
    EXPECT_EQ(confirmed, confirm ? 1 : 0);
    EXPECT_FALSE(popup->isShown());
  }
}

TEST_F(WorkflowScreens, FrameShowsTheScreensBackAndCloseAndSwallowsEscapeWhileRunning) {
  int closes = 0, backs = 0;
  WorkflowFrame frame(theme, *texts, QString("Workflow"), [&closes] { ++closes; });
  frame.resize(1200, 800);
  frame.show();
  auto* body = new QWidget;
  // The list holds the footer buttons, followed by the action for back and whether close is
  // offered.
  frame.setScreen({body, {{"Continue", [] {}, true, true, "continue"}}, [&backs] { ++backs; }, true});
  ASSERT_TRUE(frame.modal());
  // The width is fixed, while the height may grow beyond its minimum, hence the looser comparison
  // on the next line.
  EXPECT_EQ(frame.modal()->boxFor(QSize(1200, 800)).width(), WorkflowFrame::kDialogWidth);
  EXPECT_GE(frame.modal()->boxFor(QSize(1200, 800)).height(), WorkflowFrame::kDialogMinHeight);
  ASSERT_TRUE(frame.backButton());
  ASSERT_TRUE(frame.closeButton());
  QTest::mouseClick(frame.backButton(), Qt::LeftButton);
  // Escape does the same as the back arrow, so backs goes from 1 to 2. It must not close the
  // workflow: closes is still 0 until the close button is clicked.
  QTest::keyClick(&frame, Qt::Key_Escape);
  EXPECT_EQ(backs, 2);
  QTest::mouseClick(frame.closeButton(), Qt::LeftButton);
  EXPECT_EQ(closes, 1);

  // A running write: no buttons, no back, no close; the body stays the same widget.
  frame.setScreen({body, {}, nullptr, false});
  EXPECT_EQ(frame.body(), body);
  EXPECT_TRUE(frame.footerButtons().empty());
  // A button that is hidden counts as not offered just like one that does not exist.
  EXPECT_FALSE(frame.backButton() && frame.backButton()->isVisible());
  EXPECT_FALSE(frame.closeButton() && frame.closeButton()->isVisible());
  QTest::keyClick(&frame, Qt::Key_Escape);
  // With no back action Escape has nothing to run and the count stays at 2. That it did not close
  // either shows below, where closes reaches exactly 2.
  EXPECT_EQ(backs, 2);

  // Without a title: a page with its close button in the header.
  WorkflowFrame page(theme, *texts, std::nullopt, [&closes] { ++closes; });
  page.resize(1200, 800);
  page.show();
  page.setScreen({new QWidget, {}, nullptr, true});
  EXPECT_FALSE(page.modal());
  ASSERT_TRUE(page.closeButton());
  QTest::mouseClick(page.closeButton(), Qt::LeftButton);
  // Both frames count into the same variable: one click on the dialog's close button and one on
  // the page's.
  EXPECT_EQ(closes, 2);
}

// A dialog built again around the same body (a live value, a pick) stays where the user scrolled
// it; a new body starts at its top.
TEST_F(WorkflowScreens, TheSameBodyInARebuiltDialogKeepsItsScrollPosition) {
  WorkflowFrame frame(theme, *texts, QString("Workflow"), [] {});
  frame.resize(1200, 800);
  frame.show();
  const auto tall = [] {
    auto* body = new QWidget;
    // Far taller than the 800 pixel window, so the body has to scroll and the position 900 used
    // below is within range.
    body->setMinimumHeight(3000);
    return body;
  };
  auto* body = tall();
  frame.setScreen({body, {{"Continue", [] {}, true, true, "continue"}}, [] {}, true});
  // The scroll range results from the layout, which Qt brings up to date through posted events.
  // Until they have run, maximum() may be out of date and setValue() would be cut to it.
  test::drainEvents();
  // Asks the frame at each call instead of keeping the pointer, since a rebuilt dialog may come
  // with another scroll bar.
  const auto bar = [&frame] { return frame.modal()->layout()->bodyArea()->verticalScrollBar(); };
  ASSERT_GT(bar()->maximum(), 1000);
  bar()->setValue(900);
  frame.setScreen({body, {{"Continue", [] {}, false, true, "continue"}}, [] {}, true});
  test::drainEvents();
  EXPECT_EQ(bar()->value(), 900);
  // The new body is as tall as the old one, so the 0 comes from the change of body and not from a
  // shorter range.
  frame.setScreen({tall(), {{"Continue", [] {}, true, true, "continue"}}, [] {}, true});
  test::drainEvents();
  EXPECT_EQ(bar()->value(), 0);
}

// The section list shows options as option lists and values as text fields: the chosen option
// matched as itself (a labelled option by its label, not its text), a changed value marked, a
// field read-only unless the parameter is editable, and each edit reported once.
TEST(WorkflowSectionList, ShowsChoicesAndValuesAndReportsEdits) {
  auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  const auto theme = ui_library::Theme::light();
  // The name is the option's label and en the text shown, which lets two options look the same and
  // still differ.
  auto labelled = [](const char* name, const char* en) {
    TranslatedString t;
    t.name = name;
    t.en = en;
    return t;
  };
  auto parameter = [](const char* name, WidgetType kind, ParameterValue value, bool editable) {
    DisplayParameterUiModel model;
    model.kind = kind;
    model.displayParameter.name = name;
    model.displayTitle = TranslatedString::simple(name);
    model.value = std::move(value);
    model.editable = editable;
    return model;
  };
  // Two options with the same text: only the label tells them apart.
  auto protocol = parameter("Protocol", WidgetType::optionsList, labelled("label_B", "Bus"), true);
  // The value is label_B, so only the second option may be chosen. Matching by the text "Bus"
  // would mark the first one too.
  protocol.options = {labelled("label_A", "Bus"), labelled("label_B", "Bus"), labelled("label_C", "Modbus")};
  // The value's label is not among the options, and in that case no option is marked, not even the
  // first.
  auto unmatched = parameter("Setpoint", WidgetType::optionsList, labelled("label_X", "Analogue"), true);
  unmatched.options = {labelled("label_A", "Bus")};
  auto address = parameter("Address", WidgetType::number, 12.0, true);
  auto serial = parameter("Serial", WidgetType::text, std::string("A-17"), false);
  SectionListRequest request;
  request.sections = {{TranslatedString::simple("Bus"), {protocol, unmatched, address, serial}}};
  // A copy, so the address in the request keeps 12 while the reference holds 10. That difference
  // is what brings up the change mark.
  auto reference = address;
  reference.value = 10.0;
  request.referenceParameters = {reference};
  std::vector<std::pair<std::string, ParameterValue>> reported;
  // The callback refers to reported, which is declared before the list and therefore outlives it.
  request.onValueChanged = [&reported](const DisplayParameter& p, const ParameterValue& v) { reported.emplace_back(p.name, v); };
  WorkflowSectionList list(theme, *texts, request);

  // Each editor has the parameter's name as its object name, which is how the test finds it.
  auto* choice = list.findChild<ui_library::OptionsList*>("Protocol");
  ASSERT_TRUE(choice);
  std::vector<bool> selected;
  for (const auto& item : choice->items()) selected.push_back(item.isSelected);
  EXPECT_EQ(selected, (std::vector<bool>{false, true, false}));
  auto* none = list.findChild<ui_library::OptionsList*>("Setpoint");
  ASSERT_TRUE(none);
  EXPECT_TRUE(std::none_of(none->items().begin(), none->items().end(), [](const auto& i) { return i.isSelected; }));

  auto* number = list.findChild<QLineEdit*>("Address");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->text(), "12");
  auto* numberField = qobject_cast<ui_library::TextInputField*>(number->parentWidget());
  ASSERT_TRUE(numberField);
  EXPECT_TRUE(numberField->labelText().startsWith(QString::fromUtf8("\u25CF "))) << "changed from the reference";
  auto* text = list.findChild<QLineEdit*>("Serial");
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->isReadOnly());

  // A pick is reported as the option's index in the form of a double: the third option gives 2.0,
  // not its label.
  choice->handleSelection(choice->items().at(2));
  number->setText("17.5");
  // setText() clears the modified flag that typing would set, so it is set by hand to make the
  // change count as a user's edit.
  number->setModified(true);
  emit number->editingFinished();
  emit number->editingFinished();  // leaving the field after Enter reports nothing new
  // One pick and two editingFinished signals give two reports, because the second signal brings
  // the same 17.5.
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0], (std::pair<std::string, ParameterValue>{"Protocol", ParameterValue(2.0)}));
  EXPECT_EQ(reported[1], (std::pair<std::string, ParameterValue>{"Address", ParameterValue(17.5)}));
}

}  // namespace
}  // namespace halvex::ui::workflows
