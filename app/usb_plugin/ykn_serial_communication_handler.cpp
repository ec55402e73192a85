#include "usb_plugin/ykn_serial_communication_handler.h"

#include <QCoreApplication>


#include "shared/qv_bus/qv_frame.h"
#include "shared/async/worker.h"
#include "usb_plugin/win32_exception.h"

namespace halvex::usb_plugin {

using namespace platform;
using State = YknSerialCommunicationHandler::MasterControlState;

namespace {
constexpr uint32_t kCommMask = EV_RXCHAR | EV_BREAK | EV_ERR;  // 0xC1
// A thread woken from a sleep of some milliseconds runs tens to hundreds of microseconds late (more
// in a virtual machine). The command-delay timer wakes the worker this much before the quiet time
// ends, and a telegram waiting then leaves after an active wait for the exact end.
constexpr auto kWakeBeforeQuietEnd = std::chrono::microseconds(200);
// At most one full input queue is read per comm event.
constexpr size_t kMaxReadPerEvent = 4096;

void waitActivelyUntil(SteadyTime end) {
  while (std::chrono::steady_clock::now() < end) {
  }
}

}  // namespace

void YknSerialCommunicationHandler::run(SerialCommunicationStartArgs args) {
  const SendPort exitPort = args.workerExit;
  {
    YknSerialCommunicationHandler handler(std::move(args));
    handler.loop();
  }
  exitPort.send(std::string(kSerialCommExited));
  Worker::exitCurrent();
}

YknSerialCommunicationHandler::YknSerialCommunicationHandler(SerialCommunicationStartArgs args)
    : args_(std::move(args)) {}

YknSerialCommunicationHandler::~YknSerialCommunicationHandler() { releaseResources(); }

void YknSerialCommunicationHandler::createResources() {
  writerData_ = std::make_unique<ReceivePort>();
  writerData_->listen([this](Message m) { writerQueue_.push_back(std::any_cast<Bytes>(std::move(m))); });
  control_ = std::make_unique<ReceivePort>();
  control_->listen([this](Message m) { controlQueue_.push_back(std::any_cast<ControlMessage>(m)); });
  io_ = Win32IoApis::create();
  sync_ = Win32SynchronizationApis::create();
  readerWait_ = sync_->createManualResetEvent();
  overlappedRead_ = sync_->createManualResetEvent();
  overlappedWrite_ = sync_->createManualResetEvent();
  overlappedCancel_ = sync_->createManualResetEvent();
  readRecord_.hEvent = overlappedRead_;
  writeRecord_.hEvent = overlappedWrite_;
  waitRecord_.hEvent = readerWait_;
  cancelRecord_.hEvent = overlappedCancel_;
  receiveTimeoutTimer_ = sync_->createWaitableTimer();
  commandDelayTimer_ = sync_->createWaitableTimer();
}

void YknSerialCommunicationHandler::releaseResources() {
  if (!sync_) return;
  for (HANDLE* h : {&readerWait_, &overlappedRead_, &overlappedWrite_, &overlappedCancel_, &receiveTimeoutTimer_,
                    &commandDelayTimer_})
    *h = SafeHandleExtensions::closeHandleAndInvalidateSafe(*sync_, *h, nullptr);
  writerData_.reset();
  control_.reset();
}

void YknSerialCommunicationHandler::loop() {
  try {
    createResources();
    args_.startCompleted.send(SerialCommunicationStartCompleted{writerData_->sendPort(), control_->sendPort()});
    io_->setCommMask(args_.port, kCommMask);
    armCommWait();
    analyzing_ = false;
    holdQuietTime();
    for (;;) {
      if (!analyzing_) {
        const HANDLE handles[7] = {args_.workerClose,        args_.writerDataReady, readerWait_, receiveTimeoutTimer_,
                                   commandDelayTimer_, overlappedWrite_,    args_.controlMessage};
        if (!serveNormal(sync_->waitForMultipleObjects(7, handles, false, INFINITE), handles)) return;
      } else {
        const HANDLE handles[3] = {args_.workerClose, readerWait_, args_.controlMessage};
        if (!serveRaw(sync_->waitForMultipleObjects(3, handles, false, INFINITE), handles)) return;
      }
    }
  } catch (const Win32Exception& e) {
    fail(e.errorCode(), std::current_exception());
  } catch (...) {
    fail(ERROR_ACCESS_DENIED, std::make_exception_ptr(Win32Exception("Unknown exception", ERROR_ACCESS_DENIED)));
  }
}

// The wait answers the lowest signalled handle, and a line that never falls silent keeps the
// reader signalled: after a read that left bytes behind, the handles behind the reader are looked
// at without waiting, so that time-outs and messages are served during a flood all the same.
bool YknSerialCommunicationHandler::serveNormal(uint32_t result, const HANDLE* handles) {
  switch (result) {
    case 0: onExit(); return false;
    case 1: onWrite(); break;
    case 2:
      onDataReceived();
      sync_->resetEvent(readerWait_);
      armCommWait();
      if (inputLeft_) {
        const uint32_t next = sync_->waitForMultipleObjects(4, handles + 3, false, 0);
        if (next < 4) return serveNormal(next + 3, handles);
      }
      break;
    case 3: onReadTimeout(); break;
    case 4: onCommandDelay(); break;
    case 5: onWriteCompleted(); break;
    case 6: onControlMessage(); break;
    case WAIT_FAILED: onExit(); return false;
    default: break;
  }
  return true;
}

bool YknSerialCommunicationHandler::serveRaw(uint32_t result, const HANDLE* handles) {
  switch (result) {
    case 0: onExit(); return false;
    case 1:
      onRawData();
      sync_->resetEvent(readerWait_);
      armCommWait();
      if (inputLeft_ && sync_->waitForMultipleObjects(1, handles + 2, false, 0) == 0) return serveRaw(2, handles);
      break;
    case 2: onControlMessage(); break;
    case WAIT_FAILED: onExit(); return false;
    default: break;
  }
  return true;
}

void YknSerialCommunicationHandler::fail(int code, std::exception_ptr error) {
  args_.readerData.send(error);
  args_.writerDone.send(std::make_exception_ptr(Win32Exception("WriteFile FAILED", code)));
  args_.rawData.send(RawData{false, true, code});
  args_.workerException.send(code);
}

void YknSerialCommunicationHandler::pumpMessages() {
  // Messages from the channel are posted to this thread's event loop before their event is set.
  QCoreApplication::processEvents();
}

void YknSerialCommunicationHandler::armCommWait() { io_->waitCommEvent(args_.port, &commEventMask_, &waitRecord_); }

void YknSerialCommunicationHandler::clearTimer(HANDLE timer) {
  sync_->setWaitableTimer(timer, -1);
  sync_->cancelWaitableTimer(timer);
}

void YknSerialCommunicationHandler::armTimer(HANDLE timer, int milliseconds) { sync_->setWaitableTimer(timer, -milliseconds); }

void YknSerialCommunicationHandler::holdQuietTime() {
  // A worker started afresh on a line that has just answered (a speed change) keeps the rest of
  // that quiet time.
  if (args_.quietUntil > std::chrono::steady_clock::now()) startQuietTime(args_.quietUntil);
}

void YknSerialCommunicationHandler::startQuietTime(SteadyTime until) {
  quietUntil_ = until;
  sync_->setWaitableTimerAt(commandDelayTimer_, until - kWakeBeforeQuietEnd);
  masterState_ = State::commandDelay;
}

void YknSerialCommunicationHandler::endQuietTime() {
  waitActivelyUntil(quietUntil_);
  masterState_ = State::commandIdle;
  // A waiting telegram leaves at once, without another turn through the wait.
  if (packetWriteCount_ > 0) {
    --packetWriteCount_;
    onWrite();
  }
}

void YknSerialCommunicationHandler::onWrite() {
  if (masterState_ != State::commandIdle) {
    ++packetWriteCount_;
    // Take the telegram off the port now and ready it, so that it leaves the moment the quiet time
    // ends. Only in the quiet time: while a command is on the line its bytes name its echo.
    if (masterState_ != State::commandDelay) {
      pumpMessages();
      return;
    }
    prepareWrite();
    if (quietUntil_ - std::chrono::steady_clock::now() <= kWakeBeforeQuietEnd) {
      endQuietTime();  // handed over in the last stretch: no sleep would end on time
      clearTimer(commandDelayTimer_);
    }
    return;
  }
  if (!prepareWrite()) return;
  prepared_ = false;
  currentReadPacketError_ = false;
  completePackets_.clear();
  partial_.clear();
  masterState_ = State::commandEcho;
  try {
    // The telegram leaves first; what follows its write is no longer on the way of its first byte.
    bool completesLater = false;
    std::exception_ptr failure;
    try {
      // Whatever came in since the last answer (a late answer to a command that timed out) is no
      // answer to this command.
      io_->purgeComm(args_.port, PURGE_RXCLEAR);
      completesLater = io_->writeFile(args_.port, writeBuffer_, static_cast<uint32_t>(currentWrite_.size()),
                                      &bytesWritten_, &writeRecord_);
    } catch (const Win32Exception&) {
      failure = std::current_exception();
    }
    armTimer(receiveTimeoutTimer_, args_.parameters.readTimeout);
    if (failure) std::rethrow_exception(failure);
    if (!completesLater) {
      sync_->resetEvent(overlappedWrite_);
      args_.writerDone.send(WriteDone{});
    }
  } catch (const Win32Exception&) {
    args_.writerDone.send(std::current_exception());
  }
}

bool YknSerialCommunicationHandler::prepareWrite() {
  if (prepared_) return true;
  if (writerQueue_.empty()) pumpMessages();
  if (writerQueue_.empty()) return false;
  Bytes telegram = std::move(writerQueue_.front());
  writerQueue_.pop_front();
  if (telegram.size() > sizeof writeBuffer_) throw std::out_of_range("telegram longer than 10 bytes");
  std::copy(telegram.begin(), telegram.end(), writeBuffer_);
  currentWrite_ = std::move(telegram);
  prepared_ = true;
  return true;
}

void YknSerialCommunicationHandler::onWriteCompleted() {
  try {
    sync_->resetEvent(overlappedWrite_);
    io_->getOverlappedResult(args_.port, &writeRecord_);
    args_.writerDone.send(WriteDone{});
  } catch (const Win32Exception&) {
    args_.writerDone.send(std::current_exception());
  }
}

Bytes YknSerialCommunicationHandler::readAvailable() {
  Bytes bytes;
  inputLeft_ = false;
  for (;;) {
    if (bytes.size() >= kMaxReadPerEvent) {
      inputLeft_ = true;  // the rest is read at the next turn, after the timers have had theirs
      return bytes;
    }
    uint32_t n = 0;
    if (io_->readFile(args_.port, readBuffer_, 1, &bytesRead_, &readRecord_)) {
      n = io_->getOverlappedResult(args_.port, &readRecord_);
      sync_->resetEvent(overlappedRead_);
    } else {
      n = bytesRead_;
    }
    if (n != 1) return bytes;
    bytes.push_back(readBuffer_[0]);
  }
}

void YknSerialCommunicationHandler::onDataReceived() {
  if (commEventMask_ & (EV_ERR | EV_BREAK)) {
    currentReadPacketError_ = true;
    io_->clearCommError(args_.port);
    return;
  }
  if (!(commEventMask_ & EV_RXCHAR)) return;
  const bool expecting = masterState_ == State::commandEcho || masterState_ == State::slaveAnswer ||
                         masterState_ == State::slaveAnswerExtended;
  if (expecting && !currentReadPacketError_) {
    readPacketData();
    processPacketData();
  } else {
    readAvailable();  // discarded
  }
}

void YknSerialCommunicationHandler::readPacketData() {
  for (uint8_t b : readAvailable()) {
    if (partial_.empty()) currentReadPacketLength_ = usb::qvTelegramLength(b);
    partial_.push_back(b);
    if (partial_.size() >= currentReadPacketLength_) {
      completePackets_.push_back(std::move(partial_));
      partial_.clear();
    }
  }
}

int YknSerialCommunicationHandler::processPacketData() {
  while (!completePackets_.empty()) {
    Bytes telegram = std::move(completePackets_.front());
    completePackets_.pop_front();
    if (telegram == currentWrite_) {
      lineEchoes_ = true;
      masterState_ = State::slaveAnswer;  // our own echo
      continue;
    }
    if (usb::isQvAnswerStart(telegram[0])) {
      // On a line that echoes, an answer ahead of the command's echo left its device before the
      // command was on the line: it is a late answer to an earlier command.
      if (masterState_ == State::commandEcho && lineEchoes_) continue;
      // The bus rests from the answer's last byte on; the port knows when that came in (the
      // buffer is empty by now, so no byte of this answer came later).
      startQuietTime(io_->lastReceiveTime(args_.port) + std::chrono::milliseconds(args_.parameters.commandDelay));
      clearTimer(receiveTimeoutTimer_);
      args_.readerData.send(ReadResult::ofPacket(std::move(telegram), quietUntil_));
      // One answer per command: what follows it answers nothing that was asked.
      completePackets_.clear();
      partial_.clear();
      return 1;
    }
    // Anything else (another master's command) is dropped.
  }
  return 0;
}

void YknSerialCommunicationHandler::onReadTimeout() {
  const bool waiting = masterState_ == State::commandEcho || masterState_ == State::slaveAnswer;
  if (waiting && !currentReadPacketError_ && !partial_.empty()) {
    const int missing = static_cast<int>(currentReadPacketLength_ - partial_.size());
    armTimer(receiveTimeoutTimer_, missing * args_.parameters.frameTime);
    masterState_ = State::slaveAnswerExtended;
    return;
  }
  clearTimer(receiveTimeoutTimer_);
  if (waiting) {
    readPacketData();
    // An answer completed right at the time-out keeps its quiet time: the command-delay timer it
    // armed returns the worker to idle, as for any other answer.
    if (processPacketData() > 0) return;
  }
  returnToIdle();
  sendReadFailure();
}

void YknSerialCommunicationHandler::sendReadFailure() {
  args_.readerData.send(ReadResult::ofFailure(currentReadPacketError_ ? ReadFailure::collision : ReadFailure::timeout));
}

void YknSerialCommunicationHandler::returnToIdle() {
  masterState_ = State::commandIdle;
  if (packetWriteCount_ > 0) {
    --packetWriteCount_;
    sync_->setEvent(args_.writerDataReady);
  }
}

void YknSerialCommunicationHandler::onCommandDelay() {
  // Only the quiet time after an answer ends here; a stale expiry must not reset a command
  // that is on the wire by now.
  if (masterState_ == State::commandDelay) {
    if (packetWriteCount_ == 0 && std::chrono::steady_clock::now() < quietUntil_) {
      // Woken ahead of the end with nothing to send: sleep until the end itself.
      sync_->setWaitableTimerAt(commandDelayTimer_, quietUntil_);
      return;
    }
    endQuietTime();
  }
  clearTimer(commandDelayTimer_);
}

bool YknSerialCommunicationHandler::onControlMessage() {
  pumpMessages();
  if (controlQueue_.empty()) return false;
  const ControlMessage message = controlQueue_.front();
  controlQueue_.pop_front();
  const bool wasAnalyzing = analyzing_;
  if (message == ControlMessage::startAnalyzingBusState) {
    analyzing_ = true;
  } else {
    analyzing_ = false;
    io_->cancelIoEx(args_.port, &cancelRecord_);
    io_->purgeComm(args_.port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  }
  args_.controlDone.send(std::any());
  return wasAnalyzing != analyzing_;
}

void YknSerialCommunicationHandler::onRawData() {
  if (commEventMask_ & (EV_ERR | EV_BREAK)) {
    const uint32_t errors = io_->clearCommError(args_.port);
    args_.rawData.send(RawData{true, false, static_cast<int>(errors)});
  } else if (commEventMask_ & EV_RXCHAR) {
    for (uint8_t b : readAvailable()) args_.rawData.send(RawData{false, false, b});
  }
}

void YknSerialCommunicationHandler::onExit() {
  try {
    io_->setCommMask(args_.port, 0);
    io_->cancelIoEx(args_.port, &cancelRecord_);
  } catch (const Win32Exception&) {
    // The loop ends normally all the same.
  }
}

}  // namespace halvex::usb_plugin
