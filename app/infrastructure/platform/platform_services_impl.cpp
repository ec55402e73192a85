/*
 * Supplies the desktop versions of small platform services and registers them. Opening an address
 * is the one with real work: launch() checks the scheme, starts the opener, awaits its exit code
 * through exitCodeOf() and turns a failure on the way into a logged false. The wakelock and haptic
 * services just write a debug line.
 */
#include "infrastructure/platform/platform_services_impl.h"

#include <unistd.h>

#include "shared/async/completer.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {

namespace {
constexpr const char* kNotSupported = "windows is not supported";

// The one exit code of a started program, or its error.
QCoro::Task<uint32_t> exitCodeOf(std::shared_ptr<hostlink::InteractiveProcess> process) {
  // Bridges the exit code stream to something a coroutine can await.
  Completer<uint32_t> completer;
  // Shared by both callbacks so that the completer is completed once: the first code or error
  // wins, later ones are ignored.
  auto done = std::make_shared<bool>(false);
  // Held in a named local, so the subscription lives in the coroutine frame for as long as the
  // await below lasts.
  auto subscription = process->exitCode().listen(
      [completer, done](const uint32_t& code) mutable {
        if (!*done) {
          *done = true;
          completer.complete(code);
        }
      },
      [completer, done](std::exception_ptr error) mutable {
        if (!*done) {
          *done = true;
          completer.completeError(error);
        }
      });
  const uint32_t code = co_await completer.future();
  co_return code;
}
}  // namespace

UrlLauncherImpl::UrlLauncherImpl(std::string opener, logging::LoggerPtr logger)
    : opener_(std::move(opener)), logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<UrlLauncher>()) {}

// Accepts a letter, then letters, digits, '+', '.' or '-' up to the first colon: "mailto:x"
// passes, "-h", "1a:b" and ":x" do not. What follows the colon is not looked at.
bool UrlLauncherImpl::hasScheme(const std::string& address) {
  const auto colon = address.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(address[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = address[i];
    // The cast matters: std::isalnum is undefined for negative values, which a plain char can hold
    // for non-ASCII bytes.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '.' && c != '-') return false;
  }
  return true;
}

QCoro::Task<bool> UrlLauncherImpl::launch(std::string address) {
  try {
    // Thrown inside the try, so a refused address ends like a failed launch: an error in the log
    // and false for the caller.
    if (!hasScheme(address)) throw ArgumentError("Not an address with a scheme: " + address);
    hostlink::ProcessLauncher launcher;
    std::vector<std::string> arguments;  // no braced list here: GCC 12 cannot keep one in a coroutine
    arguments.push_back(address);
    // The opener hands the address to a window program; it needs no terminal of its own.
    auto process = co_await launcher.start(opener_, std::move(arguments), std::nullopt, hostlink::kNormalPriorityClass);
    // Suspends until the opener itself has ended, since its exit code is the only sign of success.
    const uint32_t code = co_await exitCodeOf(process);
    if (code != 0) throw std::runtime_error("Could not launch " + address + " (exit code " + std::to_string(code) + ")");
    co_return true;
  } catch (...) {
    const auto error = std::current_exception();
    logger_->error("{Error}", {describeThrown(error)}, logging::CatchContext{error, ""});
  }
  co_return false;
}

// Tests the path as it stands, at each call; access() does not search PATH, so a bare program name
// would be looked for in the working directory.
bool UrlLauncherImpl::hasOpener() const { return access(opener_.c_str(), X_OK) == 0; }

WakelockServiceImpl::WakelockServiceImpl(logging::LoggerPtr logger)
    : logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<WakelockService>()) {}
// The argument is ignored: asking for the lock and giving it back log the same line.
void WakelockServiceImpl::requestWakelock(bool) { logger_->debug(kNotSupported); }

HapticFeedbackServiceImpl::HapticFeedbackServiceImpl(logging::LoggerPtr logger)
    : logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<HapticFeedbackService>()) {}
QCoro::Task<void> HapticFeedbackServiceImpl::notifyUserSuccess() {
  logger_->debug(kNotSupported);
  // Makes the function a coroutine, so callers can await it like a service that does something.
  co_return;
}
QCoro::Task<void> HapticFeedbackServiceImpl::notifyUserFailure() {
  logger_->debug(kNotSupported);
  co_return;
}

void addPermissionsApi(ioc::ServiceCollection& services) {
  services.addSingletonFactory<PermissionsApi>([] { return std::make_shared<PermissionsApiImpl>(); });
}
void addUrlLauncher(ioc::ServiceCollection& services) {
  // Transient, unlike the other services here: each request gets a launcher of its own, with the
  // default opener.
  services.addTransientFactory<UrlLauncher>([] { return std::make_shared<UrlLauncherImpl>(); });
}
void addWakelockService(ioc::ServiceCollection& services) {
  services.addSingletonFactory<WakelockService>([] { return std::make_shared<WakelockServiceImpl>(); });
}
void addHapticFeedbackService(ioc::ServiceCollection& services) {
  services.addSingletonFactory<HapticFeedbackService>([] { return std::make_shared<HapticFeedbackServiceImpl>(); });
}
void addVolumeService(ioc::ServiceCollection& services) {
  services.addSingletonFactory<VolumeService>([] { return std::make_shared<VolumeServiceImpl>(); });
}
void addAndroidNdefDeepLinking(ioc::ServiceCollection& services) {
  services.addSingletonFactory<AndroidNdefDeepLinking>([] { return std::make_shared<DoNothingDeepLinking>(); });
}

}  // namespace halvex
