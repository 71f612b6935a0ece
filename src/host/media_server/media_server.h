#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "command/media_allow_list.h"
#include "runtime/runtime.h"

namespace kestrova {

// Workaround, WebKit <video> on a custom scheme: WebKitGTK hands a media URL
// to GStreamer, which has no source for a scheme the application registered,
// so <video> never loads from the page's own scheme and the files go over
// loopback HTTP instead (https://bugs.webkit.org/show_bug.cgi?id=146351; so
// in WebKitGTK 2.4x of Debian 12). Remove this server, and serve media
// through the page scheme, once the oldest supported WebKitGTK plays <video>
// with byte ranges from a registered scheme.

/// Serves granted local files to the web view's media elements over HTTP on
/// 127.0.0.1 (see the workaround above). Only
/// this process's page knows the per-run secret in every URL; the Host header
/// must name the server exactly; only exactly granted regular files are served,
/// with byte ranges, streamed from disk. Connections run on the runtime's
/// media loop, each wholly on that one thread.
class MediaServer final : public MediaAllowList {
 public:
  explicit MediaServer(Runtime& runtime);
  ~MediaServer() override;

  /// Listens on a port the system picks, once; later calls answer the first
  /// outcome. Answers the error text when the server cannot listen.
  std::optional<std::string> start();

  /// "http://127.0.0.1:<port>"; empty until started.
  std::string origin() const;
  /// The origin followed by "/<secret>/": a file's URL is this followed by
  /// its path encoded as one URI component. Empty until started.
  std::string base_url() const;

  /// Starts the server if that has not happened yet, then grants.
  std::optional<std::string> allow(std::string_view rebuilt, std::string_view canonical) override;

  struct ServedState;

 private:
  Runtime& runtime_;
  std::shared_ptr<ServedState> served_;
  mutable std::mutex mutex_;
  bool started_ = false;
  std::optional<std::string> start_error_;
};

}  // namespace kestrova
