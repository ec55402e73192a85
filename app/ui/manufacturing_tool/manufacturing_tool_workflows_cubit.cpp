/*
 * Runs the entries of a production file one after another: a device is connected, its
 * configuration is read, the entry's workflows are stepped through, and the device's serial number
 * goes into the file. The namespace functions compute workflow lists without changing their input,
 * and the cubit stores the results in the states it emits. Control goes from onConnected to
 * onDeviceConfigurationRead, then alternates between onWorkflowDone and onContinue until the list
 * is done and goToNextEntry takes over. Between saving an entry and leaving it, pending_ holds the
 * updated file setup while the emitted state may still carry the old one.
 */
#include "ui/manufacturing_tool/manufacturing_tool_workflows_cubit.h"

#include <algorithm>

#include "device_communication/device/device_metadata_kinds.h"
#include "shared/async/tasks.h"

namespace halvex::ui {

using Status = ManufacturingToolWorkflowStatus;
using Kind = ManufacturingToolWorkflowsState::Kind;

namespace workflows_with_status {
// The pointer refers into the caller's list, so it must not outlive that list or be used after the
// list changes.
const ManufacturingToolWorkflowWithStatus* current(const WorkflowsWithStatus& list) {
  auto it = std::find_if(list.begin(), list.end(), [](const auto& w) { return w.active; });
  return it == list.end() ? nullptr : &*it;
}
// The empty case matters: onDeviceConfigurationRead hands an empty list to onWorkflowDone, which
// then has to save the entry at once.
bool allDone(const WorkflowsWithStatus& list) {
  return std::all_of(list.begin(), list.end(), [](const auto& w) { return w.status == Status::done; });
}
WorkflowsWithStatus getCopyWithNextWorkflow(const WorkflowsWithStatus& list) {
  WorkflowsWithStatus next;
  bool found = false;
  for (const auto& w : list) {
    // Passing nullopt keeps the status. The active flag has to be cleared, because current() takes
    // the first active element and would otherwise keep finding the finished one.
    if (w.status == Status::done) next.push_back(w.copyWith(std::nullopt, false));
    else if (!found) {
      found = true;
      next.push_back(w.copyWith(Status::waiting, true));
    } else {
      next.push_back(w);
    }
  }
  return next;
}
// A workflow that is not in the list leaves the copy equal to the original.
WorkflowsWithStatus withStatus(const WorkflowsWithStatus& list, ManufacturingToolWorkflow workflow, Status status) {
  WorkflowsWithStatus next = list;
  for (auto& w : next)
    if (w.workflow == workflow) w.status = status;
  return next;
}
WorkflowsWithStatus initialFor(const FileSetup& setup) {
  WorkflowsWithStatus list;
  const auto* entry = manufacturing::currentEntry(setup.productionFile.entries());
  if (!entry) return list;
  // In the order of execution, whatever order the file's workflows line has.
  for (auto w : manufacturing::allManufacturingToolWorkflows()) {
    const auto& chosen = setup.productionFile.workflows();
    if (std::find(chosen.begin(), chosen.end(), w) == chosen.end()) continue;
    if (std::find(entry->workflows.begin(), entry->workflows.end(), w) == entry->workflows.end()) continue;
    list.push_back({w, list.empty() ? Status::waiting : Status::todo, list.empty()});
  }
  return list;
}
bool contains(const WorkflowsWithStatus& list, ManufacturingToolWorkflow workflow) {
  return std::any_of(list.begin(), list.end(), [&](const auto& w) { return w.workflow == workflow; });
}
// Looks at the position alone, not at the status. The empty check comes first because back() on an
// empty vector is undefined.
bool isLast(const WorkflowsWithStatus& list, ManufacturingToolWorkflow workflow) {
  return !list.empty() && list.back().workflow == workflow;
}
std::optional<Status> statusOf(const WorkflowsWithStatus& list, ManufacturingToolWorkflow workflow) {
  for (const auto& w : list)
    if (w.workflow == workflow) return w.status;
  return std::nullopt;
}
}  // namespace workflows_with_status

namespace list = workflows_with_status;

ManufacturingToolWorkflowsState ManufacturingToolWorkflowsState::initial(FileSetup setup) {
  ManufacturingToolWorkflowsState s{Kind::connect, std::move(setup), {}, nullptr, false, std::nullopt, false};
  // Reads s.fileSetup, since setup has been moved from by now.
  s.workflowsWithStatus = list::initialFor(s.fileSetup);
  return s;
}

// Connectors are compared by pointer, so a new connector object makes a different state even for
// the same gateway. A field added to the state must be added here too, or states that differ in
// that field alone compare equal.
bool ManufacturingToolWorkflowsState::operator==(const ManufacturingToolWorkflowsState& o) const {
  return kind == o.kind && fileSetup == o.fileSetup && workflowsWithStatus == o.workflowsWithStatus &&
         deviceConnector == o.deviceConnector && productionFileDone == o.productionFileDone &&
         sameProfileData(dataForProfileUiModel, o.dataForProfileUiModel) &&
         productionFileWriteFailed == o.productionFileWriteFailed;
}

std::optional<ManufacturingToolWorkflow> ManufacturingToolWorkflowsState::currentWorkflow() const {
  const auto* c = list::current(workflowsWithStatus);
  return c ? std::optional(c->workflow) : std::nullopt;
}

ManufacturingToolWorkflowsCubit::ManufacturingToolWorkflowsCubit(Services services, FileSetup setup)
    : SafeCubit(ManufacturingToolWorkflowsState::initial(std::move(setup))), s_(std::move(services)) {
  // A locked workstation must not minimise the window while a run waits for the operator.
  if (s_.lifecycle) s_.lifecycle->setMinimizeOnPause(false);
  if (s_.connectorHandler) {
    // The callback captures this, so it also takes a weak reference to alive_. Once the cubit is
    // destroyed lock() fails, and a late delivery does nothing.
    std::weak_ptr<bool> alive = alive_;
    connectorSubscription_ = s_.connectorHandler->deviceConnectorStream().listen(
        [this, alive](const std::shared_ptr<usb::UsbDeviceConnector>& connector) {
          if (alive.lock()) onConnectorChanged(connector);
        });
  }
}

// Covers a cubit that is destroyed without close() having run; after close() the subscription is
// cancelled a second time.
ManufacturingToolWorkflowsCubit::~ManufacturingToolWorkflowsCubit() { connectorSubscription_.cancel(); }

// Gives back what the constructor took: the window may minimise again and connector changes are no
// longer heard. The subscription is cancelled before switchGateway() starts, so a connector change
// that follows from it cannot restart the entry. A second call does nothing.
void ManufacturingToolWorkflowsCubit::close() {
  if (isClosed()) return;
  if (s_.lifecycle) s_.lifecycle->setMinimizeOnPause(true);
  connectorSubscription_.cancel();
  if (s_.connectorHandler) fireAndForget(s_.connectorHandler->switchGateway());
  SafeCubit::close();
}

// A null connector and one that is no longer open both count as a lost gateway; an open one needs
// no action here.
void ManufacturingToolWorkflowsCubit::onConnectorChanged(const std::shared_ptr<usb::UsbDeviceConnector>& connector) {
  if (connector && connector->isOpen()) return;
  // A finished device waiting for Continue (or the automatic wait) stays finished: the run goes on
  // as Continue would, so that device is not taken again.
  if (pending_) {
    goToNextEntry(state());
    return;
  }
  // The gateway went away: the unfinished entry starts over at the connect step.
  emitState(ManufacturingToolWorkflowsState::initial(state().fileSetup));
}

// An explicit context wins; otherwise the run's mode at the moment of the call is recorded.
std::string ManufacturingToolWorkflowsCubit::contextOr(const std::optional<std::string>& context) const {
  if (context) return *context;
  return state().fileSetup.proceedAutomatically ? "PROCEED_AUTOMATICALLY" : "PROCEED_MANUALLY";
}

// The run does not wait for the event to be sent, and without a log search service nothing is
// recorded.
void ManufacturingToolWorkflowsCubit::submitStarted(const DataForProfileUiModel& model, const std::string& workflow) {
  if (!s_.logSearch) return;
  fireAndForget(s_.logSearch->submitWorkflowStarted(model.configuration.correlationId(), model.device->metadata(),
                                                    workflow, contextOr(std::nullopt)));
}

// Keeps the file setup and the workflow list of the current state, but drops the profile data so
// that nothing read from an earlier device stays.
void ManufacturingToolWorkflowsCubit::onConnected(std::shared_ptr<usb::UsbDeviceConnector> connector) {
  ManufacturingToolWorkflowsState next = state();
  next.kind = Kind::readConfiguration;
  next.deviceConnector = std::move(connector);
  next.productionFileDone = false;
  next.dataForProfileUiModel.reset();
  emitState(std::move(next));
}

// Builds on the readState passed in, not on state(), so the caller decides which connector and
// file setup carry over.
void ManufacturingToolWorkflowsCubit::onDeviceConfigurationRead(DataForProfileUiModel model,
                                                                ManufacturingToolWorkflowsState readState,
                                                                WorkflowsWithStatus workflows) {
  if (workflows.empty()) {
    // Nothing to run for this entry: it counts as finished at once, with no workflow recorded.
    ManufacturingToolWorkflowsState stay = std::move(readState);
    stay.workflowsWithStatus = {};
    if (pending_) stay.fileSetup = *pending_;
    emitState(std::move(stay));
    // The empty list makes onWorkflowDone skip the completed event and go straight to saving the
    // serial number. The arguments are copied into the coroutine, so they stay valid after this
    // method returns.
    fireAndForget(onWorkflowDone(model, workflows));
    return;
  }
  ManufacturingToolWorkflowsState next = std::move(readState);
  next.kind = Kind::processWorkflows;
  next.workflowsWithStatus = std::move(workflows);
  next.productionFileDone = false;
  next.dataForProfileUiModel = model;
  // Recorded before the state is shown: a step may finish while it is being built.
  if (auto w = next.currentWorkflow()) submitStarted(model, manufacturing::workflowId(*w));
  emitState(next);
}

// Shared by the operator's Continue and the automatic wait in onWorkflowDone. The passed state
// must hold the finished workflow as done, because that decides between the next workflow and the
// next entry.
void ManufacturingToolWorkflowsCubit::onContinue(ManufacturingToolWorkflowsState current,
                                                 DataForProfileUiModel model) {
  if (list::allDone(current.workflowsWithStatus)) {
    goToNextEntry(current);
    return;
  }
  current.workflowsWithStatus = list::getCopyWithNextWorkflow(current.workflowsWithStatus);
  if (auto w = current.currentWorkflow()) submitStarted(model, manufacturing::workflowId(*w));
  emitState(current);
}

// Expects the finished workflow to be still active in the list, since current() supplies the name
// for the completed event. The parameters are taken by value because the coroutine suspends and
// the caller's objects may be gone when it resumes.
QCoro::Task<void> ManufacturingToolWorkflowsCubit::onWorkflowDone(DataForProfileUiModel model,
                                                                  WorkflowsWithStatus workflows,
                                                                  std::optional<std::string> logSearchContext) {
  std::weak_ptr<bool> alive = alive_;
  const auto* c = list::current(workflows);
  if (s_.logSearch && c)
    fireAndForget(s_.logSearch->submitWorkflowCompleted(model.configuration.correlationId(), model.device->metadata(),
                                                        manufacturing::workflowId(c->workflow),
                                                        contextOr(logSearchContext), std::nullopt));
  if (state().kind == Kind::processWorkflows) {
    ManufacturingToolWorkflowsState next = state();
    next.workflowsWithStatus = workflows;
    next.dataForProfileUiModel = model;
    emitState(std::move(next));
  }
  bool written = true;
  // The file is written once per entry, after its last workflow. In between, written stays true
  // and the automatic step below can follow directly.
  if (list::allDone(workflows)) {
    auto update = updateProductionFile(model);
    std::optional<FileSetup> updated = co_await std::move(update);
    // The cubit may be gone after the wait. The weak pointer is tested first because isClosed()
    // already needs a living object.
    if (!alive.lock() || isClosed()) co_return;
    written = updated.has_value();
    // The emitted state is left alone here; goToNextEntry picks the new setup up when the entry is
    // left.
    if (updated) pending_ = *updated;
  }
  if (!written) co_return;  // the failure is shown; the operator continues by hand
  if (state().isConnected() && state().fileSetup.proceedAutomatically) {
    // A copy, not a reference, so that the state before the delay can be compared with the one
    // after it.
    const ManufacturingToolWorkflowsState at = state();
    co_await delay(s_.automaticDelay);
    if (!alive.lock() || isClosed()) co_return;
    // Only the run that was waiting goes on: a gateway loss meanwhile restarted the entry.
    const auto& now = state();
    // If the operator presses Continue during the delay, the list, the kind or productionFileDone
    // has changed, and returning here keeps a second step from being taken.
    if (now.kind != at.kind || now.deviceConnector != at.deviceConnector ||
        now.workflowsWithStatus != at.workflowsWithStatus || now.productionFileDone)
      co_return;
    onContinue(now, model);
  }
}

// Returns the setup with the serial number entered, or nullopt when the write failed.
QCoro::Task<std::optional<FileSetup>> ManufacturingToolWorkflowsCubit::updateProductionFile(
    const DataForProfileUiModel& model) {
  // A copy, because entries and current point into it and the cubit's state may change while the
  // file is being written.
  const FileSetup setup = state().fileSetup;
  const auto& entries = setup.productionFile.entries();
  const auto* current = manufacturing::currentEntry(entries);
  std::vector<manufacturing::ManufacturingToolFileEntry> updated;
  const std::string serial = model.device->metadata()->serialNumber().representation();
  // Entries are matched by id. Without a current entry they are copied unchanged, and the file is
  // still written.
  for (const auto& e : entries) updated.push_back(current && e.id == current->id ? e.withSerialNumber(serial) : e);
  FileSetup next = setup;
  next.productionFile = setup.productionFile.copyWith(updated);
  auto write = s_.fileServices->writeFile(next.productionFile.textForm(), files::FileMode::replaceAtomically,
                                          next.productionFile.path());
  std::optional<files::FileWriteException> failed = co_await std::move(write);
  if (failed) {
    // The finished device must not be lost: the run keeps it in memory, and the operator is told
    // that the file on disk lags behind before anything else runs.
    pending_ = next;
    ManufacturingToolWorkflowsState s = state();
    // Emitted as true and then false, so that listeners see the failure once and later states
    // copied from this one do not report it again.
    s.productionFileWriteFailed = true;
    emitState(s);
    s.productionFileWriteFailed = false;
    emitState(s);
    co_return std::nullopt;
  }
  co_return next;
}

void ManufacturingToolWorkflowsCubit::goToNextEntry(const ManufacturingToolWorkflowsState& current) {
  FileSetup setup = pending_ ? *pending_ : current.fileSetup;
  // Must be cleared before the next entry starts: onConnectorChanged takes a filled pending_ as a
  // finished device and would skip ahead when the gateway is lost.
  pending_.reset();
  const auto& entries = setup.productionFile.entries();
  const bool anyLeft = std::any_of(entries.begin(), entries.end(), [](const auto& e) { return !e.isConfigured(); });
  // With no unconfigured entry left, the last state stays, connector and workflows included, and
  // is marked as done instead of returning to the connect step.
  if (!anyLeft) {
    ManufacturingToolWorkflowsState done = current;
    done.fileSetup = std::move(setup);
    done.productionFileDone = true;
    emitState(std::move(done));
    return;
  }
  emitState(ManufacturingToolWorkflowsState::initial(std::move(setup)));
}

// The workflow list is not recomputed here; initial() derives it anew from the file setup.
void ManufacturingToolWorkflowsCubit::onFileSetupChanged(FileSetup setup) {
  ManufacturingToolWorkflowsState next = state();
  next.fileSetup = std::move(setup);
  emitState(std::move(next));
}

void ManufacturingToolWorkflowsCubit::onCurrentEntryFailed(std::string failure) {
  ManufacturingToolWorkflowsState next = state();
  const auto& entries = next.fileSetup.productionFile.entries();
  const auto* current = manufacturing::currentEntry(entries);
  // A configured entry keeps its result; a late failure must not be attached to it.
  if (!current || current->isConfigured()) return;
  std::vector<manufacturing::ManufacturingToolFileEntry> updated;
  // Each entry is copied, because entries refers into next, which is replaced afterwards. The
  // failure is kept in memory; no file is written here.
  for (auto e : entries) {
    if (e.id == current->id) e.failure = failure;
    updated.push_back(std::move(e));
  }
  next.fileSetup.productionFile = next.fileSetup.productionFile.copyWith(std::move(updated));
  emitState(std::move(next));
}

// Returns the file setup for the caller to go on with. A finished entry yields the pending setup
// with its serial number, and no cancellation is recorded; in other cases a cancelled event is
// sent and the state's setup is returned.
FileSetup ManufacturingToolWorkflowsCubit::onClose(std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
                                                    std::string logSearchContext) {
  if (state().isConnected() && list::allDone(state().workflowsWithStatus)) {
    ManufacturingToolWorkflowsState next = state();
    if (pending_) next.fileSetup = *pending_;
    emitState(next);
    return next.fileSetup;
  }
  if (s_.logSearch) {
    const auto* c = list::current(state().workflowsWithStatus);
    // Closing can happen before a device was read, so a random correlation id and NoDeviceMetadata
    // stand in for missing values. With no active workflow the event carries the angleCorrection
    // id.
    fireAndForget(s_.logSearch->submitWorkflowCancelled(
        logSearchContext, correlationId.value_or(CorrelationId::createRandom()),
        metadata ? metadata : std::make_shared<NoDeviceMetadata>(),
        c ? manufacturing::workflowId(c->workflow) : manufacturing::workflowId(ManufacturingToolWorkflow::angleCorrection)));
  }
  return state().fileSetup;
}

}  // namespace halvex::ui
