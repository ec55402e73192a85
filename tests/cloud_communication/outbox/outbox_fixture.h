#pragma once
#include <functional>

#include "cloud_communication/cloud_fixture.h"
#include "infrastructure/data_access/sql_database.h"

namespace halvex::test {

// The cloud fixture with statements on the program's own database.
class OutboxFixture : public CloudFixture {
protected:
  using CloudFixture::CloudFixture;

  template <typename R>
  R sql(std::function<R(data_access::SqlDatabase&)> work) {
    auto database = ioc::serviceLocator()->get<data_access::AppDatabaseProvider>()->instance();
    return runTask(database->run<R>(std::move(work)));
  }
};

}  // namespace halvex::test
