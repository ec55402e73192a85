/*
 * Renders a run's setup as one line of text, writing absent optional parts as null and the
 * production file as its path and workflow names.
 */
#include "application/manufacturing_tool/file_setup.h"

namespace halvex::manufacturing {

std::string FileSetup::toString() const {
  std::string workflows;
  // The separator is put before a name once text exists, so two names a and b give "a, b".
  for (auto w : productionFile.workflows()) workflows += (workflows.empty() ? "" : ", ") + memberName(w);
  return std::string("FileSetup(proceedAutomatically: ") + (proceedAutomatically ? "true" : "false") +
         ", angleCorrectionCurveFile: " + (angleCorrectionCurveFile ? angleCorrectionCurveFile->path : "null") +
         ", printLabelConfigurationFile: " + (printLabelConfigurationFile ? printLabelConfigurationFile->path : "null") +
         ", printingSettings: " + (printingSettings ? printingSettings->toString() : "null") +
         ", productionFile: " + productionFile.path() + " [" + workflows + "])";
}

}  // namespace halvex::manufacturing
