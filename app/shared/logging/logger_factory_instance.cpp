/*
 * Keeps one logger factory per thread, built at the first request, and takes named loggers from
 * it. The main worker's factory uses the logging context's channel directly, while another
 * worker's wraps the port found under the channel's port name.
 */
#include "shared/logging/logger_factory_instance.h"

#include "shared/async/ports.h"
#include "shared/async/post.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_context.h"
#include "shared/logging/logger_impl.h"
#include "shared/logging/worker_log_event_channel.h"

namespace halvex::logging {
namespace {
std::unique_ptr<LoggerFactory> makeFactory() {
  const std::string portName = LoggerContextInstance::channelPortName();
  if (isMainWorker()) return std::make_unique<LoggerFactoryImpl>(LoggerContextInstance::get()->channel());
  auto port = PortRegistry::lookupPortByName(portName);
  if (!port) throw StateError("LoggerFactoryInstance not initialized");
  return std::make_unique<LoggerFactoryImpl>(std::make_shared<WorkerLogEventChannel>(*port));
}
}  // namespace

const LoggerFactory& LoggerFactoryInstance::get() {
  thread_local std::unique_ptr<LoggerFactory> factory;
  // A throw from makeFactory leaves the pointer empty, so the next call on this thread tries
  // again.
  if (!factory) factory = makeFactory();
  return *factory;
}

LoggerPtr LoggerFactoryInstance::getLoggerByName(const std::string& name) { return get().getLogger(name); }

}  // namespace halvex::logging
