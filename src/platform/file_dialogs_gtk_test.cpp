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
#include <iterator>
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

  /// The window a round of keys goes to: the file panel, or the question a
  /// save panel may ask after it.
  enum class Window { panel, question };

  /// Keys for xdotool; with `shows`, they are sent only once the window
  /// shows that text (the panel's location entry, the question's text), and
  /// the round before is sent again while it does not.
  struct Round {
    Round(const char* k) : keys(k) {}
    Round(std::string k, Window w = Window::panel, std::string s = {})
        : keys(std::move(k)), window(w), shows(std::move(s)) {}
    std::string keys;
    Window window = Window::panel;
    std::string shows;
  };

  /// Opens `request` from a worker thread, as a command would (or from the
  /// main loop itself), and sends each round of keys in turn to its window
  /// once that is on screen; the last round is sent again for as long as
  /// its window stays open. `seen_` then holds what each round's window
  /// showed when the round was last sent.
  std::optional<PanelAnswer> answer_with(const PanelRequest& request, std::vector<Round> rounds,
                                         FileDialogs* from = nullptr, bool on_main_thread = false) {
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
    Typist typist{std::move(rounds)};
    typist.seen.resize(typist.rounds.size());
    const guint ticks = g_timeout_add(20, &Typist::tick, &typist);
    // A panel that never answers would block the caller, perhaps the main
    // loop itself, for good: end the process rather than hang the suite.
    // A panel that is only slow (the display server and the toolkit sharing
    // two busy cores with other suites) answers well within this.
    std::promise<void> answered;
    std::thread guard([done = answered.get_future(), name = testing::UnitTest::GetInstance()->current_test_info()->name()] {
      if (done.wait_for(std::chrono::seconds(120)) == std::future_status::ready) return;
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
    seen_ = std::move(typist.seen);
    return answer;
  }

  /// Runs on the main loop: finds the window of the next round and sends it
  /// that round of keys once the previous one went through.
  struct Typist {
    std::vector<Round> rounds;
    std::vector<std::string> seen;
    std::atomic<std::size_t> next = 0;
    std::size_t last_sent = 0;
    gint64 last_sent_at = 0;
    std::thread thread;
    std::atomic<bool> busy = false;

    static gboolean tick(gpointer data) {
      auto* self = static_cast<Typist*>(data);
      if (self->busy) return G_SOURCE_CONTINUE;
      if (self->thread.joinable()) self->thread.join();
      std::size_t round = self->next;
      GtkWindow* window = viewable(self->rounds[round].window);
      // Keys can be lost on a loaded machine: typed while the location entry
      // is still appearing (the path arrives without its first letters), or
      // a Return that comes while the entry is still working on what was
      // typed. Until this round's window shows what the round before should
      // have done, that round is sent again, as a person would do.
      const bool behind = round > 0 && (!window || (!self->rounds[round].shows.empty() &&
                                                     text_of(window) != self->rounds[round].shows));
      if (behind) {
        --round;
        window = viewable(self->rounds[round].window);
      }
      if (!window) return G_SOURCE_CONTINUE;
      // A round sent again waits a moment first: a key that is only late,
      // not lost, then lands where it was meant to before the copy is sent
      // (a second Return must not answer the question the first one raised).
      const gint64 now = g_get_monotonic_time();
      if (round == self->last_sent && now - self->last_sent_at < 400 * 1000) return G_SOURCE_CONTINUE;
      self->last_sent = round;
      self->last_sent_at = now;
      self->seen[round] = text_of(window);
      const std::string command = "xdotool windowfocus --sync " +
                                  std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)))) +
                                  " " + self->rounds[round].keys;
      self->busy = true;
      // xdotool can lose the race with a window that is still being mapped
      // (BadMatch on focus): a failed round is sent again, never skipped.
      self->thread = std::thread([self, command, round] {
        if (std::system(command.c_str()) == 0 && round + 1 < self->rounds.size()) self->next = round + 1;
        self->busy = false;
      });
      return G_SOURCE_CONTINUE;
    }

    /// What the window shows: the panel's location entry (empty while it has
    /// none), the question's main text.
    static std::string text_of(GtkWindow* window) {
      std::string text;
      if (GTK_IS_MESSAGE_DIALOG(window)) {
        gchar* question = nullptr;
        g_object_get(window, "text", &question, nullptr);
        text = question ? question : "";
        g_free(question);
        return text;
      }
      std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
        if (std::string_view(G_OBJECT_TYPE_NAME(widget)) == "GtkFileChooserEntry") {
          text = gtk_entry_get_text(GTK_ENTRY(widget));
        } else if (GTK_IS_CONTAINER(widget)) {
          GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
          for (GList* c = children; c; c = c->next) walk(GTK_WIDGET(c->data));
          g_list_free(children);
        }
      };
      walk(GTK_WIDGET(window));
      return text;
    }

    static GtkWindow* viewable(Window kind) {
      GList* windows = gtk_window_list_toplevels();
      GtkWindow* found = nullptr;
      for (GList* w = windows; w; w = w->next) {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->data));
        const bool of_kind =
            kind == Window::panel ? GTK_IS_FILE_CHOOSER_DIALOG(w->data) : GTK_IS_MESSAGE_DIALOG(w->data);
        if (of_kind && gdk && gdk_window_is_viewable(gdk)) found = GTK_WINDOW(w->data);
      }
      g_list_free(windows);
      return found;
    }
  };

  gtk::GtkUiThread ui_;
  GtkWidget* window_ = nullptr;
  std::vector<std::string> seen_;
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
  const auto answer =
      answer_with(kVideoPanel, {"key ctrl+l ctrl+a type '" + clip.string() + "'", {"key Return", Window::panel, clip.string()}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, PanelAnswer::Kind::path);
  EXPECT_EQ(answer->text, clip.string());
}

TEST_F(GtkPanels, ANameTypedWithoutItsExtensionIsCompletedAndAnExistingFileAskedAbout) {
  const PanelRequest save{PanelKind::save_file, FileFilter{"MP4 视频", {"mp4"}}, dir_.string(), "集锦.mp4"};
  const fs::path compilation = dir_ / "决赛.mp4";
  // The name field of a save panel has the focus; "决赛" is typed in its
  // place (xdotool types what it is given as text).
  const Round type_name = "key ctrl+a type '决赛'";
  const Round press_return{"key Return", Window::panel, "决赛"};
  struct Case {
    const char* name;
    bool exists;
    std::vector<Round> answer_rounds;  ///< after the name was typed and entered
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {"new name", false, {}, compilation.string()},
      {"replace", true, {{"key alt+r", Window::question}}, compilation.string()},
      // Declining goes back to the panel, which the user then cancels.
      {"Escape", true, {{"key Escape", Window::question}, {"key Escape", Window::panel}}, std::nullopt},
      {"Return", true, {{"key Return", Window::question}, {"key Escape", Window::panel}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(compilation);
    if (c.exists) std::ofstream(compilation) << "earlier";
    std::vector<Round> rounds{type_name, press_return};
    rounds.insert(rounds.end(), c.answer_rounds.begin(), c.answer_rounds.end());
    const auto answer = answer_with(save, rounds);
    EXPECT_EQ(answer ? std::optional(answer->text) : std::nullopt, c.expected);
    if (!c.exists) continue;
    ASSERT_EQ(seen_.size(), rounds.size());
    EXPECT_NE(seen_[2].find("决赛.mp4"), std::string::npos) << seen_[2];
    if (rounds.size() > 3) {
      EXPECT_EQ(seen_[3], "决赛.mp4");
    }
    std::ifstream kept(compilation);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier");
  }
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
