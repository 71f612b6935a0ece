#pragma once
#include <atomic>
#include <cstdint>

namespace kestrova {

/// The window's pages, counted: each page that goes away ends a turn. A
/// call keeps the turn in which its page sent it (CallerPage), so a command
/// that would start something for its page, the phone receiver, can refuse
/// once that page is gone: nobody would ever stop it.
class PageTurns {
 public:
  std::uint64_t current() const { return turn_.load(std::memory_order_acquire); }
  /// Call before stopping what the page started: a start still on its way
  /// for that page is then either refused or already there to be stopped.
  void end_turn() { turn_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  std::atomic<std::uint64_t> turn_{0};
};

/// The page a call came from.
struct CallerPage {
  /// Null where no window counts its pages (the commands' own tests).
  const PageTurns* turns = nullptr;
  std::uint64_t turn = 0;

  static CallerPage now(const PageTurns& turns) { return {&turns, turns.current()}; }
  bool gone() const { return turns && turns->current() != turn; }
};

}  // namespace kestrova
