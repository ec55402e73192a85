#pragma once
#include <functional>
#include <vector>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"

namespace halvex::test {

using usb::QvBusClient;
using usb::QvRequest;
using usb::QvResponse;

// A bus client that records every request and answers from a function (which may throw the
// link's exceptions). Answers without a function are empty.
class FakeQvBusClient : public QvBusClient {
public:
  struct Call {
    QvRequest request;
    int attempts;
  };
  std::function<QvResponse(const QvRequest&)> answer;
  std::vector<Call> calls;

  QCoro::Task<QvResponse> invoke(QvRequest request, int numOfAttempts) override {
    calls.push_back({request, numOfAttempts});
    if (!answer) co_return QvResponse{};
    co_return answer(request);
  }

  std::vector<QvRequest> requests() const {
    std::vector<QvRequest> r;
    for (auto& c : calls) r.push_back(c.request);
    return r;
  }
};

}  // namespace halvex::test
