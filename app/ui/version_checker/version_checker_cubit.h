#pragma once
#include <memory>
#include <variant>

#include <QCoro/QCoroTask>

#include "ui/common/desktop_opening.h"
#include "application/cloud_communication/cloud_services.h"
#include "halvex_logging/logger.h"
#include "shared/base/url_launcher.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct VersionCheckerLoading {
  bool operator==(const VersionCheckerLoading&) const = default;
};
struct VersionCheckerLoaded {
  bool updatePending = false;
  bool updateSkippable = false;
  std::uint64_t check = 0;  // every check emits, also with the same result
  bool operator==(const VersionCheckerLoaded&) const = default;
};
using VersionCheckerState = std::variant<VersionCheckerLoading, VersionCheckerLoaded>;

// The result of the cloud's version check for the whole application, and the user's choice.
class VersionCheckerCubit final : public SafeCubit<VersionCheckerState> {
public:
  VersionCheckerCubit(std::shared_ptr<UrlLauncher> launcher, std::shared_ptr<cloud::VersionCheckerService> service,
                      std::string downloadPageUrl);
  ~VersionCheckerCubit() override;

  // Announces "update", then opens the download page; says how the opening went.
  QCoro::Task<DesktopOpening> updateApp();
  const std::string& downloadPageUrl() const { return downloadPageUrl_; }
  QCoro::Task<void> skipUpdate();
  void exitApp();
  void close() override;

  const VersionCheckerLoaded* loaded() const { return std::get_if<VersionCheckerLoaded>(&state()); }

private:
  std::shared_ptr<UrlLauncher> launcher_;
  std::shared_ptr<cloud::VersionCheckerService> service_;
  std::string downloadPageUrl_;
  logging::LoggerPtr logger_;
  Subscription subscription_;
  std::uint64_t checks_ = 0;
};

}  // namespace halvex::ui
