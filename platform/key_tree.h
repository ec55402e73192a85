#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Our stand-in for the registry: a tree of keys under the user's config folder
// ($XDG_CONFIG_HOME/halvex/registry/<root>/...). A key is a folder ("k_" + escaped name), a value
// a file ("v_" + escaped name) written whole by rename, so a watcher sees one change per write and
// never half a value. Sub-key paths use backslashes as on Windows.
namespace halvex::platform {

inline constexpr uint32_t kHkeyCurrentUser = 0x80000001;
inline constexpr uint32_t kHkeyLocalMachine = 0x80000002;

inline constexpr uint32_t kRegNotifyChangeName = 0x1;
inline constexpr uint32_t kRegNotifyChangeAttributes = 0x2;
inline constexpr uint32_t kRegNotifyChangeLastSet = 0x4;
inline constexpr uint32_t kRegNotifyChangeSecurity = 0x8;
inline constexpr uint32_t kRegNotifyThreadAgnostic = 0x10000000;

using KeyValue = std::variant<uint32_t, std::string>;

class KeyTree {
public:
  // The folder of a key, whether or not it exists; none for an unknown root.
  static std::optional<std::filesystem::path> keyFolder(uint32_t root, const std::string& subKey);

  // Win32 codes: 0, 2 when the key does not exist, 6 for an unknown root.
  static uint32_t createKey(uint32_t root, const std::string& subKey);
  static uint32_t openKey(uint32_t root, const std::string& subKey, std::filesystem::path& folder);
  static uint32_t deleteKey(uint32_t root, const std::string& subKey);
  static uint32_t setValue(uint32_t root, const std::string& subKey, const std::string& name, const KeyValue& value);
  static uint32_t deleteValue(uint32_t root, const std::string& subKey, const std::string& name);
  static std::optional<KeyValue> getValue(uint32_t root, const std::string& subKey, const std::string& name);

  static bool isValueEntry(const std::string& fileName) { return fileName.rfind("v_", 0) == 0; }
  static bool isKeyEntry(const std::string& fileName) { return fileName.rfind("k_", 0) == 0; }
};

}  // namespace halvex::platform
