/*
 * Holds the choices for one production run as a plain value that can be copied, compared and
 * logged.
 */
#pragma once
#include <optional>
#include <string>

#include "application/manufacturing_tool/printing/printing_services.h"
#include "domain/manufacturing_tool/angle_correction_curve.h"
#include "domain/manufacturing_tool/label_layout.h"
#include "domain/manufacturing_tool/production_file.h"

namespace halvex::manufacturing {

// One production run: its file with the chosen workflows and what the workflows need.
struct FileSetup {
  bool proceedAutomatically = true;
  std::optional<AngleCorrectionCurveFile> angleCorrectionCurveFile;
  std::optional<PrintLabelConfigurationFile> printLabelConfigurationFile;
  std::optional<PrintingSettings> printingSettings;
  ProductionFile productionFile;
  // The initialiser goes by position, so its order must follow the fields; the three empty
  // optionals are the curve, the label configuration and the printing settings.
  static FileSetup of(ProductionFile file, bool proceedAutomatically = true) {
    return FileSetup{proceedAutomatically, std::nullopt, std::nullopt, std::nullopt, std::move(file)};
  }
  // Compares field by field, so a field added later takes part without further code.
  bool operator==(const FileSetup&) const = default;
  // "FileSetup(proceedAutomatically: true, angleCorrectionCurveFile: ..., ...)"
  std::string toString() const;
};

}  // namespace halvex::manufacturing
