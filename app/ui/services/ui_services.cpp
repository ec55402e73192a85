/*
 * Implements the small desktop services of the UI on top of Qt and registers them for lookup. The
 * clipboard and time zone services pass straight through to Qt. The folder picker first awaits the
 * documents directory and then hands it as start folder to a picker function, which is either the
 * caller's or the system dialog. Callers get the interfaces alone, since the implementations stay
 * local here.
 */
#include "ui/services/ui_services.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTimeZone>

#include "shared/ioc/service_provider.h"

namespace halvex::ui {
namespace {

class ClipboardServicesImpl final : public ClipboardServices {
public:
  void copyToClipboard(const std::string& text) override {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
  }
};

class FolderPickerServicesImpl final : public FolderPickerServices {
public:
  FolderPickerServicesImpl(std::shared_ptr<storage::StoragePathProvider> paths, FolderPickerServicesFactory::Picker pick)
      : paths_(std::move(paths)), pick_(std::move(pick)) {}

  QCoro::Task<std::optional<std::filesystem::path>> getDirectory() override {
    // The coroutine holds its own reference to the provider while it waits. The service itself
    // must also live until the directory has arrived, because pick_ is read from it afterwards.
    auto paths = paths_;
    auto documentsTask = paths->getDocumentsDirectory();
    const std::filesystem::path documents = co_await std::move(documentsTask);
    std::optional<std::filesystem::path> chosen = pick_("Select a directory", documents);
    co_return chosen;
  }

private:
  std::shared_ptr<storage::StoragePathProvider> paths_;
  FolderPickerServicesFactory::Picker pick_;
};

class ShareServicesImpl final : public ShareServices {};

class TimezoneServicesImpl final : public TimezoneServices {
public:
  QCoro::Task<std::string> getLocalTimezone() override {
    co_return localTimeZoneName();
  }
};

std::optional<std::filesystem::path> systemFolderDialog(const std::string& title, const std::filesystem::path& start) {
  const QString folder = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title),
                                                           QString::fromStdString(start.string()));
  // Qt returns an empty string when the dialog is cancelled; that becomes "no choice" rather than
  // an empty path.
  if (folder.isEmpty()) return std::nullopt;
  return std::filesystem::path(folder.toStdString());
}

}  // namespace

std::string localTimeZoneName() { return QTimeZone::systemTimeZoneId().toStdString(); }

std::shared_ptr<FolderPickerServices> FolderPickerServicesFactory::create(
    std::shared_ptr<storage::StoragePathProvider> paths, Picker pick) {
  // An empty function converts to false, so leaving out the argument selects the system dialog.
  return std::make_shared<FolderPickerServicesImpl>(std::move(paths), pick ? std::move(pick) : systemFolderDialog);
}

void addClipboardServices(ioc::ServiceCollection& services) {
  services.addTransientFactory<ClipboardServices>([] { return std::make_shared<ClipboardServicesImpl>(); });
}

void addFolderPickerServices(ioc::ServiceCollection& services) {
  // Needs the provider at lookup time: the storage paths are resolved anew for each picker that is
  // created.
  services.addTransientFactoryWithDependencies<FolderPickerServices>([](ioc::ServiceProvider& locator) {
    return FolderPickerServicesFactory::create(locator.get<storage::StoragePathProvider>());
  });
}

void addShareServices(ioc::ServiceCollection& services) {
  services.addTransientFactory<ShareServices>([] { return std::make_shared<ShareServicesImpl>(); });
}

void addTimezoneServices(ioc::ServiceCollection& services) {
  services.addTransientFactory<TimezoneServices>([] { return std::make_shared<TimezoneServicesImpl>(); });
}

}  // namespace halvex::ui
