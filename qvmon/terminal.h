#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "qvmon/screen.h"

namespace halvex::qvmon {

enum class Key { none, escape, backspace, f1, f2, f3, character };
struct KeyPress {
  Key key = Key::none;
  char character = 0;  // for Key::character
};

// Turns the bytes a terminal sends for key presses into keys: a lone ESC is the escape key,
// ESC O P / ESC [ 1 1 ~ and their kin are function keys, other sequences are ignored.
class KeyDecoder {
public:
  // The bytes of one key press (an ESC with what followed it at once).
  std::optional<KeyPress> decode(std::string_view bytes);
};

// Where keys come from and the console goes to. The real one is the process's terminal;
// tests feed keys and read the screen model.
class Console {
public:
  virtual ~Console() = default;
  // Waits up to timeoutMs for a key (0: just looks).
  virtual std::optional<KeyPress> readKey(int timeoutMs) = 0;
  // No key can come any more (the input was closed).
  virtual bool inputClosed() const = 0;
  // Plain text before the view exists (menus, errors).
  virtual void print(std::string_view text) = 0;
  virtual void printError(std::string_view text) = 0;
  virtual void setTitle(const std::string& title) = 0;
  // Shows what changed in the screen model.
  virtual void render(const Screen& screen) = 0;
  virtual void clear() = 0;
};

// The terminal of the process: keys unechoed and unbuffered while it runs, the screen drawn with
// ANSI sequences (code page 1252 cells as UTF-8, control bytes shown as spaces).
class TerminalConsole final : public Console {
public:
  TerminalConsole();
  ~TerminalConsole() override;
  std::optional<KeyPress> readKey(int timeoutMs) override;
  bool inputClosed() const override { return inputClosed_; }
  void print(std::string_view text) override;
  void printError(std::string_view text) override;
  void setTitle(const std::string& title) override;
  void render(const Screen& screen) override;
  void clear() override;

private:
  bool raw_ = false;
  bool inputClosed_ = false;
  std::string shown_[Screen::kRows];
  unsigned long revision_ = ~0UL;
};

}  // namespace halvex::qvmon
