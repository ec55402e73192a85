#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "qvmon/command_names.h"
#include "qvmon/framer.h"
#include "qvmon/log_files.h"
#include "qvmon/screen.h"

namespace halvex::qvmon {

enum class Mode { commandLevel = 1, applicationLevel = 3 };

struct FrameInfo {
  std::string version;  // "1.0.0.0"
  std::string port;     // the port number as shown after "COM"
  Mode mode = Mode::commandLevel;
};

// What the capture hands each telegram to: the console view and the log of one mode.
class MonitorView {
public:
  virtual ~MonitorView() = default;
  // Clears the console and draws the frame of the mode (also for BACKSPACE).
  virtual void drawFrame() = 0;
  virtual void writeLogHeader() {}
  virtual void handle(const Framed& telegram) = 0;
  // "D: disable" while the interface is enabled, "E: enable " while not.
  void showInterface(bool enabled);

  static std::unique_ptr<MonitorView> create(const FrameInfo& frame, Screen& screen, LogFiles& log,
                                             const CommandNames& names, const Clock& clock);

protected:
  MonitorView(FrameInfo frame, Screen& screen, LogFiles& log, const CommandNames& names, const Clock& clock)
      : frame_(std::move(frame)), screen_(screen), log_(log), names_(names), clock_(clock) {}
  void drawBanner();

  FrameInfo frame_;
  Screen& screen_;
  LogFiles& log_;
  const CommandNames& names_;
  const Clock& clock_;
  bool interfaceEnabled_ = false;
};

// printf into a std::string.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace halvex::qvmon
