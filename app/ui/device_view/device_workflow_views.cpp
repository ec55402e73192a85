/*
 * Builds the widgets behind the device view's feature buttons and registers a builder for each
 * button action it covers. A builder wraps the request's device in a view access, gathers services
 * from the locator, creates the workflow's state holder or widget, and ties the helpers' lifetimes
 * to the widget it returns. Workflows that read or write in steps pass their screens a callback
 * that turns the holder's state into a read or write flow. That flow reports back to the holder,
 * and the holder's next state picks the next screen. Flow callbacks hold the holder weakly, so a
 * report that arrives after closing does nothing.
 */
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "application/services/storage/secure_local_settings.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "shared/async/tasks.h"
#include "shared/base/url_launcher.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"
#include "ui/common/desktop_opening.h"
#include "shared/storage/storage_path_provider.h"
#include "ui/common/common_widgets.h"
#include "ui/device_view/device_cubit_view_access.h"
#include "ui/device_view/device_routes.h"
#include "ui/read_flow/read_flow_view.h"
#include "ui/services/ui_services.h"
#include "ui/usb/connect_widgets.h"
#include "ui/workflows/angle_correction_action/angle_correction_action.h"
#include "ui/workflows/configured/configured_workflow_widget.h"
#include "ui/workflows/copy_paste/copy_paste_configuration_view.h"
#include "ui/workflows/disable_nfc/disable_nfc_widget.h"
#include "ui/workflows/frame/workflow_frame.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/workflows/live_trend/live_trend_widget.h"
#include "ui/workflows/mid/mid_activation_view.h"
#include "ui/workflows/mid/mid_report_view.h"
#include "ui/workflows/mid/perform_mid_activation_use_case.h"
#include "ui/workflows/ownership/manage_digital_ownership_view.h"
#include "ui/workflows/poe/poe_activation_widget.h"
#include "ui/workflows/reset_restart/reset_restart_device_widget.h"
#include "ui/workflows/rs485/rs485_widget.h"
#include "ui/workflows/trivex/trivex_commissioning_view.h"
#include "ui/workflows/vav_calibration_action/vav_calibration_action.h"
#include "ui/write_flow/write_flow_view.h"

namespace halvex::ui {

namespace {

using workflows::DeviceViewAccess;

// A service of the locator; none where the program did not register it.
template <typename T>
std::shared_ptr<T> located() {
  // Asks isRegistered before get, so an absent service comes back as null like an absent locator.
  // Callers either pass the null on to the workflow or test it, as the report and copy views do
  // before setting a hook.
  auto locator = ioc::serviceLocator();
  return locator && locator->isRegistered<T>() ? locator->get<T>() : nullptr;
}

// Empty when the button yields no title. Widgets that need a plain string fall back to an empty
// one with value_or, the others take the optional as it is.
std::optional<QString> titleOf(const FeatureWorkflowRequest& r) { return featureButtonTitle(r.look, r.button); }

// The MID screens share one store of what the user typed into a report before.
std::shared_ptr<mid::MidReportAutofill> midReportAutofill(const logging::LoggerPtr& logger) {
  // Each call makes a new autofill object; what the activation and the report have in common is
  // the settings service underneath. Without that service the result is null and the screens run
  // without remembered input.
  auto settings = located<storage::SecureLocalSettings>();
  return settings ? std::make_shared<mid::MidReportAutofill>(settings, logger) : nullptr;
}

// A workflow's state holder ends with its view: what it still has under way reports to no one.
template <typename C>
void closedWith(QWidget* view, const std::shared_ptr<C>& cubit) {
  // destroyed is emitted from the QObject destructor, when the view's own members are already
  // gone. If the view was the last owner, the lock fails and nothing is left to close. close()
  // matters when someone else still holds the cubit, such as a coroutine in the middle of a load
  // or write.
  QObject::connect(view, &QObject::destroyed, [weak = std::weak_ptr<C>(cubit)] {
    if (auto c = weak.lock()) c->close();
  });
}

// Keeps `owned` alive as long as `widget` exists.
template <typename T>
QWidget* keeping(QWidget* widget, std::shared_ptr<T> owned) {
  // The slot does nothing; its capture is the owner. Qt drops the connection together with the
  // sender, which releases the pointer. For a widget that happens after its members and child
  // widgets are destroyed, so these can still use the owned object in their destructors.
  QObject::connect(widget, &QObject::destroyed, [owned] {});
  return widget;
}

// The text a workflow's field gives, as the device view's value editing takes it: a number for
// numbers and option positions, else the text.
ParameterValue enteredValue(const DisplayParameter& parameter, const std::string& text) {
  if (parameter.displayType == DisplayType::numberType || parameter.displayType == DisplayType::enumType) {
    bool ok = false;
    const double number = QString::fromStdString(text).toDouble(&ok);
    if (ok) return number;
  }
  return text;
}

// Gives a workflow the device view's own value editing. The returned function shares ownership of
// the access and carries a copy of the rules, so it can be stored beyond this call. The base
// configuration comes with each call, which lets a workflow edit on top of its own pending state.
std::function<std::optional<PropertyToValueMap>(const DeviceConfiguration&, const DisplayParameter&,
                                                const std::string&)>
valueEditing(std::shared_ptr<DeviceCubitViewAccess> access, DeviceCubitViewAccess::EditRules rules = {}) {
  return [access, rules](const DeviceConfiguration& base, const DisplayParameter& parameter, const std::string& text) {
    return access->propertyChanged(base, parameter, enteredValue(parameter, text), rules);
  };
}

// The model is built for the configuration handed in at each call, not for one fixed when the
// function was made, so a workflow can ask again after its own edits.
std::function<ProfileUiModel(const DeviceConfiguration&)> modelBuilder(std::shared_ptr<DeviceViewAccess> access) {
  return [access](const DeviceConfiguration& configuration) {
    return workflows::buildProfileUiModel(*access, configuration);
  };
}

// The read or write flow of one step of a workflow. The workflow views rebuild their screen on
// every state, also on the flow's own reports; the flow stays the same widget while its step lasts.
class StepFlow {
 public:
  // Returns the present holder while the step number is the same and the holder still exists,
  // otherwise builds a new one. With the activation's steps, asking for 1, 1, 2 makes a write
  // flow, returns it again, then makes a read flow; asking for 1 after that makes a second write
  // flow. A replaced holder is not deleted here: that is up to the widget that took it in.
  QWidget* get(int step, const std::function<QWidget*()>& make) {
    if (shown_ && step == step_) return shown_;
    // Set before make() for the same reason as shown_: a nested call for this step has to match
    // both values, or it would build a second flow inside the first.
    step_ = step;
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // Set before the flow is made: it may report (and so ask again) while it starts.
    shown_ = holder;
    // make runs at most once per holder and before get returns, so callers may capture their
    // locals by reference in it. The layout reparents the flow to the holder, which then deletes
    // it.
    layout->addWidget(make());
    return holder;
  }

 private:
  // Clears itself when a view deletes the holder, so the next request for the same step builds a
  // fresh flow instead of returning a dangling pointer.
  QPointer<QWidget> shown_;
  // Matches none of the numbers the callers use, which are 1, 2 and 10 plus a device index.
  int step_ = -1;
};

// What closing a workflow asks first; none: it closes at once.
struct LeaveQuestion {
  std::optional<QString> content{};  // none: the plain cancel question
};
using AskBeforeLeaving = std::function<std::optional<LeaveQuestion>()>;

// A workflow whose screens carry their own footers, in the workflow dialog: the button's title
// and the close control, offered as the workflow's state allows. With unsaved edits, closing asks
// before they are thrown away.
class WorkflowInDialog final : public QWidget {
 public:
  WorkflowInDialog(const FeatureWorkflowRequest& r, QWidget* screens, std::function<void()> onClose,
                   AskBeforeLeaving ask = {})
      : frame_(new workflows::WorkflowFrame(r.look.theme, *r.look.texts, titleOf(r).value_or(QString()),
                                            [this] { requestClose(); }, this)),
        screens_(screens), theme_(r.look.theme), texts_(r.look.texts), onClose_(std::move(onClose)),
        ask_(std::move(ask)) {
    // The frame is the one widget in this column; the workflow's screens go into the frame, not
    // beside it. The frame is also a child of this dialog, so its close callback, which captures
    // this, does not outlive it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame_);
    // The fourth value offers the close control and has to agree with the initial value of
    // closeOffered_. closableWhile compares against that member and would otherwise skip the first
    // update it needs to make.
    frame_->setScreen({screens_, {}, {}, true, true});
  }
  // Closes at once when no ask function was given or when it returns no question. Otherwise
  // onClose_ is handed to the question dialog and is not called here, so the workflow stays open
  // until the user has answered.
  void requestClose() {
    const auto question = ask_ ? ask_() : std::nullopt;
    if (!question) {
      if (onClose_) onClose_();
      return;
    }
    // Made on the first question and used again for later ones. It needs this widget as its
    // context, and as a member it goes with the dialog.
    if (!popup_) popup_ = ui_library::HalvexPopup::of(this, theme_);
    workflows::showAreYouSureYouWantToCancelDialog(*popup_, theme_, *texts_, onClose_, question->content);
  }
  template <typename S>
  void closableWhile(ui::SafeCubit<S>& cubit, std::function<bool(const S&)> closable) {
    // The frame is rebuilt only when the close control changes: the screens stay in place.
    auto show = [this, closable](const S& state) {
      // Runs on each state, but the frame is touched only on a change of the answer. For the
      // answers true, true, false, false the frame is set once, at the first false.
      const bool offered = closable(state);
      if (offered == closeOffered_) return;
      closeOffered_ = offered;
      frame_->setScreen({screens_, {}, {}, offered, true});
    };
    // The present state is applied before listening, so a holder that already forbids closing
    // takes effect at once and not only with its next state.
    show(cubit.state());
    subscriptions_.add(cubit.stream().listen(show));
  }
  // The dialog may grow to `width` while `wide` says so (a form with long texts).
  template <typename S>
  void widerWhile(ui::SafeCubit<S>& cubit, std::function<bool(const S&)> wide, int width) {
    auto show = [this, wide, width](const S& state) {
      // Works like the close control: the width is set when the answer flips, not on each state,
      // so typing in the wide form does not set the frame again.
      const bool widened = wide(state);
      if (widened == widened_) return;
      widened_ = widened;
      frame_->setDialogMaxWidth(widened ? width : workflows::WorkflowFrame::kDialogWidth);
      // Passes on closeOffered_ as it stands. A plain true here would bring back a close control
      // that closableWhile had taken away.
      frame_->setScreen({screens_, {}, {}, closeOffered_, true});
    };
    show(cubit.state());
    subscriptions_.add(cubit.stream().listen(show));
  }

 private:
  workflows::WorkflowFrame* frame_;
  QWidget* screens_;
  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::function<void()> onClose_;
  AskBeforeLeaving ask_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  bool closeOffered_ = true;
  bool widened_ = false;
  // Declared last and therefore destroyed first, ahead of the members that the listeners reach
  // through their captured this. Keep it last when adding members.
  SubscriptionBag subscriptions_;
};

// A state holder's screens in the workflow dialog: the holder ends with its screens, closing tells
// it first, and the close control is offered while `closable` says so.
// `ask` gets the holder and says what closing asks first.
template <typename C, typename F, typename A, typename Q>
QWidget* inWorkflowDialog(const FeatureWorkflowRequest& r, QWidget* screens, const std::shared_ptr<C>& cubit,
                          F closable, std::shared_ptr<A> access, Q ask) {
  using S = std::decay_t<decltype(cubit->state())>;
  // Bound to the screens and not to the dialog around them, so the cubit is closed as soon as its
  // screens are destroyed.
  closedWith(screens, cubit);
  std::weak_ptr<C> weak = cubit;
  AskBeforeLeaving asking = [weak, ask]() -> std::optional<LeaveQuestion> {
    // With the holder gone there is nothing left to lose, so the dialog closes without a question.
    auto c = weak.lock();
    return c ? ask(*c) : std::nullopt;
  };
  auto* view = new WorkflowInDialog(r, screens, [weak, close = r.close] {
    // The holder hears of the closing before the request's close runs, while its screens still
    // exist. In the other order the dialog might already be torn down when onClose is called. The
    // weak pointer keeps the dialog from holding the cubit beyond its screens.
    if (auto c = weak.lock()) c->onClose();
    if (close) close();
  }, std::move(asking));
  view->closableWhile<S>(*cubit, std::function<bool(const S&)>(std::move(closable)));
  return keeping(view, std::move(access));
}

// The read check of the device view's device: same serial number and power state.
IsReadAllowed sameDeviceAs(HalvexDevicePtr expected) {
  // The device expected is held by the returned check, so the comparison still works if the device
  // view lets go of it while the flow waits for a connection. The services argument is not needed
  // for this comparison.
  return [expected](std::shared_ptr<DeviceServices>, HalvexDevicePtr connected) {
    return IsReadAllowedFunctions::checkSerialNumberAndPowerState(std::move(connected), expected);
  };
}

// Wraps a result that is already known in a task, because the flows await their checks. The
// parameter is taken by value so that the coroutine frame owns it.
QCoro::Task<Result<bool, DeviceCommunicationError>> answered(Result<bool, DeviceCommunicationError> result) {
  co_return result;
}

// A workflow's check of the connected device's metadata, as the flows ask for it.
template <typename F>
IsReadAllowed metadataCheck(F check) {
  // For checks that need the metadata alone and answer at once; the services argument is ignored.
  // A check that has to talk to the device cannot use this and returns its own task, as
  // pasteAllowed does.
  return [check](std::shared_ptr<DeviceServices>, HalvexDevicePtr connected) {
    return answered(check(*connected->metadata()));
  };
}

// Runs `f` on the workflow's state holder while it exists.
template <typename C, typename F>
std::function<void()> on(std::weak_ptr<C> weak, F f) {
  // The lock holds the state holder for the length of the call, so f may trigger the closing of
  // the dialog without the object vanishing under it. Once the holder is gone, the returned
  // function does nothing.
  return [weak, f] {
    if (auto c = weak.lock()) f(*c);
  };
}

// The write flow's reports to a workflow's state holder; success hands over the written configuration.
template <typename C>
WriteFlowCallbacks writeReports(std::weak_ptr<C> weak, std::function<void()> back) {
  // back is taken from the caller because workflows differ: the activation may close its dialog on
  // it, while the three-device-step commissioning just tells its holder. The other reports look
  // the same for each holder that uses this helper.
  WriteFlowCallbacks c;
  c.onBack = std::move(back);
  c.onWriting = on(weak, [](C& s) { s.onWriting(); });
  c.onWritePaused = on(weak, [](C& s) { s.onWritePaused(); });
  c.onWriteError = on(weak, [](C& s) { s.onWriteError(); });
  // The device is dropped and the configuration passed on. A holder type used here must accept
  // onWriteSuccess with the configuration alone, even where the caller replaces this callback
  // afterwards, since the template still compiles this body.
  c.onWriteSuccess = [weak](HalvexDevicePtr, DeviceConfiguration written) {
    if (auto s = weak.lock()) s->onWriteSuccess(written);
  };
  return c;
}

// The read flow's reports to a workflow's state holder; success is the workflow's own.
template <typename C>
ReadFlowCallbacks readReports(
    std::weak_ptr<C> weak, std::function<void()> back,
    std::function<void(std::shared_ptr<DeviceConnector>, HalvexDevicePtr, DeviceConfiguration)> done) {
  // done is passed through as given and is not guarded here, so each caller locks its own weak
  // pointer in it. It differs per workflow: the activation takes the configuration, the
  // commissioning also the device, and the ownership dialog neither.
  ReadFlowCallbacks c;
  c.onBack = std::move(back);
  c.onReading = on(weak, [](C& s) { s.onReading(); });
  c.onReadPaused = on(weak, [](C& s) { s.onReadPaused(); });
  c.onReadError = on(weak, [](C& s) { s.onReadError(); });
  c.onReadSuccess = std::move(done);
  return c;
}

// The answer of checks and custom steps that find their state holder gone. The flow then ends in
// an ordinary communication error instead of going on for a closed dialog.
DeviceCommunicationError workflowGone() { return DeviceCommunicationError::of(GeneralDeviceCommunicationException()); }

// The flows' custom steps hold the state holder and what they work on until they end.
QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> activationWrite(
    std::shared_ptr<mid::MidActivationCubit> cubit, std::shared_ptr<mid::MidActivationDeviceIo> io) {
  // Callers pass weak.lock() straight in, so null means that the workflow was closed before the
  // flow reached this step.
  if (!cubit) co_return Result<PropertyToValueMap, DeviceCommunicationError>::error(workflowGone());
  auto written = cubit->write(std::move(io));
  co_return co_await std::move(written);
}

QCoro::Task<Result<bool, DeviceCommunicationError>> pasteAllowed(
    std::shared_ptr<copy_paste::CopyPasteConfigurationCubit> cubit, std::shared_ptr<DeviceServices> services,
    HalvexDevicePtr target) {
  if (!cubit) co_return Result<bool, DeviceCommunicationError>::error(workflowGone());
  // The cubit receives the services by reference. The shared pointer in this coroutine's
  // parameters keeps them alive until the check has finished.
  auto allowed = cubit->isWriteAllowed(*services, std::move(target));
  co_return co_await std::move(allowed);
}

QCoro::Task<void> loadOwnership(std::shared_ptr<ownership::ManageDigitalOwnershipCubit> cubit) {
  // The parameter shares ownership, so the load can finish after the dialog is closed. In that
  // case closedWith still finds the cubit and closes it, and the late result reaches no view.
  auto loading = cubit->load();
  co_await std::move(loading);
}

// Builds the activation dialog: parameters are edited in the cubit, the writing screen gets a
// write flow with the cubit's own write routine, and other screens that ask for a device flow get
// a read flow. afterReport is handed to the view and may be empty.
QWidget* midActivationView(const FeatureWorkflowRequest& r, std::function<void()> afterReport) {
  auto access = std::make_shared<DeviceCubitViewAccess>(r.device);
  // Taken once when the dialog opens. The write flow's base, the correlation id and the
  // dependencies all use this one copy, so they agree even if the device view's configuration
  // changes meanwhile.
  const auto configuration = access->deviceConfiguration();
  // The default activation time and pause.
  auto beforeWrite = [access](const DeviceConfiguration& c, const std::string& script,
                              const std::vector<std::string>& outputs) {
    return workflows::runBeforeWriteScript(*access, c, script, outputs);
  };
  // The values are matched by position, so their order has to follow the declaration of the
  // dependencies. The autofill and the unit settings are set by name below.
  mid::MidActivationDependencies d{configuration,
                                   access->device(),
                                   modelBuilder(access),
                                   valueEditing(access),
                                   std::move(beforeWrite),
                                   {},
                                   located<cloud::LogSearchEventsService>(),
                                   [access](const DeviceConfiguration& c) { access->onWorkflowSuccess(c); },
                                   {}};
  d.reportAutofill = midReportAutofill(logging::LoggerFactoryInstance::getLoggerByName("MidReport"));
  d.unitSettings = access->unitSettings();
  using Cubit = mid::MidActivationCubit;
  auto cubit = std::make_shared<Cubit>(std::move(d));
  std::weak_ptr<Cubit> weak = cubit;
  const FlowViewEnvironment flows = r.flows;
  // onBack returns false when the holder did not deal with the step back itself; then the dialog
  // closes. If the holder is already gone, neither happens.
  auto back = [weak, close = r.close] {
    auto c = weak.lock();
    if (c && !c->onBack() && close) close();
  };
  // Shared because the device-flow callback is copied when it is stored. With a StepFlow by value,
  // each copy would remember its own step and build its own flow.
  auto steps = std::make_shared<StepFlow>();
  auto deviceFlow = [flows, access, configuration, weak, steps,
                     back](const mid::MidActivationState& state) -> QWidget* {
    auto c = weak.lock();
    if (!c) return new QWidget;
    if (state.screen == mid::MidActivationScreen::writing) {
      // This lambda may capture by reference because get runs it before returning. The callbacks
      // made inside it run later and capture by value. The changes are also copied here, so later
      // states of the same step do not alter a write under way.
      return steps->get(1, [&]() -> QWidget* {
        WriteFlowParameters p(access->device(), configuration, state.parameters.changes);
        p.workflow = Cubit::kWorkflow;
        p.skipReadAfterWrite = true;  // the activation verifies by itself
        // Takes the place of the flow's usual write. The device access is put together only now,
        // from the connector and device the flow has found, and the holder is locked at that
        // moment; a null holder becomes an error in activationWrite.
        p.customWrite = [flows, weak, id = configuration.correlationId()](std::shared_ptr<DeviceConnector> connector,
                                                                          HalvexDevicePtr device) {
          auto io = std::make_shared<mid::DeviceServicesMidActivationIo>(flows.services(connector).deviceServices,
                                                                         connector, std::move(device), id);
          return activationWrite(weak.lock(), std::move(io));
        };
        // Set only when the cubit names a property and value that mean there is nothing left to
        // activate. The flow then reports to the cubit through the callback and not as a write
        // error.
        if (auto condition = c->abortCondition())
          p.abortWriteCondition = AbortWriteCondition{condition->property, condition->value,
                                                      on(weak, [](Cubit& s) { s.onMeterAlreadyActivated(); })};
        return new WriteFlow(flows, true, std::move(p), writeReports(weak, back));
      });
    }
    // Reached for each screen other than writing, so a new screen that needs a different device
    // flow has to be handled before this line.
    return steps->get(2, [&]() -> QWidget* {
      ReadFlowParameters p;
      // Limits the read to the lock indicator when the cubit knows one. Without it, properties
      // stays unset and the flow's default selection applies.
      if (auto lock = c->lockIndicator()) p.properties = std::vector<DeviceProperty>{*lock};
      p.correlationId = configuration.correlationId();
      p.workflow = Cubit::kWorkflow;
      p.isReadAllowed = metadataCheck([weak](const DeviceMetadata& m) {
        auto s = weak.lock();
        return s ? s->isReadAllowed(m) : Result<bool, DeviceCommunicationError>::error(workflowGone());
      });
      return new ReadFlow(
          flows, true, std::move(p),
          readReports(weak, back, [weak](std::shared_ptr<DeviceConnector>, HalvexDevicePtr, DeviceConfiguration read) {
            if (auto s = weak.lock()) s->onReadSuccess(read);
          }));
    });
  };
  auto* screens =
      new mid::MidActivationView(r.look.theme, r.look.texts, cubit, r.close, deviceFlow, std::move(afterReport));
  const auto closable = [](const mid::MidActivationState& s) { return s.closeOffered(); };
  // At once from the parameters without edits, from the error screen (everything was written by
  // then: nothing is lost) and from the success screen; else asked first.
  const auto ask = [](const Cubit& c) -> std::optional<LeaveQuestion> {
    const auto screen = c.state().screen;
    if (screen == mid::MidActivationScreen::completed || screen == mid::MidActivationScreen::error) return std::nullopt;
    if (screen == mid::MidActivationScreen::parameters && !c.hasUnsavedChanges()) return std::nullopt;
    return LeaveQuestion{};
  };
  return inWorkflowDialog(r, screens, cubit, closable, access, ask);
}

// The MID report's dialog; its screens come once the reports folder is known.
QWidget* midReportView(const FeatureWorkflowRequest& r) {
  // The dialog is returned at once with an empty body, and the screens are added when the reports
  // folder has been looked up. That is why it does not go through inWorkflowDialog, which needs
  // the cubit from the start.
  auto access = std::make_shared<DeviceCubitViewAccess>(r.device);
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  mid::MidReportDependencies d{access->deviceConfiguration(),
                               modelBuilder(access),
                               valueEditing(access, {.returnEmptyString = true}),
                               {},
                               {},
                               {},
                               {},
                               {},
                               {},
                               {},
                               {},
                               {},
                               {}};
  d.generation = located<report::ReportGenerationService>();
  // The one service here with a replacement; the other services stay null when they are not
  // registered, and the report's cubit and view have to cope with that.
  if (!d.generation) d.generation = std::make_shared<report::ReportGenerationService>();
  d.reports = located<report::ReportService>();
  d.repository = located<report::ReportRepository>();
  d.events = located<cloud::LogSearchEventsService>();
  d.logger = logging::LoggerFactoryInstance::getLoggerByName("MidReport");
  d.autofill = midReportAutofill(d.logger);
  d.imagePicker = located<images::HalvexImagePicker>();
  d.timeZoneName = localTimeZoneName;
  if (r.state.user) d.userId = r.state.user->id;
  d.unitSettings = access->unitSettings();
  auto close = r.close;
  // A slot shared by the closing callbacks and the later fill. Until fill has stored the cubit,
  // locking gives null, so closing during the folder lookup neither asks nor reports. It is weak
  // so that the dialog's callbacks do not keep the cubit alive.
  auto shown = std::make_shared<std::weak_ptr<mid::MidReportCubit>>();
  auto* view = new WorkflowInDialog(
      r, body,
      [shown, close] {
        if (auto c = shown->lock()) c->onClose();
        if (close) close();
      },
      [shown]() -> std::optional<LeaveQuestion> {
        auto c = shown->lock();
        if (c && c->hasUnsavedChanges()) return LeaveQuestion{};
        return std::nullopt;
      });
  mid::MidReportViewHooks hooks;
  // Without a launcher the hook stays empty.
  if (auto launcher = located<UrlLauncher>())
    hooks.openFile = [launcher](std::filesystem::path file) { return openFileWithDesktop(launcher, std::move(file)); };
  hooks.contactSupport = contactSupportFromLocator();
  // The report changes nothing on the device: the device view takes back its own configuration.
  hooks.workflowSucceeded = [access] { access->onWorkflowSuccess(access->deviceConfiguration()); };
  auto fill = [body = QPointer<QWidget>(body), look = &r.look, close, hooks, shown](mid::MidReportDependencies d) {
    // The folder lookup can end after the dialog was closed. The guarded pointer is null then, and
    // no cubit is created.
    if (!body) return;
    auto cubit = std::make_shared<mid::MidReportCubit>(std::move(d));
    *shown = cubit;
    auto* screens = new mid::MidReportView(look->theme, look->texts, cubit, close, hooks);
    closedWith(screens, cubit);
    body->layout()->addWidget(screens);
    // The body may already be on screen when the lookup ends, so the new child is shown
    // explicitly.
    screens->show();
  };
  auto paths = located<storage::StoragePathProvider>();
  if (!paths) {
    // Without a path provider the screens are added before this function returns, and
    // reportsFolder keeps its default value.
    fill(std::move(d));
  } else {
    // The lambda is a coroutine without captures on purpose. Its closure is a temporary that is
    // gone after the call, while parameters are copied into the coroutine frame and stay valid
    // across the co_await.
    fireAndForget([](std::shared_ptr<storage::StoragePathProvider> paths, mid::MidReportDependencies d,
                     std::function<void(mid::MidReportDependencies)> fill) -> QCoro::Task<void> {
      d.reportsFolder = co_await paths->getReportsDirectory();
      fill(std::move(d));
    }(paths, std::move(d), fill));
  }
  return keeping(view, access);
}

QWidget* ownershipView(const FeatureWorkflowRequest& r) {
  // Both values are dereferenced below. Without them there is no view, and the caller gets null.
  if (!r.state.deviceInfo || !r.state.user) return nullptr;
  auto access = std::make_shared<DeviceCubitViewAccess>(r.device);
  const auto configuration = access->deviceConfiguration();
  ownership::ManageDigitalOwnershipDependencies d;
  d.owners = located<cloud::CloudClientRepository>();
  d.devices = located<cloud::CloudDeviceRepository>();
  d.groups = located<cloud::HalvexCloudGroupRepository>();
  d.events = located<cloud::LogSearchEventsService>();
  d.deviceInfo = *r.state.deviceInfo;
  d.user = *r.state.user;
  d.correlationId = configuration.correlationId();
  d.metadata = access->device()->metadata();
  using Cubit = ownership::ManageDigitalOwnershipCubit;
  auto cubit = std::make_shared<Cubit>(std::move(d));
  std::weak_ptr<Cubit> weak = cubit;
  const FlowViewEnvironment flows = r.flows;
  // Used for the close control and also as the read flow's way back, so stepping back from the
  // reading closes the whole dialog.
  auto leave = [weak, close = r.close] {
    if (auto c = weak.lock()) c->onClose();
    if (close) close();
  };
  auto steps = std::make_shared<StepFlow>();
  auto readFlow = [flows, access, configuration, weak, steps,
                   leave](const ownership::ManageDigitalOwnershipState&) -> QWidget* {
    // There is one device step, so the state is not looked at; the view decides when to ask for
    // it.
    return steps->get(1, [&]() -> QWidget* {
      ReadFlowParameters p;
      p.correlationId = configuration.correlationId();
      p.workflow = Cubit::kWorkflow;
      p.isReadAllowed = sameDeviceAs(access->device());
      return new ReadFlow(
          flows, true, std::move(p),
          readReports(weak, leave, [weak](std::shared_ptr<DeviceConnector>, HalvexDevicePtr, DeviceConfiguration) {
            // Only the fact that the expected device was read counts here. The configuration that
            // was read is dropped.
            if (auto s = weak.lock()) s->onReadSuccess();
          }));
    });
  };
  auto* screens = new ownership::ManageDigitalOwnershipView(r.look.theme, r.look.texts, cubit, r.close, readFlow);
  closedWith(screens, cubit);
  fireAndForget(loadOwnership(cubit));
  // No question is given and closableWhile is not called, so the close control stays offered and
  // closes at once.
  auto* view = new WorkflowInDialog(r, screens, leave);
  constexpr int kFormWidth = 720;
  // On entering the transfer screen the limit becomes 720; further states of that screen change
  // nothing, and leaving it restores kDialogWidth.
  view->widerWhile<ownership::ManageDigitalOwnershipState>(
      *cubit, [](const ownership::ManageDigitalOwnershipState& s) { return s.screen == ownership::OwnershipScreen::transfer; },
      kFormWidth);
  return keeping(view, access);
}

QWidget* copyPasteView(const FeatureWorkflowRequest& r) {
  auto access = std::make_shared<DeviceCubitViewAccess>(r.device);
  copy_paste::CopyPasteDependencies d;
  d.source = access->device();
  // Asked anew at each call, unlike the activation's fixed copy, because a successful paste goes
  // through onWorkflowSuccess while this dialog stays open.
  d.currentConfiguration = [access] { return access->deviceConfiguration(); };
  d.buildProfileUiModel = modelBuilder(access);
  // A value typed again still selects its parameter: the edit gives its data points all the same.
  d.propertyChanged = valueEditing(access, {.returnIfSameValue = true});
  d.unitSettings = access->unitSettings();
  // Both hooks need a device connected over USB, and resuming the scan also needs a registered
  // scanner. Otherwise they stay empty.
  if (auto usb = r.flows.usb; usb && r.device->connectionType() == ConnectionType::usb) {
    d.switchGateway = [usb]() { return usb->switchGateway(); };
    if (auto scanner = located<usb::QvBusScannerHandler>()) d.resumeBusScanner = [scanner] { scanner->resumeScanning(); };
  }
  d.events = located<cloud::LogSearchEventsService>();
  d.logger = logging::LoggerFactoryInstance::getLoggerByName("CopyPasteConfiguration");
  using Cubit = copy_paste::CopyPasteConfigurationCubit;
  auto cubit = std::make_shared<Cubit>(std::move(d));
  std::weak_ptr<Cubit> weak = cubit;
  const FlowViewEnvironment flows = r.flows;
  auto steps = std::make_shared<StepFlow>();
  auto writeFlow = [flows, access, weak, steps](const copy_paste::CopyPasteConfigurationState& state) -> QWidget* {
    // The step number is the same for each paste. A further paste therefore gets its own flow,
    // with the then current write map, only after the view has deleted the earlier holder.
    return steps->get(1, [&]() -> QWidget* {
      WriteFlowParameters p(access->device(), access->deviceConfiguration(), state.writeMap);
      p.workflow = Cubit::kWorkflow;
      // The target is another device: the workflow's own check vouches for it.
      p.ignoreSerialNumber = true;
      p.isWriteAllowed = [weak](std::shared_ptr<DeviceServices> services, HalvexDevicePtr target) {
        return pasteAllowed(weak.lock(), std::move(services), std::move(target));
      };
      // Spelled out instead of using writeReports, because success here needs the target's type
      // and serial number and the data points written. Those keys are copied when the flow is
      // made, so they match the map this flow writes.
      return new WriteFlow(
          flows, true, std::move(p),
          WriteFlowCallbacks{.onBack = on(weak, [](Cubit& s) { s.onBack(); }),
                             .onWriting = on(weak, [](Cubit& s) { s.onWriting(); }),
                             .onWritePaused = on(weak, [](Cubit& s) { s.onWritePaused(); }),
                             .onWriteError = on(weak, [](Cubit& s) { s.onWriteError(); }),
                             .onSwitchGateway = {},
                             .onWriteSuccess = [weak, access, written = state.writeMap.keys()](
                                                   HalvexDevicePtr target, DeviceConfiguration configuration) {
                               access->onWorkflowSuccess(configuration);
                               auto c = weak.lock();
                               // Without the target's metadata there is no type or serial number
                               // to report, so the cubit is not told.
                               if (!c || !target || !target->metadata()) return;
                               const auto& m = *target->metadata();
                               c->onWriteSuccess(m.deviceType(), m.serialNumber().representation(), written);
                             }});
    });
  };
  auto* screens = new copy_paste::CopyPasteConfigurationView(r.look.theme, r.look.texts, cubit, r.close, writeFlow);
  const auto closable = [](const copy_paste::CopyPasteConfigurationState& s) { return s.closeOffered(); };
  const auto ask = [](const Cubit& c) -> std::optional<LeaveQuestion> {
    const auto& s = c.state();
    // A finished paste closes without a question even if the state still counts changes.
    if (s.screen == copy_paste::CopyPasteScreen::completed || !s.hasUnsavedChanges()) return std::nullopt;
    return LeaveQuestion{};
  };
  return inWorkflowDialog(r, screens, cubit, closable, access, ask);
}

QWidget* trivexView(const FeatureWorkflowRequest& r) {
  auto access = std::make_shared<DeviceCubitViewAccess>(r.device);
  trivex::TrivexDependencies d;
  d.deviceA = access->device();
  d.currentConfiguration = [access] { return access->deviceConfiguration(); };
  // Device B's models as the device view would build them for it.
  d.buildProfileUiModel = [access](const HalvexDevicePtr& device, const DeviceConfiguration& configuration) {
    // The device and configuration are the caller's, while the script executor and the model
    // inputs are borrowed from the first device's view. The access object exists for this one
    // build.
    const workflows::FixedDeviceViewAccess shown(device, configuration, nullptr, access->javaScriptExecutor(),
                                                 access->uiModelInputs());
    return workflows::buildProfileUiModel(shown, configuration);
  };
  d.propertyChanged = [edit = valueEditing(access, {.returnEmptyString = true})](
                          const HalvexDevicePtr&, const DeviceConfiguration& base, const DisplayParameter& parameter,
                          const std::string& text) { return edit(base, parameter, text); };
  d.unitSettings = access->unitSettings();
  d.onWorkflowSuccess = [access](const DeviceConfiguration& c) { access->onWorkflowSuccess(c); };
  d.events = located<cloud::LogSearchEventsService>();
  d.buttonTitle = r.button.displayTitle;
  using Cubit = trivex::TrivexCommissioningCubit;
  auto cubit = std::make_shared<Cubit>(std::move(d));
  std::weak_ptr<Cubit> weak = cubit;
  const FlowViewEnvironment flows = r.flows;
  auto steps = std::make_shared<StepFlow>();
  // Makes a new check each time it is called. The read of the second device and the write to it
  // both use it, so the cubit judges the connected device by the same rule in both steps.
  auto deviceB = [weak] {
    return metadataCheck([weak](const DeviceMetadata& m) {
      auto c = weak.lock();
      return c ? c->isOperationAllowed(m) : Result<bool, DeviceCommunicationError>::error(workflowGone());
    });
  };
  auto back = on(weak, [](Cubit& s) { s.onBack(); });
  // Device A written, device B to come: a toast says so over the dialog.
  struct ToastHost {
    // The host has to exist before the screens, since the flow callback they are built with
    // captures it. Its context is therefore filled in afterwards and is guarded against the
    // screens being deleted.
    QPointer<QWidget> context;
    std::unique_ptr<ui_library::HalvexToast> toast;
  };
  auto toastHost = std::make_shared<ToastHost>();
  // Starts from the common reports and replaces only success. It is called for each write flow, so
  // each gets its own set of callbacks.
  auto writes = [weak, back, toastHost, look = r.look] {
    auto reports = writeReports(weak, back);
    reports.onWriteSuccess = [weak, host = std::weak_ptr<ToastHost>(toastHost), look](HalvexDevicePtr,
                                                                                      DeviceConfiguration written) {
      auto s = weak.lock();
      if (!s) return;
      // Stays false unless the cubit sets it during the call, and then no toast appears. The host
      // is looked up after the report, because the report may change or close the screens.
      bool deviceADone = false;
      s->onWriteSuccess(written, &deviceADone);
      auto h = host.lock();
      if (!deviceADone || !h || !h->context) return;
      if (!h->toast) h->toast = ui_library::HalvexToast::of(h->context, look.theme);
      ui_library::ToastContent content;
      content.title = qtext(look.texts->trivexCommissioningSuccessfulDeviceA());
      content.content = qtext(look.texts->trivexContinueWithDeviceB());
      // A plain pointer is enough as the host owns one toast and reuses it for as long as the
      // screens exist. Owning it from its own content would form a cycle.
      content.onClosePressed = [toast = h->toast.get()] { toast->remove(); };
      h->toast->showSuccessToast(std::move(content));
    };
    return reports;
  };
  auto deviceFlow = [flows, weak, steps, deviceB, back, writes](const trivex::TrivexCommissioningState& state) -> QWidget* {
    const auto* edit = state.editScreen();
    if (state.screen == trivex::TrivexScreen::reading) {
      return steps->get(1, [&]() -> QWidget* {
        ReadFlowParameters p;
        p.workflow = Cubit::kWorkflow;
        p.isReadAllowed = deviceB();
        return new ReadFlow(
            flows, true, std::move(p),
            readReports(weak, back,
                        [weak](std::shared_ptr<DeviceConnector>, HalvexDevicePtr device, DeviceConfiguration read) {
                          if (auto s = weak.lock()) s->onReadSuccess(std::move(device), read);
                        }));
      });
    }
    // A write needs the device and its configuration as first read. Until both are there an empty
    // widget stands in, without using up a step in StepFlow.
    if (!edit || !edit->device || !edit->initialDeviceConfiguration) return new QWidget;
    // The index is part of the step, so index 0 gives 10 and index 1 gives 11. Moving from one
    // device to the other thus makes a new write flow, and neither number meets the reading step's
    // 1.
    return steps->get(10 + edit->deviceIndex, [&]() -> QWidget* {
      WriteFlowParameters p(edit->device, *edit->initialDeviceConfiguration, edit->changes);
      p.workflow =
          state.allParameters ? "TRIVEX_COMMISSIONING_ALL_PARAMETERS" : "TRIVEX_COMMISSIONING_SUGGESTED_PARAMETERS";
      // Index 1 is the second device, which differs from the one the view was opened for. The
      // cubit's check replaces the serial number comparison; for the first device the flow's
      // normal checks remain.
      if (edit->deviceIndex == 1) {
        p.isWriteAllowed = deviceB();
        p.ignoreSerialNumber = true;
      }
      return new WriteFlow(flows, true, std::move(p), writes());
    });
  };
  auto* screens = new trivex::TrivexCommissioningView(r.look.theme, r.look.texts, cubit, r.close, deviceFlow);
  toastHost->context = screens;
  // The host and its toast go with the screens.
  keeping(screens, toastHost);
  const auto closable = [](const trivex::TrivexCommissioningState& s) { return s.closeEnabled(); };
  // Leaving before device B is configured says so; device A's own edits ask the plain question.
  const auto ask = [notAll = qtext(r.look.texts->trivexNotAllDevicesConfiguredWarningDialog())](
                       const Cubit& c) -> std::optional<LeaveQuestion> {
    const auto& s = c.state();
    // The tests run in order. Reading asks with the special text; a screen other than edit or
    // writing closes at once. On the second device without configureAll the special text comes
    // before the look at edits, so it appears even with nothing changed. Any other case asks the
    // plain question only if there are additional changes.
    if (s.screen == trivex::TrivexScreen::reading) return LeaveQuestion{notAll};
    if (s.screen != trivex::TrivexScreen::edit && s.screen != trivex::TrivexScreen::writing) return std::nullopt;
    const auto* edit = s.editScreen();
    if (!edit) return std::nullopt;
    if (edit->deviceIndex == 1 && !edit->configureAll) return LeaveQuestion{notAll};
    if (edit->hasAdditionalDeviceConfigChanges()) return LeaveQuestion{};
    return std::nullopt;
  };
  return inWorkflowDialog(r, screens, cubit, closable, access, ask);
}

QWidget* liveTrendView(const FeatureWorkflowRequest& r) {
  workflows::LiveTrendDependencies d;
  d.deviceView = std::make_shared<DeviceCubitViewAccess>(r.device);
  d.connectionType = r.device->connectionType();
  // A configured interval replaces the default only if it is above zero, so a missing, zero or
  // negative setting still gives the ticker a usable period.
  auto interval = LiveTrendTicker::kDefaultInterval;
  if (const auto& model = r.device->state().profileUiModel;
      model && model->liveTrendWorkflowUiModel && model->liveTrendWorkflowUiModel->interval.count() > 0)
    interval = model->liveTrendWorkflowUiModel->interval;
  d.ticker = std::make_shared<LiveTrendTicker>(interval);
  d.connectionTypeService = r.flows.connectionType;
  d.logSearch = located<cloud::LogSearchEventsService>();
  d.rounder = r.look.rounder;
  d.makeDeviceServices = [flows = r.flows](std::shared_ptr<DeviceConnector> connector) {
    return flows.services(std::move(connector)).deviceServices;
  };
  // The NFC connector and the BLE flow's parts of the device's flows (the locator's when none).
  return new workflows::LiveTrendWidget(r.look.theme, *r.look.texts, std::move(d), titleOf(r).value_or(QString()),
                                        r.close, located<FolderPickerServices>(), r.flows.nfcBle);
}

QWidget* rs485View(const FeatureWorkflowRequest& r) {
  // Null when the device's flows have no USB part; the widget is then built without a connector.
  std::shared_ptr<DeviceConnector> connector = r.flows.usb ? r.flows.usb->deviceConnector() : nullptr;
  return new workflows::Rs485Widget(r.look.theme, *r.look.texts, std::make_shared<DeviceCubitViewAccess>(r.device),
                                    std::move(connector), {nullptr, nullptr, located<cloud::LogSearchEventsService>()},
                                    titleOf(r).value_or(QString()), r.close);
}

QWidget* angleCorrectionView(const FeatureWorkflowRequest& r) {
  auto access = std::make_shared<DeviceCubitViewAccess>(r.device);
  // The curve's writes report on the tracker the write flow cancels through.
  std::shared_ptr<DeviceConnector> connector = r.flows.usb ? r.flows.usb->deviceConnector() : nullptr;
  // With a connector the tracker comes from the same services the flow uses; otherwise the
  // locator's is taken, which may be null. The same tracker goes to both the correction services
  // and the cubit.
  auto tracker = connector ? r.flows.services(connector).operationStatus : located<OperationStatusTracker>();
  workflows::AngleCorrectionActionCubit::Services services{std::make_shared<usb::AngleCorrectionServicesImpl>(tracker),
                                                           r.flows.usb, tracker,
                                                           located<cloud::LogSearchEventsService>()};
  auto cubit = std::make_shared<workflows::AngleCorrectionActionCubit>(*access, std::move(services));
  // The cubit and the modal receive the access by reference and do not own it. keeping ties it to
  // the modal, so it is released after the modal's members.
  return keeping(new workflows::AngleCorrectionActionModal(r.look.theme, r.look.texts, *access, cubit,
                                                           located<files::FileServices>(), r.close),
                 access);
}

// After an activation the report follows: the panel's first MID report button runs its checks
// again, once the activation's dialog has gone. Its started event is already filed.
std::function<void()> midReportAfterActivation(const FeatureWorkflowRequest& r) {
  // Evaluated when the activation opens. Without a model, a features panel or a report button the
  // result is an empty function, and nothing follows the activation.
  const auto& model = r.device->state().profileUiModel;
  if (!model || !model->featuresWidgetUiModel) return {};
  for (const auto& button : model->featuresWidgetUiModel->parameters()) {
    if (button.buttonAction != ButtonAction::startMidReport) continue;
    std::weak_ptr<DeviceFeaturesCubit> features = r.features;
    // The button is copied, since the model it came from may be replaced by the time the
    // activation ends. The features cubit is held weakly and locked only when the timer fires, so
    // leaving the device view in between cancels the follow-up.
    return [features, button] {
      QTimer::singleShot(0, [features, button] {
        if (auto f = features.lock()) {
          DeviceFeaturesCubit::ActionOptions options;
          options.isRetry = true;
          fireAndForget(f->onButtonAction(button, options));
        }
      });
    };
  }
  return {};
}

}  // namespace

// Has to run before a feature button's view is requested. A builder runs at each request with that
// request's data, and may return null when the data it needs is absent.
void registerDeliveredWorkflowViews() {
  // Looked up when a view is built and not at registration, so a service registered later is still
  // found.
  const auto logSearch = [] { return located<cloud::LogSearchEventsService>(); };
  for (const auto action : {ButtonAction::resetConfiguration, ButtonAction::restartDevice}) {
    // The action is copied into the builder because the loop variable is gone by the time a button
    // is pressed. The widget needs it to tell a reset from a restart.
    registerFeatureWorkflowView(action, [action, logSearch](const FeatureWorkflowRequest& r) -> QWidget* {
      auto* view = new workflows::ResetRestartDeviceWidget(r.look.theme, *r.look.texts,
                                                           std::make_shared<DeviceCubitViewAccess>(r.device), action,
                                                           titleOf(r), r.close, logSearch());
      // Finished: the device restarts and is given up, back on the home screen.
      view->setReturnHome(r.returnHome);
      return view;
    });
  }
  for (const auto action : {ButtonAction::enablePoe, ButtonAction::disablePoe}) {
    // Both actions build the same widget, and the action is not passed to it.
    registerFeatureWorkflowView(action, [logSearch](const FeatureWorkflowRequest& r) -> QWidget* {
      return new workflows::PoeActivationWidget(r.look.theme, *r.look.texts,
                                                std::make_shared<DeviceCubitViewAccess>(r.device), titleOf(r), r.close,
                                                logSearch());
    });
  }
  registerFeatureWorkflowView(ButtonAction::disableNfc, [logSearch](const FeatureWorkflowRequest& r) -> QWidget* {
    auto* view = new workflows::DisableNfcWidget(r.look.theme, *r.look.texts,
                                                 std::make_shared<DeviceCubitViewAccess>(r.device), titleOf(r), r.close,
                                                 logSearch());
    // A device met over NFC or BLE is given up after the write: back on the home screen.
    if (r.device->connectionType() != ConnectionType::usb) view->setReturnHome(r.returnHome);
    return view;
  });
  registerFeatureWorkflowView(ButtonAction::configuredWorkflow,
                              [logSearch](const FeatureWorkflowRequest& r) -> QWidget* {
                                // The name is dereferenced below; without one there is no workflow
                                // to show.
                                if (!r.state.configuredWorkflowName) return nullptr;
                                return new workflows::ConfiguredWorkflowWidget(
                                    r.look.theme, *r.look.texts, std::make_shared<DeviceCubitViewAccess>(r.device),
                                    *r.state.configuredWorkflowName, titleOf(r), r.close, logSearch());
                              });
  // Wrapped in a lambda because the builder takes a second argument. The follow-up is worked out
  // anew for each request, from the features panel as it is then.
  registerFeatureWorkflowView(ButtonAction::startMidActivation, [](const FeatureWorkflowRequest& r) {
    return midActivationView(r, midReportAfterActivation(r));
  });
  registerFeatureWorkflowView(ButtonAction::startMidReport, midReportView);
  registerFeatureWorkflowView(ButtonAction::digitalOwnership, ownershipView);
  registerFeatureWorkflowView(ButtonAction::simpleCommissioning, copyPasteView);
  registerFeatureWorkflowView(ButtonAction::trivexCommissioning, trivexView);
  registerFeatureWorkflowView(ButtonAction::liveTrend, liveTrendView);
  registerFeatureWorkflowView(ButtonAction::rs485, rs485View);
  registerFeatureWorkflowView(ButtonAction::angleCorrection, angleCorrectionView);
  registerFeatureWorkflowView(ButtonAction::activeCalibration, [](const FeatureWorkflowRequest& r) -> QWidget* {
    return workflows::vavCalibrationActionFromLocator(r.look.theme, r.look.texts,
                                                      std::make_shared<DeviceCubitViewAccess>(r.device),
                                                      r.device->state().user, r.close);
  });
}

}  // namespace halvex::ui
