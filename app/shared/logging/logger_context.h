#pragma once
#include <memory>
#include <string>

#include "shared/async/completer.h"
#include "shared/logging/appenders/appender_locator.h"
#include "shared/logging/eventually_async_channel.h"
#include "shared/logging/logger_configuration.h"

namespace halvex::logging {

inline constexpr const char* kAppChannelPortName = "corvan::logging::channel::app";
inline constexpr const char* kAgentChannelPortName = "corvan::logging::channel::agent";

// The process's logging: the configuration, the appender factories and the channel to the
// dispatcher worker. Lives on the main worker; every change sends a new dispatcher to the worker.
class LoggerContext {
public:
  // Starts the dispatcher worker, whose port is registered under portName; until it answers,
  // events are dispatched on the main worker.
  static std::shared_ptr<LoggerContext> open(std::string portName, LoggerConfiguration configuration,
                                             AppenderLocator locator = AppenderLocator::withConsole());

  void configure(LoggerConfiguration configuration);
  void addRule(const Rule& rule);
  void removeRulesByAppender(LogAppenderName name);
  void registerAppenderFactory(const std::string& name, std::shared_ptr<const AppenderFactory> factory);

  const LoggerConfiguration& configuration() const { return configuration_; }
  const std::shared_ptr<EventuallyAsyncChannel>& channel() const { return channel_; }
  // Fires when the dispatcher worker is ready.
  Future<void> asyncInitializationDone() const { return ready_.future(); }
  const std::string& portName() const { return portName_; }
  void close() { channel_->close(); }

private:
  LoggerContext(std::string portName, LoggerConfiguration configuration, AppenderLocator locator);

  std::string portName_;
  LoggerConfiguration configuration_;
  AppenderLocator locator_;
  Completer<void> ready_;
  std::shared_ptr<EventuallyAsyncChannel> channel_;
};

// Carries the port name of the dispatcher worker into a new worker.
struct WorkerLoggerInitializer {
  std::string channelPortName;
  // First thing inside the new worker.
  void run() const;
};

// Holder of the one logging context of the process (made on the main worker only) and of the
// calling worker's dispatcher port name.
class LoggerContextInstance {
public:
  // Created on first use with the build kind's basic configuration; StateError off the main worker.
  static std::shared_ptr<LoggerContext> get();
  static Future<void> asyncInitializationDone();
  // Whether the context was made (get() makes it on first use).
  static bool exists();
  // Closes the channel and forgets the context; later events of this context are dropped.
  static void close();
  static WorkerLoggerInitializer getWorkerLoggerInitializer();

  // The calling worker's port name: "corvan::logging::channel::app" unless set.
  static std::string channelPortName();
  static void setChannelPortName(std::string name);
};

}  // namespace halvex::logging
