/*
 * Hands addresses to the desktop through Qt and registers the launcher that does so; an exception
 * is logged and becomes a false result.
 */
#include "shared/base/url_launcher.h"

#include <QDesktopServices>
#include <QUrl>

#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {

QCoro::Task<bool> DesktopUrlLauncher::launch(std::string url) {
  try {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    co_return true;  // the desktop's own answer is not consulted
  } catch (const std::exception& e) {
    logging::LoggerFactoryInstance::getLogger<DesktopUrlLauncher>()->error(
        "{Error}", {e.what()}, logging::CatchContext{std::current_exception(), ""});
    co_return false;
  }
}

void addUrlLauncher(ioc::ServiceCollection& services) {
  auto instance = std::make_shared<DesktopUrlLauncher>();
  // The factory captures the one instance made above, so each call returns that same object even
  // though the registration is transient.
  services.addTransientFactory<UrlLauncher>([instance] { return instance; });
}

}  // namespace halvex
