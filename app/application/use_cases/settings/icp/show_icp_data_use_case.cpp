/*
 * Looks up the running package's name in the configured list by exact comparison, so an empty list
 * gives false.
 */
#include "application/use_cases/settings/icp/show_icp_data_use_case.h"

#include <algorithm>

namespace halvex::app_configuration {

QCoro::Task<bool> ShowIcpDataUseCase::execute() {
  auto packageName = co_await versions_->packageName();
  const auto& editions = configuration_->get().mainlandChinaPackageNames;
  co_return std::find(editions.begin(), editions.end(), packageName) != editions.end();
}

}  // namespace halvex::app_configuration
