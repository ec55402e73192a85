/*
 * Holds the process's logging context and each worker's dispatcher port name. The first get() on
 * the main worker opens the context, whose channel starts the dispatcher worker; configuration
 * changes build a new dispatcher from the kept locator and send it through that channel. Other
 * workers only learn the port name, through the initializer.
 */
#include "shared/logging/logger_context.h"

#include <QCoreApplication>

#include "shared/async/post.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/log_event_dispatcher.h"

namespace halvex::logging {
namespace {
// Each thread starts with the app name, whatever its parent uses, until
// WorkerLoggerInitializer::run() sets it there.
thread_local std::string tChannelPortName = kAppChannelPortName;
std::shared_ptr<LoggerContext> gContext;  // main worker only

// Ends the dispatcher worker while the application object still exists.
void closeAtApplicationExit() { LoggerContextInstance::close(); }
}  // namespace

LoggerContext::LoggerContext(std::string portName, LoggerConfiguration configuration, AppenderLocator locator)
    : portName_(std::move(portName)), configuration_(std::move(configuration)), locator_(std::move(locator)) {}

std::shared_ptr<LoggerContext> LoggerContext::open(std::string portName, LoggerConfiguration configuration,
                                                   AppenderLocator locator) {
  std::shared_ptr<LoggerContext> context(new LoggerContext(std::move(portName), std::move(configuration), std::move(locator)));
  // The dispatcher takes a fresh copy, and locator_ stays here as the source for later
  // dispatchers.
  auto dispatcher = std::make_shared<LogEventDispatcher>(context->locator_.freshCopy(), context->configuration_);
  context->channel_ = EventuallyAsyncChannel::open(std::move(dispatcher), context->ready_, context->portName_);
  return context;
}

void LoggerContext::configure(LoggerConfiguration configuration) {
  configuration_ = std::move(configuration);
  channel_->setDispatcher(std::make_shared<LogEventDispatcher>(locator_.freshCopy(), configuration_));
}

void LoggerContext::addRule(const Rule& rule) { configure(configuration_.withRule(rule)); }

void LoggerContext::removeRulesByAppender(LogAppenderName name) {
  configure(configuration_.withoutRulesFor(appenderNameText(name)));
}

// Sends no dispatcher by itself, so register a factory before the addRule() or configure() call
// that is to use it.
void LoggerContext::registerAppenderFactory(const std::string& name, std::shared_ptr<const AppenderFactory> factory) {
  locator_.registerAppenderFactory(name, std::move(factory));
}

void WorkerLoggerInitializer::run() const { LoggerContextInstance::setChannelPortName(channelPortName); }

std::shared_ptr<LoggerContext> LoggerContextInstance::get() {
  // gContext has no lock; keeping its creation on the main worker is what makes that work.
  if (!isMainWorker()) throw StateError("LoggerContext must be initialized from the main worker");
  if (!gContext) {
    gContext = LoggerContext::open(tChannelPortName, LoggerConfiguration::basic(env::SharedEnv::appKind()));
    // Registered again if a context is made after close(); the extra calls find no context and
    // return.
    qAddPostRoutine(closeAtApplicationExit);
  }
  return gContext;
}

Future<void> LoggerContextInstance::asyncInitializationDone() { return get()->asyncInitializationDone(); }

bool LoggerContextInstance::exists() { return gContext != nullptr; }

void LoggerContextInstance::close() {
  if (!gContext) return;
  // The global is emptied before the channel closes, so exists() is already false while close()
  // may be waiting for the worker.
  auto context = std::move(gContext);
  gContext.reset();
  context->close();
}

// Reads the calling thread's name, so call it on the worker that spawns, then run() the result
// inside the new one.
WorkerLoggerInitializer LoggerContextInstance::getWorkerLoggerInitializer() { return {tChannelPortName}; }

std::string LoggerContextInstance::channelPortName() { return tChannelPortName; }

void LoggerContextInstance::setChannelPortName(std::string name) { tChannelPortName = std::move(name); }

}  // namespace halvex::logging
