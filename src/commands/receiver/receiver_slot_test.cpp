/*
 * Tests the process-wide receiver slot through real sockets. A start answers pairing information
 * whose port serves its token, and its listener is close-on-exec. Repeated and concurrent starts
 * share one receiver, and stop empties the slot so that a later start gets a new token and state.
 * A caller page already gone, a missing data folder or a file in the media folder's place refuses
 * the start. Stopping lets an upload in flight finish. Helpers read the kernel's socket table to
 * count listeners and to find the listener's descriptor.
 */
#include "commands/receiver/receiver_slot.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "app/dispatcher.h"
#include "commands/receiver/testing/http1_client.h"
#include "commands/receiver/testing/receiver_harness.h"
#include "commands/receiver/testing/requests.h"
#include "platform/testing/tcp_sockets.h"

namespace kestrova::receiver::testing_support {
namespace {

namespace fs = std::filesystem;
using ::kestrova::testing_support::descriptor_of_socket;
using ::kestrova::testing_support::tcp_sockets;

const std::string kUuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";

ReceiverOptions on_loopback() { return {boost::asio::ip::address_v4::loopback(), {}}; }

/// Listening TCP sockets on `port`, as the kernel reports them.
int listeners_on(std::uint16_t port) {
  int count = 0;
  // Each matching socket adds the bool as 0 or 1; a count above 1 would mean a second listener on
  // the same port.
  for (const auto& socket : tcp_sockets()) count += socket.state == "0A" && socket.local_port == port;
  return count;
}

/// Whether this process holds the socket listening on `port` with close-on-exec set.
bool listener_closed_on_exec(std::uint16_t port) {
  std::string inode;
  for (const auto& socket : tcp_sockets()) {
    // If nothing matches, inode stays empty, the expectation below fails, and the descriptor
    // lookup then finds nothing.
    if (socket.state == "0A" && socket.local_port == port) inode = socket.inode;
  }
  EXPECT_FALSE(inode.empty()) << "nothing listens on " << port;
  const auto fd = descriptor_of_socket(inode);
  if (!fd) {
    ADD_FAILURE() << "no descriptor of this process is the listener";
    return false;
  }
  // A failed fcntl gives -1, which is counted as not closed on exec.
  const int flags = ::fcntl(*fd, F_GETFD);
  return flags != -1 && (flags & FD_CLOEXEC) != 0;
}

// Blocks on the future until the dispatcher's reply callback sets it, so a command that answers
// later is still awaited.
Reply dispatch(std::string_view name, CommandEnv& env, CallerPage caller = {}) {
  std::promise<Reply> answer;
  EXPECT_TRUE(dispatch_command(
      name, nlohmann::json::object(), [&](Reply r) { answer.set_value(std::move(r)); }, env, caller));
  return answer.get_future().get();
}

TEST(ReceiverLifecycle, StartAnswersPairingInformation) {
  ReceiverHarness h;
  const Reply reply = start_receiver(h.env(), on_loopback());
  ASSERT_TRUE(reply.ok) << reply.error;
  const auto port = reply.value["port"].get<std::uint16_t>();
  const auto token = reply.value["token"].get<std::string>();
  EXPECT_NE(port, 0);
  EXPECT_TRUE(std::regex_match(token, std::regex(kUuid))) << token;
  ASSERT_TRUE(reply.value_text);
  // The ordered text must list port, token, addresses and qr_payload in exactly that order, with
  // the same port and token as the parsed value.
  EXPECT_TRUE(std::regex_match(*reply.value_text,
                               std::regex(R"(\{"port":)" + std::to_string(port) + R"(,"token":")" + token +
                                          R"(","addresses":\[[^\]]*\],"qr_payload":"kestrova-link://v1/[A-Za-z0-9_-]+"\})")))
      << *reply.value_text;
  EXPECT_TRUE(fs::is_directory(h.media()));
  // The port answered is the one that serves the token answered.
  Http1Transport transport;
  EXPECT_EQ(transport.exchange(port, with_token(session(R"({"token":"{token}"})"), token)).status, 200u);
}

TEST(ReceiverLifecycle, TheListenerIsNotHandedToStartedProcesses) {
  // The web view starts its processes with every descriptor not closed on exec.
  ReceiverHarness h;
  h.start();
  EXPECT_TRUE(listener_closed_on_exec(h.port()));
}

TEST(ReceiverLifecycle, SecondStartAnswersTheRunningReceiver) {
  ReceiverHarness h;
  h.start();
  const Reply again = start_receiver(h.env(), on_loopback());
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.value["port"], h.port());
  EXPECT_EQ(again.value["token"], h.token());
  // The second start binds nothing new: one listener remains on the port.
  EXPECT_EQ(listeners_on(h.port()), 1);
}

TEST(ReceiverLifecycle, ConcurrentStartsLeaveOneListener) {
  ReceiverHarness h;
  std::vector<std::future<Reply>> starts;
  for (int i = 0; i < 8; ++i) {
    // Eight threads race start_receiver; the slot's lock lets one create the receiver while the
    // rest answer it, so one port/token pair comes back.
    starts.push_back(std::async(std::launch::async, [&] { return start_receiver(h.env(), on_loopback()); }));
  }
  std::set<std::pair<std::uint16_t, std::string>> answers;
  for (auto& s : starts) {
    const Reply r = s.get();
    ASSERT_TRUE(r.ok) << r.error;
    answers.emplace(r.value["port"].get<std::uint16_t>(), r.value["token"].get<std::string>());
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(listeners_on(answers.begin()->first), 1);
  auto stopped = stop_receiver();
  ASSERT_TRUE(stopped);
  // Only after wait_closed does the port lose its listener; the second stop_receiver finds the
  // slot empty and answers null.
  ASSERT_TRUE(stopped->wait_closed(std::chrono::seconds(20)));
  EXPECT_EQ(listeners_on(answers.begin()->first), 0);
  EXPECT_FALSE(stop_receiver());
}

TEST(ReceiverLifecycle, StartAfterStopMakesANewState) {
  ReceiverHarness h;
  h.start();
  Http1Transport transport;
  const auto first_token = h.token();
  ASSERT_EQ(transport.exchange(h.port(), with_token(manifest({AnnouncedFile{}}), first_token)).status, 200u);
  ASSERT_EQ(transport.exchange(h.port(), with_token(put_at("v1", 0, "hello"), first_token)).status, 200u);
  h.stop();
  h.start();
  EXPECT_NE(h.token(), first_token);
  // The old token is refused by the new receiver, and its state knows nothing of v1, yet the five
  // bytes finished under the first receiver stay at their final name.
  EXPECT_EQ(transport.exchange(h.port(), with_token(session(R"({"token":"{token}"})"), first_token)).status, 401u);
  EXPECT_EQ(transport.exchange(h.port(), with_token(offset_of("v1"), h.token())).status, 404u);
  EXPECT_EQ(transport.exchange(h.port(), with_token(complete(), h.token())).body, R"({"ok":true,"pending":[]})");
  EXPECT_EQ(fs::file_size(h.media() / "rec1/clip.mp4"), 5u);
}

TEST(ReceiverLifecycle, StopWithoutAReceiverAnswersNull) {
  ReceiverHarness h;
  for (int i = 0; i < 2; ++i) {
    const Reply r = dispatch("stop_transfer_receiver", h.env());
    EXPECT_TRUE(r.ok);
    // Asked twice to show that an empty slot answers null each time, not only the first.
    EXPECT_TRUE(r.value.is_null());
  }
}

TEST(ReceiverLifecycle, APageAlreadyGoneNeitherStartsNorStopsAReceiver) {
  ReceiverHarness h;
  PageTurns turns;
  const CallerPage caller = CallerPage::now(turns);
  // The page went while its call was on its way to the command.
  turns.end_turn();
  const Reply refused = dispatch("start_transfer_receiver", h.env(), caller);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "未启动接收: 发起接收的页面已关闭");
  // The gone-page check runs before any work, so no receiver fills the slot and the media folder
  // is never created.
  EXPECT_FALSE(stop_receiver());
  EXPECT_FALSE(fs::exists(h.media()));

  // The page that is there now gets its receiver, and a late stop of the one gone leaves it running.
  CommandEnv current = h.env();
  current.caller = CallerPage::now(turns);
  const Reply started = start_receiver(current, on_loopback());
  ASSERT_TRUE(started.ok) << started.error;
  // A stop from the gone page still answers ok but leaves the current page's receiver listening.
  EXPECT_TRUE(dispatch("stop_transfer_receiver", h.env(), caller).ok);
  EXPECT_EQ(listeners_on(started.value["port"].get<std::uint16_t>()), 1);
  auto stopped = stop_receiver();
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->wait_closed(std::chrono::seconds(20)));
}

TEST(ReceiverLifecycle, StartWithoutDataFolderFails) {
  ReceiverHarness h;
  // No data directories: the start fails before it touches the disk or the network.
  CommandEnv homeless{h.runtime, h.events, h.env().ui, std::nullopt};
  const Reply r = dispatch("start_transfer_receiver", homeless);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "appDataDir 不可用: 无法确定用户主目录");
  EXPECT_FALSE(stop_receiver());
}

TEST(ReceiverLifecycle, FileNamedMediaFailsTheStartUntilRemoved) {
  ReceiverHarness h;
  fs::create_directories(h.media().parent_path());
  // A regular file at the media path makes create_directories fail, and its system message follows
  // the prefix.
  std::ofstream(h.media()) << "x";
  const Reply r = start_receiver(h.env(), on_loopback());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind("创建 media 目录失败: ", 0), 0u) << r.error;
  EXPECT_GT(r.error.size(), std::string("创建 media 目录失败: ").size());
  EXPECT_FALSE(stop_receiver());
  fs::remove(h.media());
  h.start();
  EXPECT_TRUE(fs::is_directory(h.media()));
}

TEST(ReceiverLifecycle, StopLetsAnUploadInFlightFinish) {
  ReceiverHarness h;
  h.start();
  const std::string body = pattern(6 * kMiB);
  const AnnouncedFile file{.size = body.size(), .sha256 = sha_of(body)};
  Http1Transport transport;
  ASSERT_EQ(transport.exchange(h.port(), with_token(manifest({file}), h.token())).status, 200u);

  Http1Client upload(h.port());
  const std::string request = http1_request_bytes(with_token(put_at("v1", 0, body), h.token()));
  // head is the request's bytes before the body; sending head plus 5 MiB leaves 1 MiB of the 6 MiB
  // body unsent.
  const std::size_t head = request.size() - body.size();
  upload.send(std::string_view(request).substr(0, head + 5 * kMiB));
  // The first progress event of a fresh upload: at least 4 MiB are stored.
  ASSERT_TRUE(h.events.wait_for_start(R"(transfer://progress {"id":"v1",)"));

  // Stopping closes the listener, so a new connection fails, but the connection already uploading
  // stays open.
  const auto server = stop_receiver();
  ASSERT_TRUE(server->wait_closed(std::chrono::seconds(20)));
  EXPECT_FALSE(Http1Client(h.port()).connected());

  // The rest of the body arrives after the stop; the upload still completes at the full size and
  // emits file-done, and only then does the server close the connection.
  upload.send(std::string_view(request).substr(head + 5 * kMiB));
  const auto answer = upload.read_final();
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.body, offset_reply(true, body.size()));
  EXPECT_TRUE(h.events.wait_for(R"(transfer://file-done {"file_uuid":"rec1","id":"v1","kind":"video","name":"clip.mp4","path":")" +
                                (h.media() / "rec1/clip.mp4").string() + R"("})"));
  EXPECT_TRUE(upload.closed_by_peer());
}

}  // namespace
}  // namespace kestrova::receiver::testing_support
