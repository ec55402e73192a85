/*
 * Builds single workflow screens from hand-made states and checks the texts and buttons on them,
 * for the MID report, the MID activation, digital ownership and copy and paste. Most tests fill a
 * state, hand it to a screen function with the actions, the shared theme and the English texts,
 * and read the returned widget tree through the helpers at the top. No window is shown, so the
 * checks go by which children exist and what their options say, not by visibility. A changed state
 * is given to the screen function again; most tests then hold a new screen, but the copy's write
 * screen must come back as the same widget.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>

#include "application/report/mid_report.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/mid/mid_activation_view.h"
#include "ui/workflows/mid/mid_report_view.h"
#include "application/cloud_communication/halvex_cloud_exception.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "ui/device_view/parameter_list.h"
#include "ui/workflows/copy_paste/copy_paste_configuration_view.h"
#include "ui/workflows/ownership/manage_digital_ownership_view.h"

namespace halvex {
namespace {

using ui_library::HalvexButton;
using ui_library::StyledText;

// The static keeps the looked-up texts alive to the end of the program, so the reference can go to
// a screen without anyone having to own it.
const l10n::AppLocalizations& english() {
  static auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *texts;
}

// Built on the first call and shared by all later ones. Returning a reference to a local that is
// not static would leave the screens with a dead theme.
const ui_library::Theme& theme() {
  static const auto t = ui_library::Theme::light();
  return t;
}

// The buttons of a screen by their label, and whether each can be pressed.
std::map<std::string, bool> buttons(QWidget* screen) {
  // The map is keyed by label, so of two buttons with the same label the one found later decides
  // the entry. Buttons without a label are left out.
  std::map<std::string, bool> found;
  for (auto* button : screen->findChildren<HalvexButton*>())
    if (!button->options().text.isEmpty()) found[button->options().text.toStdString()] = !button->isButtonDisabled();
  return found;
}

// findChildren goes through the whole tree and takes hidden texts too, so a text counts as soon as
// its widget exists.
std::vector<std::string> texts(QWidget* screen) {
  std::vector<std::string> found;
  for (auto* text : screen->findChildren<StyledText*>()) found.push_back(text->text().toStdString());
  return found;
}

// Compares whole texts: "Error" is not found inside a longer sentence, and a message with a line
// break must sit in one StyledText, break included.
bool shows(QWidget* screen, const std::string& text) {
  // Kept in a local because begin() and end() must belong to the same vector; two calls of texts()
  // would give iterators of two different ones.
  const auto all = texts(screen);
  return std::find(all.begin(), all.end(), text) != all.end();
}

// One fixed device for the screens that need a configuration. The tests only draw with it and
// never communicate, so the null second argument and the empty last one are enough.
DeviceConfiguration configuration() {
  return DeviceConfiguration(std::make_shared<DeviceMetadata>("VLV", SerialNumber(1, 2, 3, 4, 5, 0, 6, 7), true,
                                                              DeviceProfileOrigin::assets),
                             nullptr, PhysicalChannel::servicePlug, {});
}

// Each failure kind has its own message under a common title. The buttons follow isQueuing alone:
// Retry stays but is disabled, and "Queue" turns into a disabled "Queuing".
TEST(WorkflowScreens, TheMidReportErrorScreenOffersRetryAndQueueUnlessQueuing) {
  const auto model = std::make_shared<const ProfileUiModel>();
  mid::MidReportActions actions;
  // All three callbacks are set in every case, so a disabled button is down to isQueuing and not
  // to a missing action.
  actions.onRetry = actions.onQueue = actions.onBack = [] {};
  const CorrelationId id("CORVAN:t");
  const struct {
    std::exception_ptr failure;
    bool queuing;
    const char* message;
  } cases[] = {
      {std::make_exception_ptr(report::InvalidLoginException(id)), false, "You were logged out during the workflow."},
      {std::make_exception_ptr(report::CloudDownException(id)), false, "The Halvex Cloud is currently under maintenance."},
      {std::make_exception_ptr(report::GenericException(id)), true,
       "Your report could not be uploaded due to a problem processing your request."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    mid::MidReportState state{.screen = mid::MidReportScreen::error,
                              .device = mid::MidDeviceState{configuration(), std::nullopt, {}, model, model}};
    state.failure = c.failure;
    state.isQueuing = c.queuing;
    std::unique_ptr<QWidget> screen(mid::midReportScreen(theme(), english(), state, actions));
    EXPECT_TRUE(shows(screen.get(), c.message));
    EXPECT_TRUE(shows(screen.get(), "Report could not be created"));
    const auto offered = buttons(screen.get());
    // at() throws when the label is missing, so these two lines also check that the buttons exist.
    // With queuing false both are true, with queuing true both are false.
    EXPECT_EQ(offered.at("Retry"), !c.queuing);
    EXPECT_EQ(offered.at(c.queuing ? "Queuing" : "Queue"), !c.queuing);
  }
}

// A completed screen has two wordings when there is no report file: without createdReport the
// report is only bound for the outbox, with it the report exists in the cloud and just the
// download failed.
TEST(WorkflowScreens, TheSuccessScreenSaysCreatedOnlyWhenTheCloudCreatedTheReport) {
  const auto model = std::make_shared<const ProfileUiModel>();
  mid::MidReportState queued{.screen = mid::MidReportScreen::completed,
                             .device = mid::MidDeviceState{configuration(), std::nullopt, {}, model, model}};
  queued.queuedAfter = std::make_exception_ptr(report::InvalidLoginException(CorrelationId("c")));
  std::unique_ptr<QWidget> screen(mid::midReportScreen(theme(), english(), queued, {}));
  EXPECT_TRUE(shows(screen.get(), "Your report will be added to the report outbox."));

  // Only createdReport is added to the copy. queuedAfter is still set, so the created report has
  // to take precedence over it for the second message to appear.
  auto created = queued;
  created.createdReport = report::ReportIdentification{report::ReportType::mid, "mid-1"};
  screen.reset(mid::midReportScreen(theme(), english(), created, {}));
  EXPECT_TRUE(shows(screen.get(), "Your report was created successfully, but there was a problem downloading the report. "
                                  "Please login to the WQX to view the report."));
  // Neither state has a reportFile, so no text on either screen may claim a folder.
  for (auto* shown : {&queued, &created}) {
    screen.reset(mid::midReportScreen(theme(), english(), *shown, {}));
    for (const auto& text : texts(screen.get()))
      EXPECT_EQ(text.find("saved in"), std::string::npos) << "nothing was saved, yet: " << text;
  }
}

TEST(WorkflowScreens, TheSuccessScreenOfADownloadedReportSaysWhichFolderHoldsIt) {
  const auto model = std::make_shared<const ProfileUiModel>();
  mid::MidReportState downloaded{.screen = mid::MidReportScreen::completed,
                                 .device = mid::MidDeviceState{configuration(), std::nullopt, {}, model, model}};
  // The test does not create this file, so the screen works from the path alone. The message names
  // the parent folder without the PDF's own name.
  downloaded.reportFile = std::filesystem::path("/home/erika/Documents/reports/MID_VLV_2026-12-27.pdf");
  downloaded.createdReport = report::ReportIdentification{report::ReportType::mid, "mid-1"};
  std::unique_ptr<QWidget> screen(mid::midReportScreen(theme(), english(), downloaded, {}));
  EXPECT_TRUE(shows(screen.get(), "The report is saved in /home/erika/Documents/reports.")) << ::testing::PrintToString(texts(screen.get()));
  EXPECT_TRUE(shows(screen.get(), "Workflow completed"));
  // Only the presence of the button is checked: the screen was given no actions, and count()
  // leaves open whether Finish can be pressed.
  EXPECT_EQ(buttons(screen.get()).count("Finish"), 1u);
}

TEST(WorkflowScreens, TheActivationContinuesFromTheReviewOnlyWithTheTermsAccepted) {
  const auto model = std::make_shared<const ProfileUiModel>();
  mid::MidActivationState state{.screen = mid::MidActivationScreen::review,
                                .parameters = mid::MidDeviceState{configuration(), std::nullopt, {}, model, model}};
  mid::MidActivationActions actions;
  actions.onContinue = actions.onToggleTerms = actions.onBack = [] {};
  // The callbacks stay the same in both rounds and only termsAccepted changes, so the flag alone
  // turns Continue on. The button must be there in both, as at() throws otherwise.
  for (bool accepted : {false, true}) {
    state.termsAccepted = accepted;
    std::unique_ptr<QWidget> screen(mid::midActivationScreen(theme(), english(), state, actions));
    EXPECT_EQ(buttons(screen.get()).at("Continue"), accepted);
  }
}

// The activation's configure cards show a number in the units its value editing reads: the
// device view's, handed to the state holder.
TEST(WorkflowScreens, TheActivationsCardsShowNumbersInTheDeviceViewsUnits) {
  DisplayParameterUiModel flow;
  flow.displayParameter.name = "MaximumFlow";
  flow.displayParameter.displayType = DisplayType::numberType;
  flow.displayTitle = TranslatedString::simple("Maximum flow");
  flow.displayUnit = TranslatedString::simple("m\u00b3/h");
  flow.displayParameter.displayUnit = flow.displayUnit;
  flow.displayParameter.decimalDigits = 1;
  // 360 m³/h are 360,000 litres in 3,600 seconds, which is 100 l/s, so the expected number can
  // only come from a conversion.
  flow.value = 360.0;
  flow.editable = true;
  ProfileUiModel model;
  model.midActivationUiModel = MidActivationUiModel{};
  model.midActivationUiModel->configureSections = {SectionUiModel{TranslatedString::simple("Meter"), {flow}}};
  // The lambda keeps its own copy of the model, so the sections must be filled before this line.
  // It answers with that copy for whatever configuration it is asked about.
  mid::MidActivationDependencies d{configuration(), nullptr, [model](const DeviceConfiguration&) { return model; }, {}, {}, {}, {},
                                   {}, {}};
  // Has to be set before d is moved into the cubit below.
  d.unitSettings = {{units::UnitCategory::airFlow, units::Unit::litersPerSecond}};
  mid::MidActivationView view(theme(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")),
                              std::make_shared<mid::MidActivationCubit>(std::move(d)), [] {});
  std::vector<std::string> shown;
  for (auto* row : view.findChildren<ui::ExpandableInputField*>()) shown.push_back(row->valueText().toStdString());
  // The whole list is compared, so a missing or an extra row fails as well. The converted number
  // has two decimals although the parameter sets one digit for m³/h.
  EXPECT_EQ(shown, std::vector<std::string>{"100.00 l/s"});
}

TEST(WorkflowScreens, OwnershipContinueNeedsAnOptionAndForATransferAReceiver) {
  ownership::OwnershipActions actions;
  actions.onContinue = actions.onBack = [] {};
  actions.onOption = [](ownership::ClaimTransfer) {};
  actions.onOwnerId = [](const std::string&) {};
  actions.onWithData = [](bool) {};
  // The two transfer rows differ only in the receiver: empty keeps Continue disabled, an address
  // enables it. Without an option Continue is disabled too.
  const struct {
    std::optional<ownership::ClaimTransfer> option;
    std::string receiver;
    bool enabled;
  } cases[] = {{std::nullopt, "", false},
               {ownership::ClaimTransfer::claim, "user-1", true},
               {ownership::ClaimTransfer::transfer, "", false},
               {ownership::ClaimTransfer::transfer, "colleague@example.com", true}};
  for (const auto& c : cases) {
    // A fresh state for each case, with the screen left at its default, which is the one with the
    // form.
    ownership::ManageDigitalOwnershipState state;
    state.form.claimTransfer = c.option;
    state.form.ownerId = c.receiver;
    std::unique_ptr<QWidget> screen(ownership::ownershipScreen(theme(), english(), state, actions));
    EXPECT_EQ(buttons(screen.get()).at("Continue"), c.enabled);
    EXPECT_TRUE(shows(screen.get(), "Claim/Transfer device"));
  }
}

// The ownership's error screen is the workflows' error screen: "Error", then the message of the
// failure's exact kind.
TEST(WorkflowScreens, TheOwnershipErrorScreenSaysErrorAndWhatFailed) {
  ownership::OwnershipActions actions;
  actions.onBack = [] {};
  const struct {
    const char* name;
    std::exception_ptr failure;
    // The first line is common to all failures and the second depends on the kind. The general
    // cloud exception gets no second line, and since shows() compares whole texts, a stray one
    // would fail.
    std::string message;
  } cases[] = {
      {"claiming protection", std::make_exception_ptr(cloud::DeviceHasClaimingProtectionException()),
       "Cannot complete workflow.\nClaiming protection is active on the device. Try contacting the device owner."},
      {"cloud down", std::make_exception_ptr(cloud::CloudUnavailableException()),
       "Cannot complete workflow.\nCloud is under maintenance. Please try again later."},
      {"any other", std::make_exception_ptr(cloud::GeneralHalvexCloudException()), "Cannot complete workflow."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ownership::ManageDigitalOwnershipState state;
    state.screen = ownership::OwnershipScreen::error;
    state.failure = c.failure;
    std::unique_ptr<QWidget> screen(ownership::ownershipScreen(theme(), english(), state, actions));
    EXPECT_TRUE(shows(screen.get(), "Error"));
    EXPECT_TRUE(shows(screen.get(), c.message));
  }
}

// The models and serial numbers are plain strings of the state, separate from the configuration in
// device; the error screen's lines are checked against these four.
copy_paste::CopyPasteConfigurationState copyPasteState(copy_paste::CopyPasteScreen screen) {
  copy_paste::CopyPasteConfigurationState state{.screen = screen, .device = {configuration()}};
  state.sourceModel = "ACT-Compact 24";
  state.sourceSerialNumber = "12233-45678-090-012";
  state.targetModel = "VLV-MID 15";
  state.targetSerialNumber = "12233-45679-090-013";
  return state;
}

// A refused target is named beside the source on the error screen, whichever check refused it.
TEST(WorkflowScreens, TheCopyErrorScreenNamesBothDevices) {
  copy_paste::CopyPasteActions actions;
  actions.onBack = [] {};
  // The second exception carries a technical reason, yet the screen is expected to show the
  // general sentence for its kind.
  const struct {
    std::exception_ptr failure;
    const char* message;
  } cases[] = {{std::make_exception_ptr(copy_paste::DdvMismatchException()), "Device types do not match."},
               {std::make_exception_ptr(copy_paste::DevicesIncompatibleException("Property DeviceType is not equal.")),
                "The target device is not compatible with the source device."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto state = copyPasteState(copy_paste::CopyPasteScreen::error);
    state.failure = c.failure;
    std::unique_ptr<QWidget> screen(copy_paste::copyPasteScreen(theme(), english(), state, actions));
    // Label and value form one text with two spaces after the colon, so the spacing is part of
    // what is compared.
    for (const std::string& text : {std::string("Error"), std::string(c.message), std::string("Copied from"),
                                   std::string("Model:  ACT-Compact 24"), std::string("SN:  12233-45678-090-012"),
                                   std::string("Pasted to"), std::string("Model:  VLV-MID 15"),
                                   std::string("SN:  12233-45679-090-013")})
      EXPECT_TRUE(shows(screen.get(), text)) << text;
  }
}

// While the write flow picks the target (gateway, bus device) and once the write paused or failed,
// the write screen offers back; while it writes on a target, not. The flow stays the same widget.
TEST(WorkflowScreens, TheCopysWriteScreenOffersBackButWhileItWrites) {
  auto* flow = new QWidget;  // the screen's once shown
  int backs = 0;
  copy_paste::CopyPasteActions actions;
  actions.onBack = [&backs] { ++backs; };
  // Returns the same widget at every call. The screen becomes its ancestor, and so owns it, which
  // is why the test never deletes it.
  actions.writeFlow = [flow](const copy_paste::CopyPasteConfigurationState&) { return flow; };
  const struct {
    const char* name;
    bool connected, paused, error;
    bool back;
  } steps[] = {{"picking the target", false, false, false, true},
               {"writing", true, false, false, false},
               {"paused", true, true, false, true},
               {"failed", true, false, true, true}};
  std::unique_ptr<QWidget> screen;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    auto state = copyPasteState(copy_paste::CopyPasteScreen::writing);
    state.targetConnected = step.connected;
    state.isPaused = step.paused;
    state.isError = step.error;
    // The state's own answer and the arrow in the footer are held against the same column, so the
    // two cannot drift apart. Connected and neither paused nor failed is the one case without
    // back.
    EXPECT_EQ(state.closeOffered(), step.back);
    QWidget* shown = copy_paste::copyPasteScreen(theme(), english(), state, actions);
    // Only the first round takes ownership. Calling reset() with the pointer already held would
    // delete the screen and keep the dead pointer.
    if (screen) {
      EXPECT_EQ(shown, screen.get()) << "the same flow keeps its screen";
    } else {
      screen.reset(shown);
    }
    EXPECT_TRUE(screen->isAncestorOf(flow));
    // Looked up anew in each round, because the arrow comes and goes while the screen stays.
    ui_library::HalvexButton* back = nullptr;
    for (auto* footer : screen->findChildren<ui_library::HalvexModalFooter*>())
      if (footer->backButton()) back = footer->backButton();
    ASSERT_EQ(back != nullptr, step.back);
    if (!back) continue;
    const int before = backs;
    // The action is called directly, as the screen is never shown. Three of the four steps get
    // here, each adding one to backs.
    back->options().onPressed();
    EXPECT_EQ(backs, before + 1);
  }
}

}  // namespace
}  // namespace halvex
