/*
 * Hands the JSHint validator a callback that reads its script from the delivered assets; a failed
 * read surfaces there as FileMissingException.
 */
#include "infrastructure/profiles/javascript_validator_registration.h"

#include "application/javascript/jshint_javascript_validator.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/ioc/service_provider.h"

namespace halvex {

void addJavaScriptValidator(ioc::ServiceCollection& services) {
  services.addSingletonFactory<JavaScriptValidator>([] {
    return std::make_shared<JsHintJavaScriptValidator>([]() -> QCoro::Task<std::string> {
      // Lives in the coroutine frame, so it outlasts the awaited read.
      files::RootBundleAssetLoader loader;
      co_return co_await loader.loadAsset("assets/jshint.js");
    });
  });
}

}  // namespace halvex
