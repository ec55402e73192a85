#include "qvbus_simulator/qvbus_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>

namespace qvbus {
namespace {
constexpr uint8_t kBroadcast = 0x09;
// A telegram whose bytes stop coming for this long is abandoned (the line resynchronises).
constexpr auto kInterByteGap = std::chrono::milliseconds(50);
// Sleeping is only precise to some tens of microseconds; the last stretch before a byte's time is
// waited out actively, so the emulated wire keeps its pace.
constexpr auto kActiveWait = std::chrono::microseconds(80);
// How long the emulated wire listens actively after its last traffic (longer than any quiet time
// between an answer and the next command).
constexpr auto kActiveListen = std::chrono::milliseconds(50);

void waitUntil(Clock::time_point t) {
  if (t - Clock::now() > kActiveWait) std::this_thread::sleep_until(t - kActiveWait);
  while (Clock::now() < t) {
  }
}
}  // namespace

Simulator::Simulator() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pseudo-terminal");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pseudo-terminal name");
  slavePath_ = name;
  // Holding the slave open keeps the line up (no hang-up) until the program under test opens it.
  slaveKeepAlive_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  tcgetattr(slaveKeepAlive_, &t);
  cfmakeraw(&t);
  tcsetattr(slaveKeepAlive_, TCSANOW, &t);
  wake_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] {
    prctl(PR_SET_TIMERSLACK, 1UL);  // the emulated wire needs sleeps that end on time
    run();
  });
}

Simulator::~Simulator() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  uint64_t one = 1;
  [[maybe_unused]] auto n = write(wake_, &one, sizeof one);
  thread_.join();
  for (auto& t : asideAnswers_) t.join();
  close(wake_);
  if (slaveKeepAlive_ >= 0) close(slaveKeepAlive_);
  if (master_ >= 0) close(master_);
}

Device& Simulator::addDevice(uint8_t busCode) {
  std::lock_guard lock(mutex_);
  devices_.erase(busCode);
  Device& device = devices_.emplace(busCode, Device{})->second;
  device.busCode = busCode;
  device.identity = ++identities_;
  return device;
}

void Simulator::withDevice(uint8_t busCode, const std::function<void(Device&)>& fn) {
  std::lock_guard lock(mutex_);
  const auto found = devices_.find(busCode);
  if (found == devices_.end()) throw std::out_of_range("no simulated device at that bus code");
  fn(found->second);
}

bool Simulator::withDeviceOf(uint64_t identity, const std::function<void(Device&)>& fn) {
  std::lock_guard lock(mutex_);
  for (auto& [code, device] : devices_) {
    if (device.identity != identity) continue;
    fn(device);
    return true;
  }
  return false;
}

void Simulator::removeDevice(uint8_t busCode) {
  std::lock_guard lock(mutex_);
  devices_.erase(busCode);
}

void Simulator::injectFault(uint8_t busCode, Fault fault, int count) {
  std::lock_guard lock(mutex_);
  faults_[busCode].push_back({std::move(fault), count});
}

void Simulator::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void Simulator::setEcho(bool on) {
  std::lock_guard lock(mutex_);
  echo_ = on;
}

void Simulator::setTurnaround(std::chrono::microseconds turnaround) {
  std::lock_guard lock(mutex_);
  turnaround_ = turnaround;
}

void Simulator::setWireTime(bool on) {
  std::lock_guard lock(mutex_);
  wireTime_ = on;
}

void Simulator::sendRaw(const Bytes& bytes) { writeAll(bytes); }

void Simulator::injectCommand(const Bytes& telegram) {
  writeAll(telegram);
  const auto now = Clock::now();
  handleTelegram(telegram, now, now, false);
}

void Simulator::unplug() {
  std::lock_guard lock(mutex_);
  // Closing the master hangs up the slave side: the open port fails from now on, and the device
  // node goes away. The slave kept open here holds on to the line's number until the simulator
  // ends: pseudo-terminal numbers are handed out again lowest first, system-wide, so a program
  // still trying the old name would otherwise open the next line made anywhere, another test's.
  unplugged_ = true;
  if (master_ >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_, &one, sizeof one);
  }
}

LineSettings Simulator::lineSettings() const {
  std::lock_guard lock(mutex_);
  termios t{};
  if (unplugged_ || tcgetattr(slaveKeepAlive_, &t) != 0) return {};
  static const std::pair<speed_t, int> speeds[] = {{B1200, 1200},   {B2400, 2400},   {B4800, 4800},  {B9600, 9600},
                                                   {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
  LineSettings settings;
  for (const auto& [speed, baud] : speeds)
    if (cfgetospeed(&t) == speed) settings.baud = baud;
  switch (t.c_cflag & CSIZE) {
    case CS5: settings.dataBits = 5; break;
    case CS6: settings.dataBits = 6; break;
    case CS7: settings.dataBits = 7; break;
    default: settings.dataBits = 8; break;
  }
  settings.stopBits = t.c_cflag & CSTOPB ? 2 : 1;
  settings.parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD ? 'O' : 'E');
  return settings;
}

std::vector<ReceivedCommand> Simulator::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool Simulator::waitForCommands(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= n; });
}

uint8_t Simulator::crossParity(const Bytes& block) {
  const size_t k = block.size();
  if (k > 8) return 0;
  uint8_t cp = 0;
  for (size_t i = 0; i < k; ++i)
    if (std::popcount(block[i]) & 1) cp |= static_cast<uint8_t>(0x80 >> (k - 1 - i));
  return cp;
}

uint8_t Simulator::lengthParity(const Bytes& block) {
  uint8_t lp = 0;
  for (uint8_t b : block) lp ^= b;
  return lp;
}

Bytes Simulator::commandTelegram(uint8_t busCode, uint8_t opCode, const Bytes& parameters) {
  Bytes t{static_cast<uint8_t>(((parameters.size() + 1) << 4) | busCode), opCode};
  t.insert(t.end(), parameters.begin(), parameters.end());
  t.push_back(crossParity(t));
  t.push_back(lengthParity(t));
  return t;
}

std::chrono::nanoseconds Simulator::byteTime(const LineSettings& settings) {
  if (settings.baud <= 0) return {};
  const int bits = 1 + settings.dataBits + (settings.parity == 'N' ? 0 : 1) + settings.stopBits;
  return std::chrono::nanoseconds(static_cast<int64_t>(bits) * 1000000000 / settings.baud);
}

std::chrono::nanoseconds Simulator::currentByteTime() const { return byteTime(lineSettings()); }

Clock::time_point Simulator::writeAcrossWire(const Bytes& bytes, Clock::time_point start) {
  const auto perByte = currentByteTime();
  start = std::max(start, lineFree_);
  Clock::time_point lastWritten{};
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto crossed = start + perByte * static_cast<int64_t>(i + 1);
    waitUntil(crossed);
    lastWritten = Clock::now();
    writeAll(Bytes{bytes[i]});
    lineFree_ = crossed;
  }
  return lastWritten;
}

Bytes Simulator::answerTelegram(const Answer& answer) {
  const uint8_t code = answer.kind == Answer::Kind::error ? 0x8D : 0x0D;
  Bytes t{static_cast<uint8_t>((answer.data.size() << 4) | code)};
  t.insert(t.end(), answer.data.begin(), answer.data.end());
  t.push_back(crossParity(t));
  t.push_back(lengthParity(t));
  return t;
}

void Simulator::writeAll(const Bytes& bytes) {
  std::lock_guard lock(writeMutex_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void Simulator::run() {
  Bytes partial;
  size_t expected = 0;
  Clock::time_point first{}, last{}, lastTraffic{};
  for (;;) {
    bool wire;
    {
      std::lock_guard lock(mutex_);
      wire = wireTime_;
    }
    // With wire time the line listens without sleeping for a while after its last traffic, as a
    // receiver on a real wire does: a command starts across the moment it is written, not when
    // this thread has woken up.
    const bool listenActively = wire && Clock::now() - lastTraffic < kActiveListen;
    pollfd fds[2] = {{wake_, POLLIN, 0}, {master_, POLLIN, 0}};
    const int timeout = listenActively ? 0 : partial.empty() ? -1 : static_cast<int>(kInterByteGap.count());
    const int ready = poll(fds, 2, timeout);
    if (ready == 0) {
      if (!partial.empty() && Clock::now() - lastTraffic >= kInterByteGap) partial.clear();
      // Listening must not keep a thread of the program under test, woken on this processor,
      // waiting for its turn.
      if (listenActively) sched_yield();
      continue;
    }
    if (fds[0].revents) {
      std::lock_guard lock(mutex_);
      if (!stopping_ && unplugged_ && master_ >= 0) {
        // Unplugged: the master goes away; the simulator idles until destroyed.
        close(master_);
        master_ = -1;
        uint64_t value;
        [[maybe_unused]] auto n = read(wake_, &value, sizeof value);
        continue;
      }
      return;
    }
    if (master_ < 0) continue;
    if (fds[1].revents & POLLHUP && !(fds[1].revents & POLLIN)) {
      // Nobody holds the line open at the moment; wait a little rather than spin.
      poll(nullptr, 0, 5);
      continue;
    }
    uint8_t chunk[64];
    const ssize_t n = read(master_, chunk, sizeof chunk);
    if (n <= 0) continue;
    const auto now = Clock::now();
    bool echo;
    {
      std::lock_guard lock(mutex_);
      echo = echo_;
      wire = wireTime_;
    }
    if (echo && !wire) writeAll(Bytes(chunk, chunk + n));
    const auto perByte = wire ? currentByteTime() : std::chrono::nanoseconds(0);
    for (ssize_t i = 0; i < n; ++i) {
      auto started = now, crossed = now;
      if (wire) {
        // The byte starts across the wire when it is free and is on the other side one byte time later.
        started = std::max(now, lineFree_);
        crossed = started + perByte;
        lineFree_ = crossed;
        waitUntil(crossed);
        if (echo) writeAll(Bytes{chunk[i]});
      }
      if (partial.empty()) {
        first = started;
        expected = ((chunk[i] >> 4) & 7u) + 3u;
      }
      partial.push_back(chunk[i]);
      last = crossed;
      if (partial.size() == expected) {
        handleTelegram(partial, first, last, wire);
        partial.clear();
      }
    }
    lastTraffic = Clock::now();
  }
}

std::optional<Answer> Simulator::command(uint8_t busCode, uint8_t opCode, const Bytes& parameters) {
  std::lock_guard lock(mutex_);
  auto found = devices_.find(busCode);
  if (found == devices_.end()) return std::nullopt;
  auto handler = found->second.handlers.find(opCode);
  return handler == found->second.handlers.end() ? found->second.unknownCommand : handler->second(found->second, parameters);
}

std::optional<Bytes> Simulator::answerFor(const Bytes& telegram, Clock::time_point first, Clock::time_point last,
                                          size_t* index, std::chrono::microseconds* delay, bool* aside) {
  const Bytes checked(telegram.begin(), telegram.end() - 2);
  const Bytes withCp(telegram.begin(), telegram.end() - 1);
  const bool valid = telegram.size() >= 4 && crossParity(checked) == telegram[telegram.size() - 2] &&
                     lengthParity(withCp) == telegram.back();
  const int baud = lineSettings().baud;
  std::lock_guard lock(mutex_);
  received_.push_back({telegram, first, last, std::nullopt});
  *index = received_.size() - 1;
  const uint8_t code = telegram[0] & 0x8F;
  if (!valid || (code & 0x0F) == 0x0D) return std::nullopt;  // garbled, or an answer: no device acts on it
  const uint8_t opCode = telegram[1];
  const Bytes parameters(telegram.begin() + 2, telegram.end() - 2);
  auto act = [&](Device& device) {
    auto handler = device.handlers.find(opCode);
    return handler == device.handlers.end() ? device.unknownCommand : handler->second(device, parameters);
  };
  // A device hears only telegrams at a speed it understands.
  auto hears = [baud](const Device& device) {
    return device.speeds.empty() || std::find(device.speeds.begin(), device.speeds.end(), baud) != device.speeds.end();
  };
  if (code == kBroadcast) {
    for (auto& [c, device] : devices_)
      if (hears(device)) act(device);
    // A broadcast address assignment moves the device it names to its new bus code; a device
    // already there stays too.
    std::vector<decltype(devices_)::node_type> moved;
    for (auto it = devices_.begin(); it != devices_.end();) {
      const auto next = std::next(it);
      if (it->second.busCode != it->first) moved.push_back(devices_.extract(it));
      it = next;
    }
    for (auto& node : moved) {
      node.key() = node.mapped().busCode;
      devices_.insert(std::move(node));
    }
    return std::nullopt;
  }
  const auto [from, to] = devices_.equal_range(code);
  std::vector<Answer> answers;
  for (auto it = from; it != to; ++it) {
    if (!hears(it->second)) continue;
    Answer a = act(it->second);
    if (a.kind != Answer::Kind::none) answers.push_back(std::move(a));
  }
  if (from == to) return std::nullopt;
  Answer answer = answers.empty() ? Answer::none() : answers.front();
  std::optional<Fault> fault;
  if (auto f = faults_.find(code); f != faults_.end() && !f->second.empty()) {
    fault = f->second.front().fault;
    if (f->second.front().remaining > 0 && --f->second.front().remaining == 0) f->second.erase(f->second.begin());
  }
  *delay = turnaround_;
  if (answer.kind == Answer::Kind::none || (fault && fault->kind == Fault::Kind::silent)) return std::nullopt;
  Bytes wire = answerTelegram(answer);
  if (fault && fault->kind == Fault::Kind::corruptCheckByte) wire.back() ^= 0x01;
  if (fault && (fault->kind == Fault::Kind::late || fault->kind == Fault::Kind::lateAside)) *delay += fault->delay;
  *aside = fault && fault->kind == Fault::Kind::lateAside;
  // Devices answering at the same moment: the line carries the AND of their answers.
  auto together = [&wire](const Bytes& other) {
    wire.resize(std::max(wire.size(), other.size()), 0xFF);
    for (size_t i = 0; i < other.size(); ++i) wire[i] &= other[i];
  };
  for (size_t i = 1; i < answers.size(); ++i) together(answerTelegram(answers[i]));
  if (fault && fault->kind == Fault::Kind::secondDeviceAnswers) together(answerTelegram(Answer::ok(fault->otherAnswer)));
  return wire;
}

void Simulator::handleTelegram(const Bytes& telegram, Clock::time_point first, Clock::time_point last, bool wire) {
  size_t index = 0;
  std::chrono::microseconds delay{0};
  bool aside = false;
  auto answer = answerFor(telegram, first, last, &index, &delay, &aside);
  if (!answer) {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
    return;
  }
  if (aside) {
    asideAnswers_.emplace_back([this, bytes = std::move(*answer), index, at = last + delay] { answerAside(bytes, index, at); });
    return;
  }
  Clock::time_point answered;
  if (wire) {
    answered = writeAcrossWire(*answer, last + delay);
  } else {
    std::this_thread::sleep_for(delay);
    answered = Clock::now();
    writeAll(*answer);
  }
  std::lock_guard lock(mutex_);
  received_[index].answered = answered;
  changed_.notify_all();
}

void Simulator::answerAside(Bytes answer, size_t index, Clock::time_point at) {
  {
    std::unique_lock lock(mutex_);
    if (changed_.wait_until(lock, at, [this] { return stopping_; })) return;
  }
  const auto answered = Clock::now();
  writeAll(answer);
  std::lock_guard lock(mutex_);
  received_[index].answered = answered;
  changed_.notify_all();
}

}  // namespace qvbus
