/*
 * Holds the logger that passes its events to a channel, and the factory that makes such loggers.
 * The loggers of one factory share its channel through a shared pointer, so a logger keeps the
 * channel alive even after the factory is gone.
 */
#pragma once
#include <memory>
#include <string>

#include "halvex_logging/logger.h"
#include "halvex_logging/logger_factory.h"
#include "shared/logging/log_event.h"

namespace halvex::logging {

// Builds an event per call, offers it to the worker's action buffer and posts it; filters nothing.
class LoggerImpl final : public Logger {
public:
  LoggerImpl(std::string name, std::shared_ptr<LogEventChannel> channel)
      : name_(std::move(name)), channel_(std::move(channel)) {}
  const std::string& name() const override { return name_; }
  void log(LogLevel level, const std::string& messageTemplate, std::vector<std::string> messageArgs = {},
           std::optional<CatchContext> e = std::nullopt) const override;

private:
  std::string name_;
  std::shared_ptr<LogEventChannel> channel_;
};

class LoggerFactoryImpl final : public LoggerFactory {
public:
  explicit LoggerFactoryImpl(std::shared_ptr<LogEventChannel> channel) : channel_(std::move(channel)) {}
  // Makes a new object at each call, even for a name asked for before; callers that want one
  // logger keep the pointer.
  LoggerPtr getLogger(const std::string& name) const override {
    return std::make_shared<LoggerImpl>(name, channel_);
  }

private:
  std::shared_ptr<LogEventChannel> channel_;
};

}  // namespace halvex::logging
