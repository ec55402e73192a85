/*
 * Starts a program through the plug-in and delivers its exit code as a stream that ends after one
 * message. ProcessLauncher::start() opens a port, passes the port's native number to the create
 * export, and gives the returned handle and the port to an InteractiveProcessImpl. Once the stream
 * is listened to, handle() decodes the message from the port and feeds the stream's sink. The end
 * of the stream or a cancel closes both port and handle.
 */
#include "hostlink/process_launcher.h"

#include <cstdio>

#include "hostlink/native_stream.h"
#include "hostlink/plugin_library.h"
#include "hostlink/string_list_extension.h"
#include "hostlink/win32_exception.h"
#include "hostlink_plugin/hostlink_exports.h"
#include "platform/utf16.h"
#include "shared/async/native_ports.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::hostlink {

namespace {

constexpr uint16_t kShowNormal = 1;

std::string hex8(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08x", value);
  return buffer;
}

class InteractiveProcessImpl : public InteractiveProcess {
public:
  InteractiveProcessImpl(ProcessLauncherBinding binding, intptr_t process, std::unique_ptr<ReceivePort> port,
                         logging::LoggerPtr logger)
      : state_(std::make_shared<State>()) {
    state_->binding = binding;
    state_->process = process;
    state_->port = std::move(port);
    state_->logger = std::move(logger);
    // The callbacks hold the shared state and not `this`, so a stream handed out by exitCode()
    // still works after this object is gone.
    std::shared_ptr<State> state = state_;
    stream_ = NativeStream<uint32_t>::create(
        [state](NativeStream<uint32_t>::Sink sink) {
          if (state->logger) state->logger->debug("start - listen for exit code");
          state->port->listen([state, sink](Message message) { handle(*state, sink, message); });
        },
        [state] {
          // NativeStream runs this at most once, which matters because the handle is not cleared
          // after it is closed.
          if (state->logger) state->logger->debug("stop - closing native session");
          state->port->close();
          state->binding.closeHandle(state->process);
        });
  }

  Stream<uint32_t> exitCode() override { return stream_; }

private:
  struct State {
    ProcessLauncherBinding binding;
    intptr_t process = 0;
    std::unique_ptr<ReceivePort> port;
    logging::LoggerPtr logger;
  };

  static void handle(State& state, const NativeStream<uint32_t>::Sink& sink, const Message& message) {
    if (const auto* value = std::any_cast<int64_t>(&message)) {
      // One integer carries two 32-bit values, the status above and the exit code below.
      // 0x0000000000000003 gives status 0 and exit code 3; 0x0000000500000000 gives status 5,
      // which becomes an error, and the lower half is then ignored.
      const auto bits = static_cast<uint64_t>(*value);
      const auto status = static_cast<uint32_t>(bits >> 32);
      const auto code = static_cast<uint32_t>(bits & 0xFFFFFFFFu);
      if (status == 0) {
        if (state.logger) state.logger->info("_handleExitCodeMessage - process terminated with exit code {ExitCode}", {hex8(code)});
        sink.add(code);
      } else {
        if (state.logger) state.logger->error("_handleExitCodeMessage - GetExitCodeProcess FAILED with {ErrorCode}", {hex8(status)});
        sink.addError(std::make_exception_ptr(Win32Exception("GetExitCodeProcess FAILED", status)));
      }
    } else {
      if (state.logger) state.logger->critical("_handleExitCodeMessage - Invalid message type, expecting INT");
      sink.addError(std::make_exception_ptr(Win32Exception("Invalid message type, expecting INT", 13)));
    }
    // Must come last: a closed sink drops whatever follows, and closing runs the stop callback
    // that releases port and handle.
    sink.close();
  }

  std::shared_ptr<State> state_;
  Stream<uint32_t> stream_;
};

}  // namespace

ProcessLauncherBinding ProcessLauncherBinding::bind() {
  ProcessLauncherBinding binding;
  binding.createProcess = pluginNativeApi().function<Create>("LauncherCreateProcess");
  binding.closeHandle = pluginNativeApi().function<Close>("LauncherCloseHandle");
  return binding;
}

ProcessLauncher::ProcessLauncher(ProcessLauncherBinding binding, logging::LoggerPtr logger)
    : binding_(binding),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<ProcessLauncher>()) {}

// start() launches from separate program and argument texts, so the quotes added here do not reach
// the program.
std::string ProcessLauncher::displayCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  return toSpaceDelimitedString(arguments, "\"" + program + "\"");
}

// For {"-a", ""} the list is "2", NUL, "-a", NUL, NUL: the count shows that the empty last item is
// an argument and not the end.
std::u16string argumentList(const std::vector<std::string>& arguments) {
  // The count first, so that empty arguments are items like any other.
  std::u16string list = platform::utf8ToUtf16(std::to_string(arguments.size()));
  list += u'\0';
  // Without a NUL, find() gives npos and substr() keeps the whole argument; "a", NUL, "b" becomes
  // "a".
  for (const auto& argument : arguments) {
    // A program's argument ends at a NUL on every system, so it is cut there.
    list += platform::bytesToUtf16(argument.substr(0, argument.find('\0')));
    list += u'\0';
  }
  return list;
}

// Nothing is awaited in the body, so the launch has been tried by the time the call returns; a
// failure is stored in the task and thrown when the caller awaits it.
QCoro::Task<std::shared_ptr<InteractiveProcess>> ProcessLauncher::start(std::string program,
                                                                        std::vector<std::string> arguments,
                                                                        std::optional<std::string> workingDirectory,
                                                                        uint32_t creationFlags) {
  // Checked before a port or process exists, since the exit code could not be delivered to the
  // port afterwards.
  if (!GlobalInitializer::nativeApi()) {
    static constexpr const char* kStatement = "The runtime's native API is not initialized";
    logger_->critical(kStatement);
    throw UnsupportedOperationError(kStatement);
  }
  const std::string commandLine = displayCommandLine(program, arguments);
  logger_->info("launching {Process} with CommandLine='{CommandLine}', workingDirectory={WorkingDirectory}",
                {program, commandLine, workingDirectory.value_or("null")});
  auto port = std::make_unique<ReceivePort>();
  HostlinkStartupInfo startupInfo{};
  startupInfo.size = sizeof startupInfo;
  startupInfo.showWindow = kShowNormal;
  // The converted texts are named locals so that the c_str() pointers stay valid during the create
  // call.
  const std::u16string programText = platform::bytesToUtf16(program);
  const std::u16string argumentText = argumentList(arguments);
  // No folder is passed as a null pointer, while an empty folder string is passed as an empty
  // text.
  std::optional<std::u16string> folderText;
  if (workingDirectory) folderText = platform::bytesToUtf16(*workingDirectory);
  uint32_t error = 0;
  const intptr_t process = binding_.createProcess(
      programText.c_str(), argumentText.c_str(), creationFlags,
      folderText ? folderText->c_str() : nullptr, &startupInfo,
      static_cast<uint64_t>(NativePorts::nativePort(*port)), &error);
  // Closed before throwOnReturnNull() leaves with the error; on success the port moves on to the
  // process object instead.
  if (process == 0) port->close();
  throwOnReturnNull(process, error);
  co_return std::make_shared<InteractiveProcessImpl>(binding_, process, std::move(port),
                                                     logging::LoggerFactoryInstance::getLogger<InteractiveProcess>());
}

}  // namespace halvex::hostlink
