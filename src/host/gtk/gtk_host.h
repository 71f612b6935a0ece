#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <thread>

#include "host/web_host.h"
#include "platform/file_dialogs_gtk.h"

namespace kestrova::gtk {

/// The thread that builds it is the main thread: work posted there runs at
/// once, work from any other thread waits for the main loop. The main
/// context is never borrowed by another thread, even while no loop runs.
class GtkUiThread final : public UiThread {
 public:
  void post(std::function<void()> work) override;

 private:
  std::thread::id main_ = std::this_thread::get_id();
};

/// Delivers events to the page; the view is only touched on the main thread.
class WebKitEventSink final : public EventSink {
 public:
  explicit WebKitEventSink(UiThread& ui) : ui_(ui) {}
  void attach(WebKitWebView* view) { view_ = view; }
  void detach() { view_ = nullptr; }
  void emit(std::string_view event, const nlohmann::json& payload) override;

 private:
  UiThread& ui_;
  WebKitWebView* view_ = nullptr;  // main thread only
};

class GtkWebHost final : public WebHost {
 public:
  GtkWebHost(const AppContext& context, const HostOptions& options);
  ~GtkWebHost() override;
  EventSink& events() override { return events_; }
  UiThread& ui() override { return ui_; }
  void allow_local_media(std::string origin, std::string base_url) override;
  void when_page_gone(std::function<void()> gone) override { page_gone_ = std::move(gone); }
  FileDialogs& dialogs() override { return dialogs_; }
  void open(const std::optional<AppDirs>& dirs, CallHandler calls) override;
  void run() override;
  void release_memory() override;

  const AppContext& context() const { return context_; }
  const CallHandler& calls() const { return calls_; }
  WebKitWebView* view() const { return view_; }
  /// The window, or null once it has been destroyed.
  GtkWidget* window() const { return window_; }
  /// The policy sent with every page response: the embedded one, plus the media origin.
  const std::string& csp() const { return csp_; }
  const std::string& media_base() const { return media_base_; }

 private:
  void create_window();
  WebKitWebContext* create_web_context();

  const AppContext& context_;
  HostOptions options_;
  GtkUiThread ui_;
  WebKitEventSink events_{ui_};
  CallHandler calls_;
  std::string csp_;
  std::string media_base_;
  std::function<void()> page_gone_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkFileDialogs dialogs_{ui_, [this] { return window_ ? GTK_WINDOW(window_) : nullptr; }};
};

// Each concern of the web view lives in its own file.
void install_page_scheme(WebKitWebContext* web_context, const GtkWebHost& host);
void install_bridge(WebKitUserContentManager* manager, GtkWebHost& host, const std::optional<AppDirs>& dirs);
void install_navigation_lock(WebKitWebView* view);
void install_automation(WebKitWebContext* web_context, WebKitWebView* view);
void install_file_drop(WebKitWebView* view, EventSink& events);
void install_memory_release(WebKitWebContext* web_context);
void release_memory(WebKitWebView* view);
/// Shows a notice when the view's web process ends, in the view or, in the
/// window's `stack` beside the view, without one (page_life.h); runs
/// `page_gone` each time the studio page is gone.
void install_process_ended_page(WebKitWebView* view, GtkStack* stack, std::function<void()> page_gone);
/// On a software GL, or none, sets WebKit's CPU painting for the web
/// processes to come (see paint_mode.h). Before the first web context, and
/// while no other thread may read the environment.
void choose_paint_mode();

}  // namespace kestrova::gtk
