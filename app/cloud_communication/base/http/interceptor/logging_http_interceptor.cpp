/*
 * Writes a debug line on each of the two interceptor hooks, with the address filtered by
 * uriForLog; the request itself passes through unchanged.
 */
#include "cloud_communication/base/http/interceptor/logging_http_interceptor.h"
#include "cloud_communication/base/http/uri_for_log.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

LoggingHttpInterceptor::LoggingHttpInterceptor(logging::LoggerPtr logger)
    : logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<LoggingHttpInterceptor>()) {}

QCoro::Task<HalvexHttpRequest> LoggingHttpInterceptor::beforeRequestSent(HalvexHttpRequest request) {
  logger_->debug("-> {Method} {Uri}", {wireText(request.method), uriForLog(request.uri)});
  co_return request;
}

QCoro::Task<void> LoggingHttpInterceptor::afterResponseReceived(const HalvexHttpResponse& response) {
  // The duration is cut to whole milliseconds: 1999 microseconds show as 1. A transfer that failed
  // never gets here, so its request line stays without a partner.
  logger_->debug("<- {Method} {Uri} {Status} {Duration}ms",
                 {wireText(response.request.method), uriForLog(response.request.uri),
                  std::string(http_status::reasonPhrase(response.statusCode)),
                  std::to_string(response.duration.count() / 1000)});
  co_return;
}

}  // namespace halvex::cloud
