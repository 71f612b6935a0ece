/*
 * Replays sequences of toolkit signals into a DropSession through a recorder. The recorder keeps
 * emitted payloads and counts path requests and finished drops. The cases check the enter, over
 * and drop order; a leave and return; and a leave before the paths arrive.
 */
#include "host/drop_session.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using nlohmann::json;

/// Runs a script of toolkit signals and collects what the page would hear.
struct Recorder {
  DropSession session;
  std::vector<json> heard;
  int path_requests = 0;
  int finished = 0;
  // Each bool adds 0 or 1 to its counter.
  void take(const DropSession::Step& step) {
    if (step.payload) heard.push_back(*step.payload);
    path_requests += step.request_paths;
    finished += step.finish_drop;
  }
};

// Expected positions as JSON doubles, matching DropPoint's fields.
const json kAt1 = {{"x", 10.0}, {"y", 20.0}};
const json kAt2 = {{"x", 30.0}, {"y", 40.0}};
const json kAt3 = {{"x", 50.0}, {"y", 60.0}};

TEST(DropSession, EnterOverDrop) {
  Recorder r;
  r.take(r.session.motion({5, 5}));
  r.take(r.session.motion({10, 20}));  // before the paths arrive: no "over" ahead of "enter"
  r.take(r.session.paths_arrived({"/v/a.mp4", "/v/b.kest"}));
  r.take(r.session.motion({30, 40}));
  r.session.leave();                     // the toolkit's leave right before a drop
  r.take(r.session.drop({50, 60}));
  // The drop cleared the flagged leave, so this settle emits nothing.
  r.take(r.session.settle_leave());      // cancelled by the drop
  r.take(r.session.paths_arrived({"/v/a.mp4", "/v/b.kest"}));
  EXPECT_EQ(r.heard, (std::vector<json>{
                         {{"type", "enter"}, {"paths", {"/v/a.mp4", "/v/b.kest"}}, {"position", kAt1}},
                         {{"type", "over"}, {"position", kAt2}},
                         {{"type", "drop"}, {"paths", {"/v/a.mp4", "/v/b.kest"}}, {"position", kAt3}},
                     }));
  // Two requests: from the first motion and from the drop; the second motion, still Entering, asks
  // for nothing.
  EXPECT_EQ(r.path_requests, 2);
  EXPECT_EQ(r.finished, 1);
}

TEST(DropSession, LeavingAndComingBack) {
  Recorder r;
  r.take(r.session.motion({10, 20}));
  r.take(r.session.paths_arrived({"/v/a.mp4"}));
  r.session.leave();
  r.take(r.session.settle_leave());
  // The first settle consumed the flag, so a second one has nothing to settle.
  r.take(r.session.settle_leave());  // settles once
  r.take(r.session.motion({30, 40}));
  r.take(r.session.paths_arrived({"/v/a.mp4"}));
  EXPECT_EQ(r.heard, (std::vector<json>{
                         {{"type", "enter"}, {"paths", {"/v/a.mp4"}}, {"position", kAt1}},
                         {{"type", "leave"}},
                         {{"type", "enter"}, {"paths", {"/v/a.mp4"}}, {"position", kAt2}},
                     }));
}

TEST(DropSession, ALeaveBeforeThePathsCameSaysNothing) {
  Recorder r;
  r.take(r.session.motion({10, 20}));
  r.session.leave();
  r.take(r.session.settle_leave());
  // The session is already Idle, so the late paths produce no event.
  r.take(r.session.paths_arrived({"/v/a.mp4"}));  // late answer: the drag has gone
  EXPECT_TRUE(r.heard.empty());
}

}  // namespace
}  // namespace kestrova
