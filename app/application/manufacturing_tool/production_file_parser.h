#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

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
  virtual QCoro::Task<RowValueCheck> check(std::string profileName, ValueMap values) = 0;
};

// Checks rows against the device and UI profiles of their device type.
class ProfileRowChecker final : public ProductionFileRowChecker {
public:
  ProfileRowChecker(std::shared_ptr<DeviceProfileRepository> deviceProfiles,
                    std::shared_ptr<UiProfileRepository> uiProfiles)
      : deviceProfiles_(std::move(deviceProfiles)), uiProfiles_(std::move(uiProfiles)) {}
  QCoro::Task<RowValueCheck> check(std::string profileName, ValueMap values) override;

private:
  std::shared_ptr<DeviceProfileRepository> deviceProfiles_;
  std::shared_ptr<UiProfileRepository> uiProfiles_;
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
