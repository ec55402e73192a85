#pragma once
#include "shared/exceptions/halvex_exception.h"

namespace halvex::mid {

// The meter was activated before: nothing is written.
class MidAlreadyActivatedException : public HalvexException {
public:
  MidAlreadyActivatedException() = default;
};

// After the user's confirmation the lock indicator does not say "activated".
class MidActivationUnsuccessfulException : public HalvexException {
public:
  MidActivationUnsuccessfulException() = default;
};

}  // namespace halvex::mid
