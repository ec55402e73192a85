#pragma once

namespace halvex {

namespace ioc {
class ServiceCollection;
}

// Registers JavaScriptValidator as a singleton: JSHint from the delivered assets, loaded by init.
void addJavaScriptValidator(ioc::ServiceCollection& services);

}  // namespace halvex
