/*
 * Drives a serial port through a worker thread that shares the port handle and three events with
 * the channel. Requests go to the worker as a message followed by an event that wakes it, and the
 * answers come back on reply ports that the coroutines await. Raw records collect in rawQueue_,
 * which the bus analysis reads. open() creates the handles before starting the worker, change()
 * replaces the worker, and close() stops it before the handles are closed.
 */
#include "usb_plugin/ykn_serial_channel.h"

#include <stdexcept>

#include "shared/async/completer.h"
#include "shared/async/tasks.h"
#include "shared/exceptions/state_error.h"
#include "usb_plugin/win32_exception.h"
#include "usb_plugin/ykn_serial_communication_handler.h"

namespace halvex::usb_plugin {

using namespace platform;

namespace {
constexpr uint32_t kFlagsMaster = 0x1093;    // fBinary, fParity, DTR enable, fTXContinueOnXoff, RTS enable
constexpr uint32_t kFlagsDisabled = 0x0083;  // fBinary, fParity, fTXContinueOnXoff
constexpr uint32_t kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
// Wait after switching the lines; records that arrive meanwhile are thrown away.
constexpr auto kProbeSettle = std::chrono::milliseconds(300);
}  // namespace

// The running serial worker and the channel's ends of its reply ports.
struct YknSerialChannel::Worker {
  // The worker holds the send ends of these. Closing one here ends a pending wait on it with
  // PortClosedError.
  ReceivePort startCompleted, writerDone, readerData, rawData, controlDone, workerException, workerExit, workerError;
  // Supplied by the worker in its start-completed message. An empty writerData therefore means
  // that start-up has not finished.
  SendPort writerData, control;
  // Completed by the worker's exit message; stopCommWorker waits for it before joining the thread.
  Completer<void> exited;
  std::unique_ptr<halvex::Worker> thread;
};

namespace {
// The next reply. A port closed under the waiter is a failure, not a hang: the worker stopped
// (with the error it reported) or the channel was closed.
QCoro::Task<Message> nextReply(ReceivePort& port, const int& lastWorkerError) {
  try {
    co_return co_await port.next();
  } catch (const PortClosedError&) {
    // The parameter is a reference, so this sees a code that was stored during the wait.
    if (lastWorkerError != 0) throw Win32Exception("Win32 API FAILED", lastWorkerError);
    throw Win32Exception("Channel closed", ERROR_OPERATION_ABORTED);
  }
}

void rethrowIfError(const Message& message) {
  // The worker can answer with an exception in place of a result; any other message passes.
  if (const auto* error = std::any_cast<std::exception_ptr>(&message)) std::rethrow_exception(*error);
}
}  // namespace

YknSerialChannel::YknSerialChannel(std::string portName)
    : portName_(std::move(portName)), io_(Win32IoApis::create()), sync_(Win32SynchronizationApis::create()) {}

YknSerialChannel::~YknSerialChannel() {
  if (worker_) {
    // Without an event loop to wait on: signal the worker and join its thread.
    sync_->setEvent(workerClose_);
    worker_->thread.reset();
    worker_.reset();
  }
  closeHandles();
}

void YknSerialChannel::checkReady(bool forAnalysis) const {
  // Analysis may start despite a stored worker error, but never while another analysis runs, since
  // both would use the same lines and rawQueue_. The stored error otherwise refuses calls until
  // the worker is restarted or the channel closed.
  if (!isOpen()) throw StateError("Channel must be open.");
  if (!forAnalysis && lastWorkerError_ != 0) throw Win32Exception("Win32 API FAILED", lastWorkerError_);
  if (analyzingBusState_) throw Win32Exception("Channel busy analyzing bus state", ERROR_BUSY);
}

void YknSerialChannel::closeHandles() {
  // Each handle is replaced by its empty value, so this also works after a partly failed open and
  // when called twice.
  writerDataReady_ = SafeHandleExtensions::closeHandleAndInvalidateSafe(*sync_, writerDataReady_, nullptr);
  controlMessage_ = SafeHandleExtensions::closeHandleAndInvalidateSafe(*sync_, controlMessage_, nullptr);
  workerClose_ = SafeHandleExtensions::closeHandleAndInvalidateSafe(*sync_, workerClose_, nullptr);
  port_ = SafeHandleExtensions::closeHandleAndInvalidateSafe(*sync_, port_, INVALID_HANDLE_VALUE);
}

QCoro::Task<void> YknSerialChannel::open(int baud) {
  const YknSerialChannelParameters parameters = YknSerialChannelParameters::forBaudRate(baud);
  // An open channel keeps its current rate; change() is the way to another one.
  if (isOpen()) co_return;
  try {
    // Share mode 0 makes the open exclusive. The prefix is needed for port numbers above 9: COM10
    // becomes \\?\COM10.
    port_ = io_->createFile("\\\\?\\" + portName_, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_FLAG_OVERLAPPED);
    // The two message events reset themselves, so each set wakes the worker once. The close event
    // stays set, so the worker finds it whenever it next waits.
    writerDataReady_ = sync_->createAutoResetEvent();
    controlMessage_ = sync_->createAutoResetEvent();
    workerClose_ = sync_->createManualResetEvent();
  } catch (...) {
    closeHandles();
    throw;
  }
  try {
    configurePort(baud, parameters, ChannelOperatingMode::master);
    configureTimeouts();
    purgeData();
  } catch (...) {
    // A port that cannot be configured is not left half open.
    closeHandles();
    throw;
  }
  co_await startCommWorker(parameters);
}

void YknSerialChannel::configurePort(int baud, const YknSerialChannelParameters& parameters, ChannelOperatingMode mode) {
  baud_ = baud;
  mode_ = mode;
  DCB dcb{};
  // GetCommState needs the structure's size filled in beforehand.
  dcb.DCBlength = sizeof(DCB);
  io_->getCommState(port_, &dcb);
  dcb.BaudRate = static_cast<uint32_t>(baud);
  // The two values differ by 0x1010, the DTR and RTS enable bits, so disabled mode leaves both
  // lines off.
  dcb.flags = mode == ChannelOperatingMode::master ? kFlagsMaster : kFlagsDisabled;
  dcb.wReserved = 0;
  dcb.XonLim = 0;
  dcb.XoffLim = 0;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = static_cast<uint8_t>(parameters.stopBit);
  dcb.XonChar = dcb.XoffChar = dcb.ErrorChar = dcb.EofChar = dcb.EvtChar = 0;
  dcb.wReserved1 = 0;
  io_->setCommState(port_, &dcb);
}

void YknSerialChannel::configureTimeouts() {
  // Reads return at once with what has arrived.
  COMMTIMEOUTS timeouts{0xFFFFFFFF, 0, 0, 0, 0};
  io_->setCommTimeouts(port_, &timeouts);
}

// Aborts pending reads and writes as well as emptying both buffers.
void YknSerialChannel::purgeData() { io_->purgeComm(port_, kPurgeAll); }

QCoro::Task<void> YknSerialChannel::startCommWorker(YknSerialChannelParameters parameters) {
  lastWorkerError_ = 0;
  // The event is still set after a stop; without this reset a new worker would be told to close at
  // once.
  sync_->resetEvent(workerClose_);
  auto w = std::make_shared<Worker>();
  worker_ = w;
  w->rawData.listen([this](Message m) { rawQueue_.push_back(std::move(m)); });
  w->workerException.listen([this](Message m) { lastWorkerError_ = std::any_cast<int>(m); });
  // Uncaught errors of the worker are otherwise ignored; one before start-up ends the wait for it.
  w->workerError.listen([weak = std::weak_ptr<Worker>(w)](Message) {
    // Closing the port makes the wait below fail instead of lasting forever. The weak pointer
    // avoids a cycle, as the worker owns the port that holds this listener.
    if (auto self = weak.lock(); self && !self->writerData) self->startCompleted.close();
  });
  w->workerExit.listen([weak = std::weak_ptr<Worker>(w)](Message) {
    auto self = weak.lock();
    // A completer may be completed only once.
    if (!self || self->exited.isCompleted()) return;
    self->exited.complete();
    // Nothing more comes from a worker that ended: whoever waits for it learns so now. Its error
    // (worker-exception) arrived before this last word.
    self->startCompleted.close();
    self->readerData.close();
    self->writerDone.close();
    self->controlDone.close();
  });
  // The worker gets copies, so a later change of parameters does not reach it. quietUntil_ hands
  // on the quiet time learned from the previous worker's packets.
  SerialCommunicationStartArgs args{port_,
                                    parameters,
                                    workerClose_,
                                    writerDataReady_,
                                    controlMessage_,
                                    w->startCompleted.sendPort(),
                                    w->writerDone.sendPort(),
                                    w->readerData.sendPort(),
                                    w->rawData.sendPort(),
                                    w->controlDone.sendPort(),
                                    w->workerException.sendPort(),
                                    w->workerExit.sendPort(),
                                    quietUntil_};
  w->thread = halvex::Worker::spawn("YknSerialWorker " + portName_, [args] { YknSerialCommunicationHandler::run(args); },
                                    w->workerError.sendPort());
  Message started;
  try {
    started = co_await w->startCompleted.next();
  } catch (const PortClosedError&) {
    // A worker that ended without reporting a code is shown as ERROR_ACCESS_DENIED.
    throw Win32Exception("Win32 API FAILED", lastWorkerError_ != 0 ? lastWorkerError_ : ERROR_ACCESS_DENIED);
  }
  const auto& completed = std::any_cast<const SerialCommunicationStartCompleted&>(started);
  // From here on writerData is set, so a later uncaught error no longer counts as a failed start.
  w->writerData = completed.writerData;
  w->control = completed.control;
  w->startCompleted.close();
}

QCoro::Task<void> YknSerialChannel::stopCommWorker() {
  // The local pointer keeps this worker and its ports alive across the wait, whatever happens to
  // worker_.
  auto w = worker_;
  if (!w) co_return;
  sync_->setEvent(workerClose_);
  // Waiting for the exit message first leaves the event loop free; the join below then has little
  // left to wait for.
  co_await w->exited.future();
  w->rawData.close();
  w->workerException.close();
  w->workerError.close();
  // Whoever still waits for a reply of this worker gets a failure rather than waiting forever.
  w->readerData.close();
  w->writerDone.close();
  w->controlDone.close();
  w->thread.reset();
  // Another worker may have been stored during the wait; only the one stopped here is cleared.
  if (worker_ == w) worker_.reset();
}

QCoro::Task<void> YknSerialChannel::change(int baud, ChannelOperatingMode mode) {
  if (!isOpen()) throw StateError("Channel must be open.");
  const YknSerialChannelParameters parameters = YknSerialChannelParameters::forBaudRate(baud);
  // The port is reconfigured in place and stays open. The worker has to be replaced because it
  // received its parameters at start.
  configurePort(baud, parameters, mode);
  purgeData();
  co_await stopCommWorker();
  co_await startCommWorker(parameters);
}

QCoro::Task<void> YknSerialChannel::sendPacket(Bytes commandPacket) {
  if (!isOpen()) throw StateError("Channel must be open.");
  // Both ends are allowed: 4 and 10 bytes pass, 3 and 11 throw.
  if (commandPacket.size() < 4 || commandPacket.size() > 10)
    throw std::out_of_range("commandPacket length must be between 4 and 10");
  checkReady(false);
  auto w = worker_;
  // The packet is queued before the event is set, so the woken worker finds it. The call returns
  // once the worker has answered.
  w->writerData.send(std::move(commandPacket));
  sync_->setEvent(writerDataReady_);
  rethrowIfError(co_await nextReply(w->writerDone, lastWorkerError_));
}

QCoro::Task<ReadResult> YknSerialChannel::readPacket() {
  checkReady(false);
  auto w = worker_;
  Message reply = co_await nextReply(w->readerData, lastWorkerError_);
  rethrowIfError(reply);
  auto result = std::any_cast<ReadResult>(std::move(reply));
  // Remembered for the next worker; a result without a packet leaves the earlier value in place.
  if (result.packet) quietUntil_ = result.quietUntil;
  co_return result;
}

QCoro::Task<void> YknSerialChannel::close() {
  if (!isOpen()) co_return;
  // The worker must have ended before its port and events are closed.
  co_await stopCommWorker();
  lastWorkerError_ = 0;
  closeHandles();
}

// Switches only the DTR and RTS lines and leaves mode_ alone, so the analysis can change them and
// later return to the configured mode.
void YknSerialChannel::setLineMode(ChannelOperatingMode mode) {
  if (mode == ChannelOperatingMode::master) {
    io_->escapeCommFunction(port_, SETDTR);
    io_->escapeCommFunction(port_, SETRTS);
  } else {
    io_->escapeCommFunction(port_, CLRDTR);
    io_->escapeCommFunction(port_, CLRRTS);
  }
}

QCoro::Task<void> YknSerialChannel::sendControl(ControlMessage message) {
  auto w = worker_;
  // Message first, then the event, as in sendPacket.
  w->control.send(message);
  sync_->setEvent(controlMessage_);
  co_await nextReply(w->controlDone, lastWorkerError_);
}

std::deque<std::any> YknSerialChannel::takeRawQueue() {
  std::deque<std::any> taken;
  // The swap leaves rawQueue_ empty, so records arriving later do not mix with those taken.
  taken.swap(rawQueue_);
  return taken;
}

namespace {
enum BusLevel { comBreak = 0, low = 1, high = 2 };

// The first record tells whether the probe's breaks came back; a failure record ends the analysis.
bool firstRecordIsBreak(const std::deque<std::any>& queue) {
  if (queue.empty()) return false;
  if (const auto* raw = std::any_cast<RawData>(&queue.front())) {
    if (raw->isFailure) throw Win32Exception("Win32 API FAILED", raw->value);
    // Other error bits may be set as well: CE_BREAK with CE_FRAME is 0x18, and masking with 0x10
    // still finds the break. A data record in first place counts as no break.
    return raw->isLineError && (raw->value & CE_BREAK);
  }
  return false;
}
}  // namespace

QCoro::Task<int> YknSerialChannel::probeBusLevel(bool firstProbe) {
  if (firstProbe) {
    // The first probe runs with DTR on and RTS off, the second with both on. Which of them gets
    // its breaks back tells the level.
    io_->escapeCommFunction(port_, SETBREAK);
    io_->escapeCommFunction(port_, SETDTR);
    io_->escapeCommFunction(port_, CLRRTS);
    io_->escapeCommFunction(port_, CLRBREAK);
  } else {
    io_->escapeCommFunction(port_, SETDTR);
    io_->escapeCommFunction(port_, SETRTS);
    io_->escapeCommFunction(port_, CLRBREAK);
  }
  co_await delay(kProbeSettle);
  // Drops what the line switching itself caused, since only the first record is judged.
  rawQueue_.clear();
  // Two breaks of at least 13 ms, each followed by 21 ms of rest, so a probe takes at least 300 +
  // 2 * 34 = 368 ms.
  for (int i = 0; i < 2; ++i) {
    io_->escapeCommFunction(port_, SETBREAK);
    co_await delay(std::chrono::milliseconds(13));
    io_->escapeCommFunction(port_, CLRBREAK);
    co_await delay(std::chrono::milliseconds(21));
  }
  rawQueue_.push_back(RawDataEnd{});
  const bool sawBreak = firstRecordIsBreak(takeRawQueue());
  // comBreak from the first probe is only provisional; getQvBusState then runs the second.
  if (firstProbe) co_return sawBreak ? high : comBreak;
  co_return sawBreak ? low : comBreak;
}

QCoro::Task<QvBusState> YknSerialChannel::getQvBusState(std::chrono::milliseconds listenTime) {
  checkReady(true);
  // From here sendPacket, readPacket and a second analysis fail with ERROR_BUSY.
  analyzingBusState_ = true;
  const ChannelOperatingMode mode = mode_;
  QvBusState state;
  std::exception_ptr failure;
  try {
    setLineMode(ChannelOperatingMode::disabled);
    co_await sendControl(ControlMessage::startAnalyzingBusState);
    int level = co_await probeBusLevel(true);
    if (level != high) level = co_await probeBusLevel(false);
    state.comBreak = level == comBreak;
    // A master accepts either level, while disabled mode needs high: low gives true for a master
    // and false otherwise.
    state.busLevelOk = !state.comBreak && (mode == ChannelOperatingMode::master || level == high);
    setLineMode(mode);
    co_await delay(kProbeSettle);
    rawQueue_.clear();
    if (state.busLevelOk && !state.comBreak) {
      co_await delay(listenTime);
      // Marks the end of the listening time. The loop stops at this record, the only kind here
      // that is not RawData.
      rawQueue_.push_back(RawDataEnd{});
      bool data = false;
      for (const auto& record : takeRawQueue()) {
        const auto* raw = std::any_cast<RawData>(&record);
        if (raw == nullptr) break;
        if (raw->isFailure) throw Win32Exception("Win32 API FAILED", raw->value);
        if (raw->isLineError) {
          // Line errors without CE_FRAME count neither as framing errors nor as data.
          if (raw->value & CE_FRAME) state.framingErrors = true;
        } else {
          data = true;
        }
      }
      // Framing errors alone count as activity, since something was sent even if it could not be
      // read at this rate.
      state.busActivity = data || state.framingErrors;
    }
    co_await sendControl(ControlMessage::stopAnalyzingBusState);
    setLineMode(mode);
  } catch (...) {
    // The exception is kept until the queue and the busy flag are reset; leaving the flag set
    // would block every later call.
    failure = std::current_exception();
  }
  rawQueue_.clear();
  analyzingBusState_ = false;
  if (failure) std::rethrow_exception(failure);
  co_return state;
}

}  // namespace halvex::usb_plugin
