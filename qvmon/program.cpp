/*
 * Runs the monitor from its arguments to the closed log. Port and mode come from the arguments or,
 * where absent, from menus. The line, the log and the command names are opened in that order;
 * without a line or a log the program ends with code 1 after a key press, while leaving a menu
 * gives 0. The capture loop then moves bytes from the line through the framer to the view, and the
 * console draws the screen and supplies the keys.
 */
#include "qvmon/program.h"

#include <dlfcn.h>

#include "platform/utf16.h"
#include "portwire_native/port_notification.h"
#include "shared/qv_bus/gateway_usb_ids.h"

namespace halvex::qvmon {
namespace {

std::string argumentError(const std::string& program, const std::string& argument, const char* expected) {
  return "\nERROR in " + program + ":\nInvalid argument '" + argument + "':\nHas to be like " + expected + ".\n";
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Waits for one key; with the input closed nobody can press one.
void waitForKey(Console& console) {
  while (!console.inputClosed() && !console.readKey(100)) {
  }
}

int abortWith(Console& console, const std::string& message) {
  console.print(message + "\n\nPlease press a key to abort.");
  waitForKey(console);
  return 1;
}

std::optional<std::string> interfaceMenu(Console& console, const std::vector<std::string>& choices) {
  console.clear();
  std::string menu = "Choose interface\r\n---------------\r\n";
  for (size_t i = 0; i < choices.size(); ++i) {
    const std::string& choice = choices[i];
    const bool device = startsWith(choice, "/dev/");
    // Hexadecimal, so that each of up to 15 entries has a one-character key: entry 10 is 'a' and
    // entry 15 is 'f'.
    menu += format("Press '%x': %s%s\r\n", static_cast<unsigned>(i + 1), device ? "" : "COM", choice.c_str());
  }
  menu += "\r\nESC: exit\r\n";
  console.print(menu);
  for (;;) {
    auto key = console.readKey(100);
    if (!key) {
      if (console.inputClosed()) return std::nullopt;
      continue;
    }
    switch (key->key) {
      case Key::escape: console.clear(); return std::nullopt;
      case Key::f1: return choices.at(0);
      case Key::f2: return choices.at(1);
      case Key::character: {
        int entry = -1;
        // '1' gives index 0 and '9' gives 8; the letters go on from there, 'a' with 9 to 'f' with
        // 14. Other characters leave -1 and the menu keeps waiting.
        if (key->character >= '1' && key->character <= '9') entry = key->character - '1';
        if (key->character >= 'a' && key->character <= 'f') entry = key->character - 'a' + 9;
        if (entry >= 0 && static_cast<size_t>(entry) < choices.size()) return choices[static_cast<size_t>(entry)];
        break;
      }
      default: break;
    }
  }
}

std::optional<Mode> modeMenu(Console& console) {
  console.clear();
  console.print("Mode Selection\r\n--------------\r\nF1: QV logging on command level\r\n"
                "F3: QV logging on application level\r\n\r\nESC: exit\r\n");
  for (;;) {
    auto key = console.readKey(100);
    if (!key) {
      if (console.inputClosed()) return std::nullopt;
      continue;
    }
    if (key->key == Key::escape) {
      console.clear();
      return std::nullopt;
    }
    if (key->key == Key::f1) return Mode::commandLevel;
    if (key->key == Key::f3) return Mode::applicationLevel;
  }
}

// The number shown after "COM" in the frame: the port number, or a device's trailing digits.
std::string shownPort(const std::string& value) {
  // "/dev/ttyUSB12" gives "12" and "3" stays "3"; a name that does not end in a digit gives an
  // empty text.
  size_t digits = value.size();
  while (digits > 0 && value[digits - 1] >= '0' && value[digits - 1] <= '9') --digits;
  return value.substr(digits);
}

}  // namespace

// Gateway ports come first and so get the lowest keys; plain numbers fill the list up to 15. Two
// gateways, for example, are followed by "1" to "13". A gateway port that portPath does not accept
// is left out.
std::vector<std::string> interfaceChoices(const std::vector<std::string>& gatewayPorts) {
  constexpr size_t kEntries = 15;
  std::vector<std::string> choices;
  for (const auto& port : gatewayPorts)
    if (choices.size() < kEntries && portPath(port)) choices.push_back(port);
  for (unsigned n = 1; choices.size() < kEntries; ++n) choices.push_back(std::to_string(n));
  return choices;
}

// Returns an empty list when the library or one of its two functions is absent, so the menu can
// still offer plain numbers.
std::vector<std::string> scanGatewayPorts(const std::filesystem::path& folder) {
  void* library = dlopen((folder / "libportwire_native.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return {};
  using Query = PortNotificationDataArray* (*)(uint32_t, PortNotificationFilter*, int32_t*);
  using Free = void (*)(PortNotificationDataArray*);
  auto query = reinterpret_cast<Query>(dlsym(library, "UsbSerialPortScanQuery"));
  auto release = reinterpret_cast<Free>(dlsym(library, "UsbSerialPortScanFree"));
  std::vector<std::string> ports;
  if (query != nullptr && release != nullptr) {
    using namespace gateway_usb_ids;
    // The program's filters: the YKN gateway (an FTDI adapter) and the Zuzidud.
    const std::u16string ids[] = {platform::utf8ToUtf16(kYknVendorId), platform::utf8ToUtf16(kYknProductId),
                                  platform::utf8ToUtf16(kZuzidudVendorId), platform::utf8ToUtf16(kZuzidudProductId)};
    // The filters hold pointers into ids, which therefore has to live until the query returns.
    PortNotificationFilter filters[] = {{ids[0].c_str(), ids[1].c_str(), 1, 0}, {ids[2].c_str(), ids[3].c_str(), 0, 1}};
    int32_t error = 0;
    if (auto* found = query(2, filters, &error)) {
      for (uint32_t i = 0; i < found->count; ++i)
        if (found->entries[i].portName) ports.push_back(platform::utf16ToUtf8(found->entries[i].portName));
      // The names are copied by now. The array goes back to the library that made it, which must
      // still be loaded.
      release(found);
    }
  }
  dlclose(library);
  return ports;
}

// Arguments are taken by position: port, mode, log name. A log name therefore needs the two before
// it, and what follows the third is ignored.
ParsedArguments parseArguments(const std::vector<std::string>& argv) {
  const std::string program = argv.empty() ? "qvmon" : argv[0];
  Arguments arguments;
  if (argv.size() > 1) {
    const std::string& a = argv[1];
    const std::string value = startsWith(a, "COM=") ? a.substr(4) : "";
    if (value == "0") {
      // Port 0 is accepted without asking portPath and makes runProgram end with code 0 before a
      // line or log is opened.
      arguments.portZero = true;
    } else if (!portPath(value)) {
      return {std::nullopt, argumentError(program, a, "'COM=X'")};
    }
    arguments.port = value;
  }
  if (argv.size() > 2) {
    const std::string& a = argv[2];
    if (a == "MODE=F1") arguments.mode = Mode::commandLevel;
    else if (a == "MODE=F3") arguments.mode = Mode::applicationLevel;
    else return {std::nullopt, argumentError(program, a, "'MODE=F1' or 'MODE=F3'")};
  }
  if (argv.size() > 3) {
    const std::string& a = argv[3];
    // Only a plain file name: the name becomes part of a file path.
    if (!startsWith(a, "LOGNAME=") || !isPlainLogName(a.substr(8)))
      return {std::nullopt, argumentError(program, a, "'LOGNAME=XXXXX'")};
    arguments.logName = a.substr(8);
  }
  return {arguments, {}};
}

// Bytes left from before would otherwise be joined with new ones into a telegram that was not on
// the line.
void CaptureSession::enableInterface() {
  line_.setInterface(true);
  view_.showInterface(true);
  framer_.dropWaiting();
}

// One turn of the capture: at most one byte in, one telegram out and one key. It returns false for
// Escape, which ends the loop in run().
bool CaptureSession::pass() {
  // Comes before the telegram is handled, so that what this pass logs goes to the new file once
  // the change is due.
  log_.startNextIfDue();
  if (auto byte = line_.readByte()) framer_.push(*byte);
  // Asked even when no byte came: after a wrong check byte the framer gives up one byte, and those
  // still waiting may already hold a whole telegram.
  if (auto telegram = framer_.next()) view_.handle(*telegram);
  log_.flush();
  console_.render(screen_);
  auto key = console_.readKey(0);
  if (!key) return true;
  switch (key->key) {
    case Key::escape: return false;
    case Key::backspace: view_.drawFrame(); break;
    case Key::character:
      if (key->character == 'D' || key->character == 'd') {
        line_.setInterface(false);
        view_.showInterface(false);
      } else if (key->character == 'E' || key->character == 'e') {
        enableInterface();
      }
      break;
    default: break;
  }
  // Drawn again so that a key's effect shows without waiting for the next pass.
  console_.render(screen_);
  return true;
}

void CaptureSession::run(const std::atomic<bool>& stop) {
  enableInterface();
  console_.render(screen_);
  while (!stop.load() && pass()) {
  }
}

int runProgram(const std::vector<std::string>& argv, Console& console, const ProgramEnvironment& environment) {
  const std::string program = argv.empty() ? "qvmon" : argv[0];
  console.setTitle("QV-MONITOR V" + environment.version);
  const ParsedArguments parsed = parseArguments(argv);
  if (!parsed.arguments) {
    console.printError(parsed.error);
    return abortWith(console, "");
  }
  Arguments arguments = *parsed.arguments;
  if (arguments.portZero) return 0;
  if (!arguments.port) {
    arguments.port =
        interfaceMenu(console, interfaceChoices(environment.gatewayPorts ? environment.gatewayPorts() : std::vector<std::string>{}));
    if (!arguments.port) return 0;
  }
  const std::string path = *portPath(*arguments.port);
  SerialLine::Failure failure = SerialLine::Failure::none;
  std::string error;
  // Opened before the mode menu, so a port that fails is reported without first asking for a mode.
  std::unique_ptr<BusLine> line = environment.openLine(path, &failure, &error);
  if (!line) {
    const char* what = failure == SerialLine::Failure::open        ? "Can not open port '%s'.\n\n"
                       : failure == SerialLine::Failure::configure ? "Can not configure port '%s'.\n\n"
                                                                   : "Can not change time out for port '%s'.\n\n";
    console.print(format(what, path.c_str()));
    return abortWith(console, "Error: " + error + ".");
  }
  if (!arguments.mode) {
    arguments.mode = modeMenu(console);
    if (!arguments.mode) return 0;
  }
  LogFiles log(arguments.logName, environment.logFolder, *environment.clock);
  if (!log.openFirst(&error)) {
    console.print("Can not open logfile for writing '" + environment.logFolder.string() + "\\" +
                  log.fileNameFor(environment.clock->now()).filename().string() + "'.\n\n");
    return abortWith(console, "Error: " + error + ".");
  }
  CommandNames names;
  // A missing command file does not end the program: after a key press the capture runs with an
  // empty table of names.
  if (auto loaded = CommandNames::load(environment.commandFile)) {
    names = *loaded;
  } else {
    console.printError("\nERROR in " + program + ":\nCommand File not found '" + environment.commandFile.string() +
                       "'.\n");
    console.print("\n\nPlease press a key to continue.");
    waitForKey(console);
  }
  // The screen, like the log and the names, is declared before the view built from it and so is
  // destroyed after it.
  Screen screen;
  const FrameInfo frame{environment.version, shownPort(*arguments.port), *arguments.mode};
  auto view = MonitorView::create(frame, screen, log, names, *environment.clock);
  console.clear();
  view->drawFrame();
  view->writeLogHeader();
  CaptureSession session(*line, console, *view, log, screen);
  // Used when the environment gives no stop flag; Escape is then the way out of the loop.
  static const std::atomic<bool> never{false};
  session.run(environment.stop ? *environment.stop : never);
  line->setInterface(false);
  line.reset();
  log.close();
  console.clear();
  return 0;
}

}  // namespace halvex::qvmon
