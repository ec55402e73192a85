#include "shared/logging/logger_factory_instance.h"

#include <cstdio>

namespace halvex::logging {
namespace {
// Stand-in until the dispatcher-backed logging context is in place: writes to stderr.
class StderrLogger final : public Logger {
public:
  explicit StderrLogger(std::string name) : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  void log(LogLevel level, const std::string& t, std::vector<std::string>, std::optional<CatchContext>) const override {
    std::fprintf(stderr, "%d : %s : %s\n", static_cast<int>(level), name_.c_str(), t.c_str());
  }

private:
  std::string name_;
};
}  // namespace

LoggerPtr LoggerFactoryInstance::getLoggerByName(const std::string& name) {
  return std::make_shared<StderrLogger>(name);
}

}  // namespace halvex::logging
