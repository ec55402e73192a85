#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "cloud_communication/api_factory/client_api_factory.h"
#include "application/log_search/log_search_event_dto.h"
#include "cloud_communication/base/http/default_http_client.h"

namespace halvex::cloud {

// Posts one event to the cloud log search; every failure is a HalvexHttpException.
class LogSearchApi {
public:
  LogSearchApi(std::shared_ptr<HalvexHttpClient> client, LogSearchConfiguration configuration)
      : client_(std::move(client)), configuration_(std::move(configuration)) {}
  virtual ~LogSearchApi() = default;
  virtual QCoro::Task<void> submit(LogSearchEventDto event);

private:
  std::shared_ptr<HalvexHttpClient> client_;
  LogSearchConfiguration configuration_;
};

}  // namespace halvex::cloud
