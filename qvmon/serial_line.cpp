/*
 * Opens a serial port for listening, hands out its bytes one at a time and switches its modem
 * lines. open sets up the descriptor completely or returns nothing; readByte then waits with poll
 * for a limited time, so a caller's loop keeps running on a silent line.
 */
#include "qvmon/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace halvex::qvmon {
namespace {
constexpr int kReadWaitMs = 20;

void modemLines(int fd, int request, int bits) {
  // A line without modem control (a pseudo-terminal) has nothing to switch.
  ioctl(fd, request, &bits);
}
}  // namespace

// "3" gives /dev/ttyS2, while "0", "12a" and "1234" give nothing. The limit of three digits also
// keeps std::stoi within range. A device path is taken as it is unless it contains "/..".
std::optional<std::string> portPath(const std::string& value) {
  if (value.rfind("/dev/", 0) == 0 && value.find("/..") == std::string::npos) return value;
  if (value.empty() || value.size() > 3) return std::nullopt;
  for (const char c : value)
    if (c < '0' || c > '9') return std::nullopt;
  const int number = std::stoi(value);
  if (number < 1) return std::nullopt;
  return "/dev/ttyS" + std::to_string(number - 1);
}

std::unique_ptr<SerialLine> SerialLine::open(const std::string& path, Failure* failure, std::string* error) {
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
  // becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *failure = Failure::open;
    *error = std::strerror(errno);
    return nullptr;
  }
  // From here on the object owns the descriptor, so each early return below closes it.
  std::unique_ptr<SerialLine> line(new SerialLine(fd));
  termios t{};
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
    *failure = Failure::configure;
    *error = std::strerror(isatty(fd) ? errno : ENOTTY);
    return nullptr;
  }
  cfmakeraw(&t);
  cfsetispeed(&t, B1200);
  cfsetospeed(&t, B1200);
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    *failure = Failure::configure;
    *error = std::strerror(errno);
    return nullptr;
  }
  // Reads wait in readByte with poll; the descriptor itself never blocks.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  // Applied apart from the line settings, so that a failure here is reported as timeouts and not
  // as configure.
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    *failure = Failure::timeouts;
    *error = std::strerror(errno);
    return nullptr;
  }
  *failure = Failure::none;
  return line;
}

SerialLine::~SerialLine() { ::close(fd_); }

std::optional<uint8_t> SerialLine::readByte() {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, kReadWaitMs) <= 0 || !(p.revents & POLLIN)) {
    // A hung-up line (unplugged gateway) polls at once; keep the pass at its usual pace.
    if (p.revents & (POLLHUP | POLLERR)) poll(nullptr, 0, kReadWaitMs);
    return std::nullopt;
  }
  uint8_t byte = 0;
  // With VMIN and VTIME at 0 a read may return 0 bytes, which counts as silence.
  if (::read(fd_, &byte, 1) != 1) return std::nullopt;
  return byte;
}

void SerialLine::setInterface(bool enabled) {
  modemLines(fd_, enabled ? TIOCMBIS : TIOCMBIC, TIOCM_DTR);
  modemLines(fd_, TIOCMBIC, TIOCM_RTS);
}

}  // namespace halvex::qvmon
