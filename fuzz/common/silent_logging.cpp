// The loader's logging, without the dispatcher: fuzzing needs no log lines.
#include "shared/logging/logger_factory_instance.h"

namespace halvex::logging {
namespace {

// Gives LoggerFactoryInstance a lookup in which each requested name yields a new logger that keeps
// that name and drops whatever is logged to it.
class SilentLogger final : public Logger {
public:
  explicit SilentLogger(std::string name) : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  void log(LogLevel, const std::string&, std::vector<std::string>, std::optional<CatchContext>) const override {}

private:
  std::string name_;
};

class SilentFactory final : public LoggerFactory {
public:
  LoggerPtr getLogger(const std::string& name) const override { return std::make_shared<SilentLogger>(name); }
};

}  // namespace

LoggerPtr LoggerFactoryInstance::getLoggerByName(const std::string& name) { return get().getLogger(name); }

const LoggerFactory& LoggerFactoryInstance::get() {
  // Built on the first call and kept until the process ends, so the returned reference stays valid
  // from one input to the next.
  static const SilentFactory factory;
  return factory;
}

}  // namespace halvex::logging
