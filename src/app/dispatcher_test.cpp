/*
 * Tests dispatch_command with a real two-by-two Runtime, with events dropped and UI work run
 * inline. Unknown or differently cased names are declined without an answer, and known commands
 * answer once. Argument errors stop a command before it touches the filesystem, and many calls can
 * be in flight together.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "command/testing/null_services.h"

namespace kestrova {
namespace {

using nlohmann::json;

class Dispatcher : public testing::Test {
 protected:
  // Blocks until the responder fires. The counter lets only the first answer settle the promise,
  // because a second set_value would throw. The helper then checks that exactly one answer came.
  Reply call(std::string_view name, json args) {
    std::promise<Reply> answer;
    std::atomic<int> answers = 0;
    const bool taken = dispatch_command(name, std::move(args), [&](Reply r) {
      if (answers++ == 0) answer.set_value(std::move(r));
    }, env);
    EXPECT_TRUE(taken) << name;
    auto reply = answer.get_future().get();
    EXPECT_EQ(answers.load(), 1);
    return reply;
  }

  Runtime runtime{2, 2};
  NullEvents events;
  InlineUi ui;
  CommandEnv env{runtime, events, ui, std::nullopt};
};

TEST_F(Dispatcher, DeclinesUnknownNamesWithoutAnswering) {
  bool answered = false;
  EXPECT_FALSE(dispatch_command("no_such_command", json::object(), [&](Reply) { answered = true; }, env));
  // Names must match exactly: a capitalised form of a known command is declined too.
  EXPECT_FALSE(dispatch_command("Path_exists", json::object(), [&](Reply) { answered = true; }, env));
  EXPECT_FALSE(answered);
}

TEST_F(Dispatcher, RunsACommandAndAnswersOnce) {
  EXPECT_EQ(call("path_exists", {{"path", "/"}}).value, json(true));
  EXPECT_EQ(call("path_exists", {{"path", ""}}).value, json(false));
}

TEST_F(Dispatcher, ArgumentErrorsStopTheCommandBeforeItRuns) {
  const auto dir = std::filesystem::temp_directory_path() / "kestrova-dispatch-test";
  std::filesystem::create_directories(dir);
  const Reply reply = call("delete_path", {{"path", dir.string()}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "command delete_path missing required key recursive");
  // The directory is still there because the missing recursive key fails the reader before
  // delete_path does anything.
  EXPECT_TRUE(std::filesystem::exists(dir));
  std::filesystem::remove(dir);
}

TEST_F(Dispatcher, CallsRunSideBySide) {
  std::vector<std::future<Reply>> replies;
  std::vector<std::shared_ptr<std::promise<Reply>>> promises;
  for (int i = 0; i < 16; ++i) {
    auto p = std::make_shared<std::promise<Reply>>();
    replies.push_back(p->get_future());
    ASSERT_TRUE(dispatch_command("path_exists", {{"path", "/"}}, [p](Reply r) { p->set_value(std::move(r)); }, env));
    promises.push_back(p);
  }
  for (auto& r : replies) EXPECT_EQ(r.get().value, json(true));
}

}  // namespace
}  // namespace kestrova
