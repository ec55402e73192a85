/*
 * Answers the package-identity questions through exports of the plug-in. WindowsAppModelImpl owns
 * a WindowsAppModelBindings, which looks up an export when it is first needed and keeps the
 * pointer for that model's later calls. The family name arrives as a UTF-16 buffer that has to go
 * back through the plug-in's own free export.
 */
#include "hostlink/windows_app_model.h"

#include "hostlink/plugin_library.h"
#include "platform/utf16.h"
#include "platform/win32_errors.h"

namespace halvex::hostlink {

namespace {

// The package-identity exports, bound at the first use on a model.
class WindowsAppModelBindings {
public:
  using GetName = char16_t* (*)();
  using IsRunning = uint8_t (*)();
  using FreeString = void (*)(char16_t*);

  GetName getName() { return bind<GetName>(getName_, "AppModelGetCurrentPackageFamilyName"); }
  IsRunning isRunning() { return bind<IsRunning>(isRunning_, "AppModelIsRunningWithIdentity"); }
  FreeString freeString() { return bind<FreeString>(freeString_, "AppModelFreeString"); }

private:
  template <typename F>
  F bind(F& slot, const char* name) {
    // If the lookup throws, the slot stays null and the next call tries again.
    if (slot == nullptr) slot = pluginNativeApi().function<F>(name);
    return slot;
  }
  GetName getName_ = nullptr;
  IsRunning isRunning_ = nullptr;
  FreeString freeString_ = nullptr;
};

class WindowsAppModelImpl : public WindowsAppModel {
public:
  std::string getCurrentPackageFamilyName() override {
    char16_t* name = bindings_.getName()();
    if (name == nullptr) throw Win32Exception("Failed to get package family name", platform::kAppModelErrorNoPackage);
    // Copied into text before the buffer is released, as name is invalid after that.
    std::string text = platform::utf16ToUtf8(name);
    bindings_.freeString()(name);
    return text;
  }
  bool isRunningWithIdentity() override { return bindings_.isRunning()() != 0; }

private:
  WindowsAppModelBindings bindings_;
};

}  // namespace

std::unique_ptr<WindowsAppModel> WindowsAppModel::create() { return std::make_unique<WindowsAppModelImpl>(); }

}  // namespace halvex::hostlink
