#pragma once
#include <QCoro/QCoroTask>

#include "shared/ioc/service_provider.h"

namespace halvex {

// Opens the program's local database at start-up (with its own recovery); a failure it cannot
// recover from propagates to start-up.
class DatabaseInitializationService {
public:
  virtual ~DatabaseInitializationService() = default;
  virtual QCoro::Task<void> initialize() = 0;
};

// Until the local database exists the program keeps no records of its own; nothing to open.
class NoDatabaseInitializationService final : public DatabaseInitializationService {
public:
  QCoro::Task<void> initialize() override { co_return; }
};

ioc::ServiceCollection& addDatabaseInitializationService(ioc::ServiceCollection& services);

}  // namespace halvex
