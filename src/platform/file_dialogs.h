#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

/// A named filter of a file panel; extensions without the dot, matched
/// without regard to case.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
  bool operator==(const FileFilter&) const = default;
};

enum class PanelKind { open_file, choose_folder, save_file };

/// What one native panel is asked to show. Every panel allows a single
/// selection, lets the user create folders and has no title of its own.
struct PanelRequest {
  PanelKind kind = PanelKind::open_file;
  std::optional<FileFilter> filter;
  std::optional<std::string> start_folder;
  std::optional<std::string> file_name;  ///< proposed name of a save panel; may be empty
  bool operator==(const PanelRequest&) const = default;
};

/// What the user chose: a local path (bytes, as the file system has them),
/// or the URL of a location that has no local path.
struct PanelAnswer {
  enum class Kind { path, url };
  Kind kind = Kind::path;
  std::string text;
};

/// The host's native file panels.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  /// Shows the panel in front of the main window and blocks the calling
  /// thread until the user answers; nothing when the panel is cancelled or
  /// closed. There is no time limit. On the main thread it turns the main
  /// loop itself until the answer comes.
  /// A save panel with a filter answers a name with one of the filter's
  /// extensions: a name typed without one gets the first, and if that
  /// completed name exists the user is asked before it becomes the answer
  /// (declining goes back to the panel).
  virtual std::optional<PanelAnswer> show(const PanelRequest& request) = 0;
};

}  // namespace kestrova
