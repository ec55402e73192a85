#pragma once
#include <QCoro/QCoroTask>

namespace halvex {

// Whether the machine has a network connection at all.
class InternetConnectionServices {
public:
  virtual ~InternetConnectionServices() = default;
  virtual QCoro::Task<bool> isConnected() = 0;
};

}  // namespace halvex
