// Drives real GTK panels on a virtual display with xdotool
// (tests/support/with-display.sh provides the display).
#include "platform/file_dialogs_gtk.h"

#include <gtest/gtest.h>
#include <unistd.h>
// After gtest: X11 defines macros (None) that clash with its names.
#include <gdk/gdkx.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "host/gtk/gtk_host.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

const PanelRequest kVideoPanel{PanelKind::open_file, FileFilter{"视频文件", {"mp4", "mov"}}, {}, {}};

class GtkPanels : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window_);
    dir_ = fs::temp_directory_path() / ("kestrova-panels-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    gtk_widget_destroy(window_);
    fs::remove_all(dir_);
  }

  /// Opens `request` from a worker thread, as a command would (or from the
  /// main loop itself), and sends the panel each round of xdotool keys in
  /// turn once it is on screen; the last round is sent again for as long as
  /// the panel stays open. With `typed`, the last round waits until the
  /// panel's location entry reads exactly that, and the round before it is
  /// sent again while it does not.
  std::optional<PanelAnswer> answer_with(const PanelRequest& request, std::vector<std::string> rounds,
                                         FileDialogs* from = nullptr, bool on_main_thread = false,
                                         std::string typed = {}) {
    GtkFileDialogs own(ui_, [this] { return GTK_WINDOW(window_); });
    FileDialogs& dialogs = from ? *from : own;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::optional<PanelAnswer> answer;
    const auto ask = [&] {
      answer = dialogs.show(request);
      g_idle_add(+[](gpointer l) -> gboolean { return g_main_loop_quit(static_cast<GMainLoop*>(l)), FALSE; }, loop);
    };
    std::thread worker;
    std::function<void()> on_loop = ask;
    if (on_main_thread) {
      g_idle_add(+[](gpointer f) -> gboolean { return (*static_cast<std::function<void()>*>(f))(), FALSE; }, &on_loop);
    } else {
      worker = std::thread(ask);
    }
    Typist typist{std::move(rounds), std::move(typed)};
    const guint ticks = g_timeout_add(20, &Typist::tick, &typist);
    // A panel that never answers would block the caller, perhaps the main
    // loop itself, for good: end the process rather than hang the suite.
    std::promise<void> answered;
    std::thread guard([done = answered.get_future(), name = testing::UnitTest::GetInstance()->current_test_info()->name()] {
      if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return;
      std::fprintf(stderr, "the panel did not answer in %s\n", name);
      std::_Exit(1);
    });
    g_main_loop_run(loop);
    answered.set_value();
    guard.join();
    g_source_remove(ticks);
    if (worker.joinable()) worker.join();
    if (typist.thread.joinable()) typist.thread.join();
    g_main_loop_unref(loop);
    EXPECT_EQ(typist.next, typist.rounds.size() - 1);
    return answer;
  }

  /// Runs on the main loop: finds the viewable panel and sends it the next
  /// round of keys once the previous one went through.
  struct Typist {
    std::vector<std::string> rounds;
    std::string typed;
    std::atomic<std::size_t> next = 0;
    std::thread thread;
    std::atomic<bool> busy = false;

    static gboolean tick(gpointer data) {
      auto* self = static_cast<Typist*>(data);
      GtkWindow* panel = viewable_panel();
      if (!panel || self->busy) return G_SOURCE_CONTINUE;
      if (self->thread.joinable()) self->thread.join();
      // Keys typed while the location entry is still appearing are lost
      // (on a loaded machine the path often arrives without its first
      // letters); typing again is what a person would do.
      const bool last = self->next + 1 == self->rounds.size();
      if (last && self->next > 0 && !self->typed.empty() && location_text(panel) != self->typed) --self->next;
      const std::string command = "xdotool windowfocus --sync " +
                                  std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(panel)))) +
                                  " " + self->rounds[self->next];
      self->busy = true;
      // xdotool can lose the race with a panel that is still being mapped
      // (BadMatch on focus): a failed round is sent again, never skipped.
      self->thread = std::thread([self, command, round = self->next.load()] {
        if (std::system(command.c_str()) == 0 && round + 1 < self->rounds.size()) self->next = round + 1;
        self->busy = false;
      });
      return G_SOURCE_CONTINUE;
    }

    /// What the panel's location entry holds; empty while it has none.
    static std::string location_text(GtkWindow* panel) {
      std::string text;
      std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
        if (std::string_view(G_OBJECT_TYPE_NAME(widget)) == "GtkFileChooserEntry") {
          text = gtk_entry_get_text(GTK_ENTRY(widget));
        } else if (GTK_IS_CONTAINER(widget)) {
          GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
          for (GList* c = children; c; c = c->next) walk(GTK_WIDGET(c->data));
          g_list_free(children);
        }
      };
      walk(GTK_WIDGET(panel));
      return text;
    }

    static GtkWindow* viewable_panel() {
      GList* windows = gtk_window_list_toplevels();
      GtkWindow* panel = nullptr;
      for (GList* w = windows; w; w = w->next) {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->data));
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gdk && gdk_window_is_viewable(gdk)) panel = GTK_WINDOW(w->data);
      }
      g_list_free(windows);
      return panel;
    }
  };

  gtk::GtkUiThread ui_;
  GtkWidget* window_ = nullptr;
  fs::path dir_;
};

TEST_F(GtkPanels, EscapeAnswersNothing) {
  EXPECT_FALSE(answer_with(kVideoPanel, {"key Escape"}));
}

TEST_F(GtkPanels, ATypedPathIsTheAnswer) {
  const fs::path clip = dir_ / "A.MP4";
  std::ofstream(clip) << "x";
  // GTK drops a Return that comes while the entry is still working on what
  // was typed, so Return is repeated until the panel answers.
  const auto answer = answer_with(kVideoPanel, {"key ctrl+l ctrl+a type '" + clip.string() + "'", "key Return"}, nullptr,
                                  false, clip.string());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, PanelAnswer::Kind::path);
  EXPECT_EQ(answer->text, clip.string());
}

TEST_F(GtkPanels, APanelAskedForOnTheMainThreadRunsThere) {
  EXPECT_FALSE(answer_with(kVideoPanel, {"key Escape"}, nullptr, true));
}

TEST_F(GtkPanels, APanelAfterTheWindowIsGoneHasNoParent) {
  const auto context = build_app_context();
  auto host = create_web_host(*context, {});
  host->open(std::nullopt, [](std::string_view, nlohmann::json, Responder) { return false; });
  auto& gtk_host = static_cast<gtk::GtkWebHost&>(*host);
  ASSERT_NE(gtk_host.window(), nullptr);
  gtk_widget_destroy(gtk_host.window());
  EXPECT_EQ(gtk_host.window(), nullptr);
  // The panel opens on its own instead of on a freed window.
  EXPECT_FALSE(answer_with(kVideoPanel, {"key Escape"}, &host->dialogs()));
}

TEST_F(GtkPanels, UpperCaseNamesPassTheFilter) {
  GtkFileFilter* filter = make_gtk_filter(*kVideoPanel.filter);
  g_object_ref_sink(filter);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "视频文件");
  for (const char* name : {"A.MP4", "b.mp4", "C.Mov"}) {
    GtkFileFilterInfo info{GTK_FILE_FILTER_DISPLAY_NAME, nullptr, nullptr, name, nullptr};
    EXPECT_TRUE(gtk_file_filter_filter(filter, &info)) << name;
  }
  GtkFileFilterInfo other{GTK_FILE_FILTER_DISPLAY_NAME, nullptr, nullptr, "notes.txt", nullptr};
  EXPECT_FALSE(gtk_file_filter_filter(filter, &other));
  g_object_unref(filter);
}

}  // namespace
}  // namespace kestrova
