#pragma once

namespace halvex::startup {

// Shows the error-needs-restart application instead of the normal one. Stateless.
class UnrecoverableStateAppRunner {
public:
  void presentUnrecoverableState() const;
};

}  // namespace halvex::startup
