#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "command/reply.h"
#include "command/event_sink.h"
#include "host/app_context.h"
#include "platform/ui_thread.h"
#include "platform/app_dirs.h"
#include "platform/file_dialogs.h"

namespace kestrova {

class HttpsTransport;

struct HostOptions {
  /// Lets WebKitWebDriver drive the window. Only the end-to-end test build sets it.
  bool automation = false;
  /// Called once the page is loading; the end-to-end build uses it to send test events.
  std::function<void(EventSink&)> on_open;
  /// The page's HTTPS client; null means libcurl with the system's trust store.
  /// Only the end-to-end build passes one, to reach its own local service.
  HttpsTransport* https = nullptr;
};

/// The host service with which the page, once its project is empty, lets the
/// host give back memory that nothing uses any more. Not a command: the
/// dispatcher never sees the name.
inline constexpr std::string_view kReleaseMemoryService = "release_memory";

/// Hands a page call to the command dispatcher; false declines the name.
using CallHandler = std::function<bool(std::string_view name, nlohmann::json args, Responder respond)>;

/// Thrown when the window or its web view cannot be created.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The window with its web view: the one platform-specific piece of the host.
class WebHost {
 public:
  virtual ~WebHost() = default;
  virtual EventSink& events() = 0;
  virtual UiThread& ui() = 0;
  /// Lets the page load local media from the media server: `origin` joins the
  /// page's img-src and media-src, and the page's bridge hands it `base_url`
  /// to build media URLs from. Call before open(); without it the page can
  /// load no local media.
  virtual void allow_local_media(std::string origin, std::string base_url) = 0;
  /// `gone` runs on the main thread each time the page that made the calls
  /// is gone: its web process ended, or another page replaced it. What the
  /// host started for that page and nobody else stops (the phone receiver)
  /// stops there; the next page starts afresh. Call before open().
  virtual void when_page_gone(std::function<void()> gone) = 0;
  /// Native file panels that belong to the main window.
  virtual FileDialogs& dialogs() = 0;
  /// Creates the main window and loads the page; throws HostError.
  virtual void open(const std::optional<AppDirs>& dirs, CallHandler calls) = 0;
  /// Runs the event loop until the window has closed.
  virtual void run() = 0;
  /// Gives back the free memory of the web view's processes and of this one:
  /// what nothing uses and what the engine's caches can rebuild, so nothing
  /// the page sees changes. From any thread; returns before it is done.
  virtual void release_memory() = 0;
};

/// Initialises the platform toolkit; throws HostError when there is no display.
std::unique_ptr<WebHost> create_web_host(const AppContext& context, const HostOptions& options);

}  // namespace kestrova
