#pragma once
#include <chrono>
#include <functional>

namespace halvex {

// Work that the program's close waits for, for a short bounded time: a write whose upload is not
// stored yet would otherwise be lost with the process. Main worker only.
class CloseHolds {
public:
  // While it lives, a close waits. Movable, not copyable.
  class Hold {
  public:
    Hold();
    ~Hold();
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    void release();

  private:
    bool held_ = false;
  };

  static Hold hold() { return Hold(); }
  static int count();
  // Runs `then` once no hold is left, or after `limit`, whichever comes first (later, through
  // the event loop; at once when nothing is held).
  static void whenReleased(std::chrono::milliseconds limit, std::function<void()> then);

  // How long the window's close waits at most.
  static constexpr std::chrono::milliseconds kCloseWait{8000};
};

}  // namespace halvex
