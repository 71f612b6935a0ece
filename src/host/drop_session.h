#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

/// The event through which files dragged over the window reach the page; its
/// payload is {type: "enter", paths, position}, {type: "over", position},
/// {type: "drop", paths, position} or {type: "leave"}.
inline constexpr std::string_view kDragDropEvent = "kestrova://drag-drop";

/// A pointer position over the web view, in device pixels.
struct DropPoint {
  double x = 0;
  double y = 0;
};

/// Follows one drag of files from another application over the window and
/// says what the page hears. The paths come from the drag source
/// asynchronously, so "enter" waits for them. The toolkit reports a drop as a
/// leave followed at once by the drop: a leave counts only once it has
/// settled, with no drop right behind it.
class DropSession {
 public:
  struct Step {
    std::optional<nlohmann::json> payload;  ///< to emit to the page
    bool request_paths = false;             ///< ask the drag source for its URI list
    bool finish_drop = false;               ///< tell the source the drop is done
  };

  Step motion(DropPoint at);
  Step paths_arrived(std::vector<std::string> paths);
  /// The pointer left (or is about to drop); settle_leave() decides later.
  void leave();
  Step settle_leave();
  Step drop(DropPoint at);

 private:
  enum class State { Idle, Entering, Entered, Dropping };
  State state_ = State::Idle;
  bool leave_pending_ = false;
  DropPoint at_;
};

}  // namespace kestrova
