#pragma once
#include <filesystem>
#include <optional>
#include <string>

// The per-user folders of the XDG base-directory convention. Each call reads the environment, so
// tests can point XDG_CONFIG_HOME and XDG_DATA_HOME at folders of their own.
namespace halvex::platform {

std::filesystem::path configHome();  // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path dataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path homeDirectory();

// The user's runtime folder (the session's locks, sockets and named events): $XDG_RUNTIME_DIR when
// set; else, as Qt falls back, "<$TMPDIR or /tmp>/runtime-<user>", made with mode 0700 when
// missing and refused unless it is a folder (not a link) of ours with mode 0700. None when there is
// no usable one; `error` then says why.
std::optional<std::filesystem::path> runtimeDirectory(std::string* error = nullptr);

// Creates the folder and any missing parents; the folder itself ends up owned by us with mode
// 0700. False (errno set) when it cannot be made private: not ours, not a folder, or a symlink.
bool ensurePrivateDirectory(const std::filesystem::path& folder);

// A file name that stands for any text: letters, digits, '-', '_' and '.' stay, every other byte
// becomes %XX, so distinct texts never share a name and no text can leave its folder.
std::string escapeFileName(const std::string& text);
std::string unescapeFileName(const std::string& name);

}  // namespace halvex::platform
