/*
 * Gives a Linux tty the behaviour of a Win32 serial handle with overlapped I/O. One monitor thread
 * per port reads the device into a bounded queue, collects line errors and completes the pending
 * read or event wait. Callers on other threads take from that queue or register one read and one
 * wait, which end through the OVERLAPPED status and its event. The queue, errors, timeouts and
 * pending operations are guarded by mutex_. A device failure is remembered and ends pending
 * operations, and most later calls return it.
 */
#include "portwire_native/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace halvex::portwire {
namespace {

// As ReadIntervalTimeout, with both total timeouts 0, this asks read to return at once with
// whatever is queued.
constexpr uint32_t kMaxDword = 0xFFFFFFFF;
// The bytes of a telegram follow each other a byte time apart. A monitor woken from sleep for each
// sees it tens of microseconds late, and the bus's quiet time runs from the last byte's arrival; so
// after each byte the monitor listens actively for the next one, where that takes no longer than this.
constexpr auto kMaxActiveListen = std::chrono::microseconds(1000);

// Pairs the numeric rate of a DCB with the termios constant. setState accepts only the rates
// listed, and getState reports 0 for a speed that is not among them.
struct BaudEntry {
  uint32_t baud;
  speed_t speed;
};
constexpr BaudEntry kBauds[] = {{300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
                                {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
                                {57600, B57600}, {115200, B115200}, {230400, B230400}};

// The release store publishes what was written before it, above all the byte count, to the acquire
// load in Win32GetOverlappedResult.
void setOverlappedStatus(OVERLAPPED* overlapped, uintptr_t status) {
  std::atomic_ref<uintptr_t>(overlapped->Internal).store(status, std::memory_order_release);
}

// Clears a signal left from an earlier operation, so that a waiter does not wake before the new
// one completes. Without an event in hEvent nothing happens.
void resetEventOf(OVERLAPPED* overlapped) {
  if (auto* object = HandleObject::from(overlapped->hEvent); object && object->asEvent()) object->asEvent()->reset();
}

// Appends to the input queue up to its size and notes whether bytes had to be dropped.
struct BoundedQueue {
  std::deque<uint8_t>& queue;
  bool overflowed = false;
  void push_back(uint8_t b) {
    if (queue.size() < SerialPort::kReceiveQueueSize) queue.push_back(b);
    else overflowed = true;
  }
};

}  // namespace

// Returns a port whose monitor is already running, or null with the reason in error. The
// descriptor is non-blocking, so the monitor and write wait in poll instead of in read or write,
// and O_NOCTTY keeps the line from becoming the process's controlling terminal.
SerialPort* SerialPort::open(const std::string& path, int32_t* error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = serialErrorFromErrno(errno);
    return nullptr;
  }
  // Share mode 0: nobody else may have the port open through us.
  if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = isatty(fd) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    ::close(fd);
    return nullptr;
  }
  // flock only stops those who also ask for the lock; this makes the kernel refuse further
  // ordinary opens of the terminal.
  ioctl(fd, TIOCEXCL);
  termios t{};
  tcgetattr(fd, &t);
  // Must come before the flags below, because it clears PARMRK, which the error marking needs.
  cfmakeraw(&t);
  // CLOCAL ignores the carrier line, so a device that does not raise it still works; CREAD enables
  // the receiver.
  t.c_cflag |= CLOCAL | CREAD;
  // Framing errors and breaks arrive in-band as \377 \0 x; a data byte \377 as \377 \377.
  t.c_iflag |= INPCK | PARMRK;
  t.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | ISTRIP);
  // With both at 0 a read never waits for more bytes and hands over what is there.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  // FTDI adapters hold received bytes up to 16 ms by default, longer than the bus's quiet times.
  serial_struct serial{};
  // Lines that do not support this request, such as pseudo-terminals, simply keep their timing.
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
  }
  auto* port = new SerialPort(fd);
  if (port->wakeFd_ < 0) {
    *error = serialErrorFromErrno(errno);
    delete port;
    return nullptr;
  }
  // Started only once the object is complete, since the thread uses its members immediately.
  port->monitor_ = std::thread([port] { port->monitor(); });
  *error = ERROR_SUCCESS;
  return port;
}

SerialPort::SerialPort(int fd) : fd_(fd), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

// The order matters: the flag is set before the wake-up so that the monitor sees it, and the
// thread is joined before the descriptors it polls are closed. After a failed open there is no
// thread and only the clean-up runs.
SerialPort::~SerialPort() {
  stopping_ = true;
  if (monitor_.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    monitor_.join();
  }
  cancel(nullptr);  // closing a handle ends its pending operations
  if (wakeFd_ >= 0) ::close(wakeFd_);
  ::close(fd_);
}

// Body of the monitor thread. It sleeps in poll until the device has input or the destructor
// writes to wakeFd_. Shortly after received bytes it polls without sleeping instead, up to
// listenUntil.
void SerialPort::monitor() {
  bool deviceGone = false;
  std::chrono::steady_clock::time_point listenUntil{};
  while (!stopping_) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    const bool listenActively = !deviceGone && std::chrono::steady_clock::now() < listenUntil;
    // Once the device is gone only wakeFd_ is polled, because a hung-up descriptor is always ready
    // and would keep the loop spinning. A timeout of 0 is the active listening, -1 sleeps.
    const int ready = poll(fds, deviceGone ? 1 : 2, listenActively ? 0 : -1);
    if (ready == 0) continue;
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (stopping_) break;
    if (deviceGone || fds[1].revents == 0) continue;
    uint8_t chunk[256];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    // Taken before the lock, so that waiting for another thread does not make the bytes look later
    // than they were.
    const auto readAt = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (n > 0) {
      lastReceived_ = readAt;
      // With activeListen_ at 0 this moment has already passed at the next check, and the thread
      // goes back to sleep.
      listenUntil = readAt + std::chrono::nanoseconds(activeListen_.load(std::memory_order_relaxed));
      BoundedQueue queue{received_};
      commErrors_ |= marks_.decode(chunk, static_cast<size_t>(n), queue);
      if (queue.overflowed) commErrors_ |= CE_RXOVER;
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      continue;
    } else if (fds[1].revents & (POLLHUP | POLLERR) || n < 0) {
      // The adapter was unplugged or the other end of the line closed.
      deviceError_ = ERROR_BAD_COMMAND;
      // An empty read without a hang-up or error does not get here; it changes nothing and the
      // loop goes on.
      deviceGone = true;
    }
    serviceLocked();
  }
}

// Describes the present state, not changes: EV_RXCHAR holds as long as bytes are queued, and the
// error events until clearCommError. A repeated wait therefore completes at once while they
// remain. Needs mutex_.
uint32_t SerialPort::pendingEvents() const {
  uint32_t events = 0;
  if (!received_.empty()) events |= EV_RXCHAR;
  if (commErrors_ & CE_BREAK) events |= EV_BREAK;
  if (commErrors_ & (CE_FRAME | CE_RXPARITY | CE_OVERRUN)) events |= EV_ERR;
  return events;
}

// The count is stored first, then the status, then the event is set, so whoever wakes finds both
// values final.
void SerialPort::complete(OVERLAPPED* overlapped, int32_t status, uintptr_t bytes) {
  overlapped->InternalHigh = bytes;
  setOverlappedStatus(overlapped, static_cast<uintptr_t>(status));
  if (auto* object = HandleObject::from(overlapped->hEvent); object && object->asEvent()) object->asEvent()->set();
}

// Completes whatever the current state allows; the caller must hold mutex_. The wait comes before
// the read, because the read may empty the queue and EV_RXCHAR would then go unreported.
void SerialPort::serviceLocked() {
  if (waitOverlapped_ != nullptr) {
    const uint32_t events = pendingEvents() & eventMask_.load();
    if (deviceError_ != 0 || events != 0) {
      *waitMask_ = deviceError_ != 0 ? 0 : events;
      complete(waitOverlapped_, deviceError_, 0);
      waitOverlapped_ = nullptr;
      waitMask_ = nullptr;
    }
  }
  if (readOverlapped_ != nullptr) {
    // With 8 bytes wanted and 3 queued, the read stays pending if ReadIntervalTimeout is 0 and
    // completes with those 3 if it is not.
    const bool enough = received_.size() >= readCount_ || (timeouts_.ReadIntervalTimeout != 0 && !received_.empty());
    if (deviceError_ != 0) {
      complete(readOverlapped_, deviceError_, 0);
      readOverlapped_ = nullptr;
    } else if (enough) {
      const uint32_t n = std::min<uint32_t>(readCount_, static_cast<uint32_t>(received_.size()));
      std::copy_n(received_.begin(), n, readBuffer_);
      received_.erase(received_.begin(), received_.begin() + n);
      complete(readOverlapped_, ERROR_SUCCESS, n);
      readOverlapped_ = nullptr;
    }
  }
}

// Serves the read from the queue if it can, and otherwise registers it for the monitor to
// complete. Only one read can be pending, and waiting needs an OVERLAPPED; either violation gives
// ERROR_INVALID_PARAMETER.
int32_t SerialPort::read(uint8_t* buffer, uint32_t count, uint32_t* bytesRead, OVERLAPPED* overlapped) {
  std::lock_guard lock(mutex_);
  if (bytesRead) *bytesRead = 0;
  if (deviceError_ != 0) return deviceError_;
  // In this mode a read of 10 with 4 bytes queued returns 4, and with none queued it succeeds with
  // 0.
  const bool returnAtOnce = timeouts_.ReadIntervalTimeout == kMaxDword && timeouts_.ReadTotalTimeoutMultiplier == 0 &&
                            timeouts_.ReadTotalTimeoutConstant == 0;
  if (count == 0 || received_.size() >= count || returnAtOnce) {
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(received_.size()));
    std::copy_n(received_.begin(), n, buffer);
    received_.erase(received_.begin(), received_.begin() + n);
    if (bytesRead) *bytesRead = n;
    if (overlapped) complete(overlapped, ERROR_SUCCESS, n);
    return ERROR_SUCCESS;
  }
  if (overlapped == nullptr || readOverlapped_ != nullptr) return ERROR_INVALID_PARAMETER;
  // Event and status are prepared before the read is registered, all under the lock, so a
  // completion cannot be overwritten by these lines.
  resetEventOf(overlapped);
  setOverlappedStatus(overlapped, STATUS_PENDING);
  readBuffer_ = buffer;
  readCount_ = count;
  readOverlapped_ = overlapped;
  // Bytes already queued may satisfy the read if an interval timeout is set; without this call it
  // would stay pending until the monitor next woke.
  serviceLocked();
  return readOverlapped_ == overlapped ? ERROR_IO_PENDING : static_cast<int32_t>(overlapped->Internal);
}

// Runs to the end in the calling thread. mutex_ is held only for the error check, so the monitor
// keeps receiving while the line is slow. On failure neither bytesWritten nor the OVERLAPPED is
// touched.
int32_t SerialPort::write(const uint8_t* buffer, uint32_t count, uint32_t* bytesWritten, OVERLAPPED* overlapped) {
  {
    std::lock_guard lock(mutex_);
    if (deviceError_ != 0) return deviceError_;
  }
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, buffer + done, count - done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      continue;
    }
    // EAGAIN means the output buffer is full. The second allowed below applies to each stall, not
    // to the whole write, so a long transfer that keeps moving is not cut off.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return serialErrorFromErrno(errno);
    pollfd p{fd_, POLLOUT, 0};
    // A line that takes no bytes for a second is stuck; report it rather than hang the worker.
    if (poll(&p, 1, 1000) == 0) return ERROR_GEN_FAILURE;
  }
  if (bytesWritten) *bytesWritten = done;
  if (overlapped) complete(overlapped, ERROR_SUCCESS, done);
  return ERROR_SUCCESS;
}

// Answers at once if a selected event already holds; otherwise it keeps mask and overlapped until
// the monitor, setCommMask or cancel ends the wait. Only one wait can be pending.
int32_t SerialPort::waitCommEvent(uint32_t* mask, OVERLAPPED* overlapped) {
  std::lock_guard lock(mutex_);
  if (deviceError_ != 0) return deviceError_;
  if (mask == nullptr || overlapped == nullptr || waitOverlapped_ != nullptr) return ERROR_INVALID_PARAMETER;
  const uint32_t events = pendingEvents() & eventMask_.load();
  if (events != 0) {
    *mask = events;
    complete(overlapped, ERROR_SUCCESS, 0);
    return ERROR_SUCCESS;
  }
  resetEventOf(overlapped);
  setOverlappedStatus(overlapped, STATUS_PENDING);
  waitMask_ = mask;
  waitOverlapped_ = overlapped;
  return ERROR_IO_PENDING;
}

// The mask is stored even when the device has failed, though the error is returned.
int32_t SerialPort::setCommMask(uint32_t mask) {
  std::lock_guard lock(mutex_);
  eventMask_ = mask;
  // A new mask ends the pending wait with an empty mask.
  if (waitOverlapped_ != nullptr) {
    *waitMask_ = 0;
    complete(waitOverlapped_, ERROR_SUCCESS, 0);
    waitOverlapped_ = nullptr;
    waitMask_ = nullptr;
  }
  return deviceError_;
}

// Null matches both pending operations, any other pointer only its own. Writes are not looked for,
// as they are finished before write returns.
int32_t SerialPort::cancel(OVERLAPPED* overlapped) {
  std::lock_guard lock(mutex_);
  bool found = false;
  if (waitOverlapped_ != nullptr && (overlapped == nullptr || overlapped == waitOverlapped_)) {
    complete(waitOverlapped_, ERROR_OPERATION_ABORTED, 0);
    waitOverlapped_ = nullptr;
    waitMask_ = nullptr;
    found = true;
  }
  if (readOverlapped_ != nullptr && (overlapped == nullptr || overlapped == readOverlapped_)) {
    complete(readOverlapped_, ERROR_OPERATION_ABORTED, 0);
    readOverlapped_ = nullptr;
    found = true;
  }
  return found ? ERROR_SUCCESS : ERROR_NOT_FOUND;
}

// Reads the settings back from the terminal rather than from a copy. One and a half stop bits come
// back as two, since setState uses CSTOPB for both.
int32_t SerialPort::getState(DCB* dcb) const {
  if (dcb == nullptr) return ERROR_INVALID_PARAMETER;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return serialErrorFromErrno(errno);
  const speed_t speed = cfgetospeed(&t);
  dcb->BaudRate = 0;
  for (const auto& e : kBauds)
    if (e.speed == speed) dcb->BaudRate = e.baud;
  // Stays 0 if the line has no modem control, so DTR and RTS are then reported as off.
  int lines = 0;
  ioctl(fd_, TIOCMGET, &lines);
  dcb->flags = DCB_fBinary | (t.c_cflag & PARENB ? DCB_fParity : 0) |
               (lines & TIOCM_DTR ? DTR_CONTROL_ENABLE << DCB_fDtrControlShift : 0) |
               (lines & TIOCM_RTS ? RTS_CONTROL_ENABLE << DCB_fRtsControlShift : 0);
  switch (t.c_cflag & CSIZE) {
    case CS5: dcb->ByteSize = 5; break;
    case CS6: dcb->ByteSize = 6; break;
    case CS7: dcb->ByteSize = 7; break;
    default: dcb->ByteSize = 8; break;
  }
  dcb->Parity = !(t.c_cflag & PARENB) ? NOPARITY : (t.c_cflag & PARODD ? ODDPARITY : EVENPARITY);
  dcb->StopBits = t.c_cflag & CSTOPB ? TWOSTOPBITS : ONESTOPBIT;
  return ERROR_SUCCESS;
}

int32_t SerialPort::setState(const DCB* dcb) {
  if (dcb == nullptr) return ERROR_INVALID_PARAMETER;
  const BaudEntry* baud = std::find_if(std::begin(kBauds), std::end(kBauds), [&](const BaudEntry& e) { return e.baud == dcb->BaudRate; });
  // The byte size must be checked before it is used as an index below: 5 becomes 0 and 8 becomes
  // 3. Mark and space parity lie above EVENPARITY and are refused.
  if (baud == std::end(kBauds) || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > EVENPARITY || dcb->StopBits > TWOSTOPBITS)
    return ERROR_INVALID_PARAMETER;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return serialErrorFromErrno(errno);
  cfsetispeed(&t, baud->speed);
  cfsetospeed(&t, baud->speed);
  static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB)) | sizes[dcb->ByteSize - 5];
  if (dcb->Parity != NOPARITY) t.c_cflag |= PARENB | (dcb->Parity == ODDPARITY ? PARODD : 0);
  if (dcb->StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return serialErrorFromErrno(errno);
  // Start bit, data bits, parity and stop bits (one and a half counted as two).
  const int64_t bits = 1 + dcb->ByteSize + (dcb->Parity != NOPARITY ? 1 : 0) + (dcb->StopBits != ONESTOPBIT ? 2 : 1);
  // One and a half byte times in nanoseconds. At 19200 baud with 8 data bits, even parity and one
  // stop bit, 11 bits give 859375, below the limit, so active listening is on. At 9600 without
  // parity, 10 bits give 1562500 and the value stored is 0.
  const auto listen = std::chrono::nanoseconds(bits * 1500000000LL / baud->baud);
  activeListen_.store(listen <= kMaxActiveListen ? listen.count() : 0, std::memory_order_relaxed);
  // Only the plain enable setting raises the line; any other control mode lowers it.
  const bool dtr = ((dcb->flags >> DCB_fDtrControlShift) & DCB_ControlMask) == DTR_CONTROL_ENABLE;
  const bool rts = ((dcb->flags >> DCB_fRtsControlShift) & DCB_ControlMask) == RTS_CONTROL_ENABLE;
  if (int32_t e = modemLine(dtr ? TIOCMBIS : TIOCMBIC, TIOCM_DTR)) return e;
  return modemLine(rts ? TIOCMBIS : TIOCMBIC, TIOCM_RTS);
}

// The request either sets or clears the given bits and leaves the other modem lines alone.
int32_t SerialPort::modemLine(int request, int bits) {
  if (ioctl(fd_, request, &bits) == 0) return ERROR_SUCCESS;
  // A line without modem control (a pseudo-terminal) has nothing to switch.
  if (errno == ENOTTY || errno == EINVAL) return ERROR_SUCCESS;
  return serialErrorFromErrno(errno);
}

// A read already pending is judged by the new values when it is next serviced.
int32_t SerialPort::setTimeouts(const COMMTIMEOUTS* timeouts) {
  if (timeouts == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(mutex_);
  timeouts_ = *timeouts;
  return deviceError_;
}

// Fetching and clearing happen under one lock, so an error noted by the monitor in between cannot
// be lost. The flags are cleared even if errors is null.
int32_t SerialPort::clearCommError(uint32_t* errors, COMSTAT* stat) {
  std::lock_guard lock(mutex_);
  if (deviceError_ != 0) return deviceError_;
  if (errors) *errors = commErrors_;
  commErrors_ = 0;
  if (stat) *stat = COMSTAT{0, static_cast<uint32_t>(received_.size()), 0};
  return ERROR_SUCCESS;
}

// The lock covers only the error check; the line itself is switched without it.
int32_t SerialPort::escape(uint32_t function) {
  {
    std::lock_guard lock(mutex_);
    if (deviceError_ != 0) return deviceError_;
  }
  switch (function) {
    case SETRTS: return modemLine(TIOCMBIS, TIOCM_RTS);
    case CLRRTS: return modemLine(TIOCMBIC, TIOCM_RTS);
    case SETDTR: return modemLine(TIOCMBIS, TIOCM_DTR);
    case CLRDTR: return modemLine(TIOCMBIC, TIOCM_DTR);
    case SETBREAK: return ioctl(fd_, TIOCSBRK) == 0 ? ERROR_SUCCESS : serialErrorFromErrno(errno);
    case CLRBREAK: return ioctl(fd_, TIOCCBRK) == 0 ? ERROR_SUCCESS : serialErrorFromErrno(errno);
    default: return ERROR_INVALID_PARAMETER;
  }
}

int32_t SerialPort::lastReceiveTime(std::chrono::steady_clock::time_point* at) {
  if (at == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(mutex_);
  *at = lastReceived_;
  return ERROR_SUCCESS;  // known even once the device has gone: the bytes it sent are still read
}

// Aborts only a pending read, not an event wait. Collected error flags also survive until
// clearCommError.
int32_t SerialPort::purge(uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (deviceError_ != 0) return deviceError_;
  if ((flags & PURGE_RXABORT) && readOverlapped_ != nullptr) {
    complete(readOverlapped_, ERROR_OPERATION_ABORTED, 0);
    readOverlapped_ = nullptr;
  }
  if (flags & PURGE_RXCLEAR) {
    // Input waits in two places, the kernel's buffer and received_, and both are emptied. The
    // decoder is reset with them, so it does not carry on from bytes that were discarded.
    tcflush(fd_, TCIFLUSH);
    received_.clear();
    marks_.reset();
  }
  if (flags & PURGE_TXCLEAR) tcflush(fd_, TCOFLUSH);
  return ERROR_SUCCESS;
}

}  // namespace halvex::portwire
