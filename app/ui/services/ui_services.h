#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "shared/storage/storage_path_provider.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::ui {

class ClipboardServices {
public:
  virtual ~ClipboardServices() = default;
  virtual void copyToClipboard(const std::string& text) = 0;
};

class FolderPickerServices {
public:
  virtual ~FolderPickerServices() = default;
  // The chosen folder; none when the user cancels.
  virtual QCoro::Task<std::optional<std::filesystem::path>> getDirectory() = 0;
};

// Nothing of it is used on the desktop.
class ShareServices {
public:
  virtual ~ShareServices() = default;
};

// The IANA identifier of the computer's time zone ("Europe/Zurich"), as the clock gives it now.
std::string localTimeZoneName();

class TimezoneServices {
public:
  virtual ~TimezoneServices() = default;
  // The IANA identifier of the computer's time zone ("Europe/Zurich").
  virtual QCoro::Task<std::string> getLocalTimezone() = 0;
};

class FolderPickerServicesFactory {
public:
  // `pick` shows the folder dialog (title, start folder) and gives the choice; the default is
  // the system's dialog.
  using Picker = std::function<std::optional<std::filesystem::path>(const std::string& title,
                                                                     const std::filesystem::path& start)>;
  static std::shared_ptr<FolderPickerServices> create(std::shared_ptr<storage::StoragePathProvider> paths,
                                                      Picker pick = {});
};

// Each registers a new instance per lookup.
void addClipboardServices(ioc::ServiceCollection& services);
void addFolderPickerServices(ioc::ServiceCollection& services);
void addShareServices(ioc::ServiceCollection& services);
void addTimezoneServices(ioc::ServiceCollection& services);

}  // namespace halvex::ui
