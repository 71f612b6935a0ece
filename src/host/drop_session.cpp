/*
 * Runs the drop session's state machine. A drag goes from Idle to Entering while its paths are
 * requested, and to Entered once the page has heard "enter"; a drop goes to Dropping until its
 * paths arrive. Each signal returns a Step saying what to emit and whether to request paths or
 * finish the drop. A leave is only flagged, and settle_leave acts on it later.
 */
#include "host/drop_session.h"

namespace kestrova {
namespace {

nlohmann::json position(DropPoint at) { return {{"x", at.x}, {"y", at.y}}; }

}  // namespace

DropSession::Step DropSession::motion(DropPoint at) {
  // Any motion cancels a flagged leave, because the pointer is back over the window.
  leave_pending_ = false;
  switch (state_) {
    case State::Idle:
      state_ = State::Entering;
      at_ = at;
      return {.request_paths = true};
    case State::Entering:
      at_ = at;  // "enter" will carry the latest position
      return {};
    case State::Entered:
      at_ = at;
      return {.payload = nlohmann::json{{"type", "over"}, {"position", position(at)}}};
    // Motion while dropping is ignored, so the drop keeps its own position.
    case State::Dropping:
      return {};
  }
  return {};
}

DropSession::Step DropSession::paths_arrived(std::vector<std::string> paths) {
  switch (state_) {
    case State::Entering:
      state_ = State::Entered;
      // "enter" carries the latest motion position: after motions at (5,5) and (10,20) it reports
      // (10,20).
      return {.payload = nlohmann::json{{"type", "enter"}, {"paths", std::move(paths)}, {"position", position(at_)}}};
    case State::Dropping:
      state_ = State::Idle;
      // The drop ends the session back in Idle and asks the caller to finish the drop with the
      // source.
      return {.payload = nlohmann::json{{"type", "drop"}, {"paths", std::move(paths)}, {"position", position(at_)}},
              .finish_drop = true};
    case State::Idle:
    case State::Entered:
      return {};  // late answer of a drag that has moved on
  }
  return {};
}

void DropSession::leave() {
  if (state_ == State::Entering || state_ == State::Entered) leave_pending_ = true;
}

DropSession::Step DropSession::settle_leave() {
  if (!leave_pending_) return {};
  leave_pending_ = false;
  // A leave before the paths came returns to Idle silently, and the late paths then hit the Idle
  // case and are dropped.
  const bool page_saw_enter = state_ == State::Entered;
  state_ = State::Idle;
  if (!page_saw_enter) return {};
  return {.payload = nlohmann::json{{"type", "leave"}}};
}

DropSession::Step DropSession::drop(DropPoint at) {
  // A drop from any state clears a flagged leave, so settling afterwards emits nothing.
  leave_pending_ = false;
  state_ = State::Dropping;
  at_ = at;
  return {.request_paths = true};
}

}  // namespace kestrova
