// Feeds arbitrary line bytes through the monitor's framing into the view and log of either mode.
// The first input byte picks the mode and whether the command names are known.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "qvmon/framer.h"
#include "qvmon/views.h"

namespace {

class FixedClock final : public halvex::qvmon::Clock {
public:
  halvex::qvmon::TimePoint now() const override { return halvex::qvmon::TimePoint(std::chrono::seconds(1800000000)); }
};

const std::filesystem::path& logFolder() {
  static const std::filesystem::path folder = [] {
    char name[] = "/tmp/qvmon_fuzz_XXXXXX";
    return std::filesystem::path(mkdtemp(name));
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvex::qvmon;
  if (size == 0) return 0;
  static const FixedClock clock;
  const Mode mode = data[0] & 1 ? Mode::applicationLevel : Mode::commandLevel;
  const CommandNames names = CommandNames::parse(data[0] & 2 ? std::string(256, 'N') + "\n" : std::string());
  LogFiles log("fuzz", logFolder(), clock);
  if (!log.openFirst(nullptr)) std::abort();
  Screen screen;
  auto view = MonitorView::create({"1.0.0.0", "1", mode}, screen, log, names, clock);
  view->drawFrame();
  view->writeLogHeader();
  TelegramFramer framer;
  for (size_t i = 1; i < size; ++i) {
    framer.push(data[i]);
    if (auto telegram = framer.next()) view->handle(*telegram);
    if (data[i] == 0x7F) view->drawFrame();
  }
  while (auto telegram = framer.next()) view->handle(*telegram);
  log.close();
  std::filesystem::remove(log.currentFile());
  return 0;
}
