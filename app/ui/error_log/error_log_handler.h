#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "shared/async/stream.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::ui {

// The log shown after an error when the debug option asks for it.
struct ErrorLogData {
  std::uint64_t id = 0;  // each report is new, even with the same text
  std::string title;
  std::string logsOnErrorLogScreen;
  bool operator==(const ErrorLogData&) const = default;
};

// Where device screens report an error log for the main screen to show.
class ErrorLogHandler {
public:
  virtual ~ErrorLogHandler() = default;
  virtual void reportErrorLog(std::string title, std::string log) = 0;
  // Listeners get the reports made after they listen.
  virtual Stream<ErrorLogData> errorLogStream() = 0;
};

class ErrorLogHandlerImpl final : public ErrorLogHandler {
public:
  void reportErrorLog(std::string title, std::string log) override {
    subject_.add(ErrorLogData{++lastId_, std::move(title), std::move(log)});
  }
  Stream<ErrorLogData> errorLogStream() override { return subject_.stream(); }

private:
  std::uint64_t lastId_ = 0;
  BroadcastSubject<ErrorLogData> subject_;
};

void addErrorLogHandler(ioc::ServiceCollection& services);

}  // namespace halvex::ui
