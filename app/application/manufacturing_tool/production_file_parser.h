#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/manufacturing_tool/display_parameter_changes.h"
#include "application/profiles/ui_profile/ui_profile_repository.h"
#include "application/repositories/device_profile_repository.h"
#include "domain/manufacturing_tool/production_file.h"
#include "domain/manufacturing_tool/production_file_values.h"

namespace halvex::manufacturing {

// What the device type of a row makes of its value columns.
struct RowValueCheck {
  bool leaveOut = false;  // no device profile, or nothing to pre-commission: the row makes no entry
  std::vector<DisplayParameterChange> changes;
  std::optional<CommunicationModuleSettings> communicationModuleSettings;
  ProductionFileProblems problems;
};

class ProductionFileRowChecker {
public:
  virtual ~ProductionFileRowChecker() = default;
  // Called before the rows of each file: what a checker keeps per device type serves one file.
  virtual void startFile() {}
  virtual QCoro::Task<RowValueCheck> check(std::string profileName, ValueMap values) = 0;
};

// The value columns a UI profile maps for pre-commissioning; none when it has no
// pre-commissioning configuration.
std::optional<ProductionFileColumns> productionFileColumnsOf(const UiProfile& uiProfile);

// Checks rows against the device and UI profiles of their device type: the mapped value columns
// and the RS-485 module settings. The profiles of a device type are loaded once per file.
class ProfileRowChecker final : public ProductionFileRowChecker {
public:
  using ColumnsOf = std::function<std::optional<ProductionFileColumns>(const UiProfile&)>;
  ProfileRowChecker(std::shared_ptr<DeviceProfileRepository> deviceProfiles,
                    std::shared_ptr<UiProfileRepository> uiProfiles, std::shared_ptr<IJavaScriptExecutor> executor,
                    ColumnsOf columnsOf = productionFileColumnsOf)
      : deviceProfiles_(std::move(deviceProfiles)), uiProfiles_(std::move(uiProfiles)),
        executor_(std::move(executor)), columnsOf_(std::move(columnsOf)) {}
  void startFile() override { columnsByProfile_.clear(); }
  QCoro::Task<RowValueCheck> check(std::string profileName, ValueMap values) override;

private:
  // The mapped columns of a device type; none when it has no profile or nothing to pre-commission.
  using TypeColumns = std::shared_ptr<const std::optional<ProductionFileColumns>>;
  QCoro::Task<TypeColumns> columnsOfType(std::string profileName);

  std::map<std::string, TypeColumns> columnsByProfile_;
  std::shared_ptr<DeviceProfileRepository> deviceProfiles_;
  std::shared_ptr<UiProfileRepository> uiProfiles_;
  std::shared_ptr<IJavaScriptExecutor> executor_;
  ColumnsOf columnsOf_;
};

struct ManufacturingToolFileEntriesResult {
  std::vector<std::string> headers;  // empty when refused
  std::optional<std::vector<ManufacturingToolFileEntry>> entries;  // none when refused
  ProductionFileProblems exceptions;
  std::optional<FileSource> source;
};
struct ProductionFileResult {
  std::optional<ProductionFile> productionFile;
  ProductionFileProblems exceptions;
};
struct BoxTypeFileResult {
  std::optional<BoxTypeFile> boxTypeFile;
  ProductionFileProblems exceptions;
};

// Reads a production or box-type file whole: every problem is collected, each once; a file
// with an error is refused, one with warnings only is accepted.
class ProductionFileParser {
public:
  explicit ProductionFileParser(std::shared_ptr<ProductionFileRowChecker> checker,
                                const ProductRange& range = ProductRange::standard())
      : checker_(std::move(checker)), range_(range) {}
  QCoro::Task<ManufacturingToolFileEntriesResult> parseEntries(std::string text);
  QCoro::Task<ProductionFileResult> parseProductionFile(std::string path, std::string text);
  QCoro::Task<BoxTypeFileResult> parseBoxTypeFile(std::string path, std::string text);

private:
  std::shared_ptr<ProductionFileRowChecker> checker_;
  ProductRange range_;
};

}  // namespace halvex::manufacturing
