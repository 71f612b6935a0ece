// Uploads whose course the protocol table cannot express: several
// connections at once, a body that stops, a stop and a new start between two
// requests, and a disk that refuses the final step.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "commands/receiver/receiver_slot.h"
#include "commands/receiver/testing/http1_client.h"
#include "commands/receiver/testing/http2_client.h"
#include "commands/receiver/testing/receiver_harness.h"
#include "commands/receiver/testing/requests.h"

namespace kestrova::receiver::testing_support {
namespace {

namespace fs = std::filesystem;

// Fixture with a started receiver harness and an HTTP/1 transport; its helpers add the harness
// token to each request before sending or encoding it.
class Upload : public ::testing::Test {
 protected:
  // `h` is built before the body runs, so the harness is started with these limits; StallingUpload
  // passes a shorter body idle timeout through here.
  explicit Upload(ConnectionLimits limits = {}) : h(limits) { h.start(); }

  // Runs one request and its final answer through the fixture's HTTP/1 transport, with the token
  // added.
  WireResponse send(const WireRequest& request) { return transport.exchange(h.port(), with_token(request, h.token())); }
  // Gives the raw HTTP/1 bytes of a request, so a test can send them in pieces and hold back part
  // of the body.
  std::string bytes(const WireRequest& request) { return http1_request_bytes(with_token(request, h.token())); }
  /// The request's bytes without its body.
  std::string head_of(const WireRequest& request) {
    // The body sits unchanged at the end of the bytes, so cutting its length off the end leaves
    // the head. For example, a 100-byte request with the body "hello" keeps its first 95 bytes.
    const std::string all = bytes(request);
    return all.substr(0, all.size() - request.body.size());
  }
  // The ASSERT only leaves this helper, so callers go on even after a failed announce.
  void announce(const AnnouncedFile& file) { ASSERT_EQ(send(manifest({file})).status, 200u); }

  /// Waits until the offset query answers `held` bytes of the file being
  /// uploaded; the partial file and the manifest's live answer must agree.
  void expect_held(const AnnouncedFile& file, std::uint64_t held) {
    std::string answer;
    // Polls up to 200 times, 10 ms apart (about 2 s). Pieces are counted only after they settle on
    // a pool thread, so the offset can trail the bytes already sent.
    for (int attempt = 0; attempt < 200 && answer != offset_reply(false, held); ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      answer = send(offset_of(file.id)).body;
    }
    // Checked again after the loop so that a count that never matched is reported with the last
    // answer seen.
    EXPECT_EQ(answer, offset_reply(false, held));
    // The partial file lives at <media>/<file_uuid>/<name>.part, and it must hold exactly the
    // counted bytes.
    EXPECT_EQ(fs::file_size(h.media() / file.file_uuid / (file.name + ".part")), held);
    const auto live = nlohmann::json::parse(send(manifest({file})).body)["accepted"][0];
    EXPECT_EQ(live["offset"], held);
  }

  ReceiverHarness h;
  Http1Transport transport;
};

/// A sender that stops part-way and waits: less than one piece, and more.
struct HeldCase {
  std::size_t size;
  std::size_t sent;
};
// The first case stops at 70,000 of 150,000 bytes, the second at 1,500,000 of 3,000,000.
constexpr HeldCase kHeldCases[] = {{150'000, 70'000}, {3'000'000, 1'500'000}};

// With Expect: 100-continue the server sends 100 only once it will read the body, so a test can
// tell when the checks before the body are over.
WireRequest expecting_continue(WireRequest r) {
  r.headers.emplace_back("Expect", "100-continue");
  return r;
}

// A wrong token gets 401 with no interim 100. A right one gets 100, and after the 5 body bytes it
// gets the done answer at offset 5.
TEST_F(Upload, ContinueComesOnlyAfterTheChecksBeforeTheBody) {
  announce({});
  Http1Client refused(h.port());
  // Only the head is sent; the body never follows.
  refused.send(head_of(expecting_continue(put("v1", "offset=0", "hello", 0, {{"x-kest-token", "wrong"}}))));
  const auto no = refused.read_final();
  EXPECT_EQ(no.status, 401u);
  EXPECT_FALSE(no.continued);

  Http1Client accepted(h.port());
  accepted.send(head_of(expecting_continue(put_at("v1", 0, "hello"))));
  EXPECT_EQ(accepted.read().status, 100u);
  accepted.send("hello");
  EXPECT_EQ(accepted.read_final().body, offset_reply(true, 5));
}

// Once v1 is done, a PUT that announces a 10 MiB body is answered done at offset 5, with and
// without Expect, and the stored file keeps its 5 bytes.
TEST_F(Upload, DoneFileIsAnsweredWithoutWaitingForItsBody) {
  announce({});
  ASSERT_EQ(send(put_at("v1", 0, "hello")).status, 200u);
  // Clears the first upload's events, so the last check sees only what the two refused bodies
  // caused.
  h.events.take();
  // The body is announced but never sent: an answer proves it was not awaited.
  for (const bool expect : {false, true}) {
    Http1Client client(h.port());
    WireRequest request = put_at("v1", 0, std::string(10 * kMiB, 'x'));
    if (expect) request = expecting_continue(request);
    client.send(head_of(request));
    const auto answer = client.read_final();
    EXPECT_EQ(answer.status, 200u);
    EXPECT_FALSE(answer.continued);
    EXPECT_EQ(answer.body, offset_reply(true, 5));
  }
  // Answering a file that is already done sends no event.
  EXPECT_TRUE(h.events.take().empty());
  EXPECT_EQ(read_file(h.media() / "rec1/clip.mp4"), "hello");
}

// v1 is completed first so that the last case has a file already done. In each case the head
// announces a 10-byte body that never comes, and the status must arrive anyway.
TEST_F(Upload, RefusalsAreAnsweredWithoutWaitingForAHeldBody) {
  ASSERT_EQ(send(manifest({AnnouncedFile{}, AnnouncedFile{.id = "v2", .file_uuid = "rec2"}})).status, 200u);
  ASSERT_EQ(send(put_at("v1", 0, "hello")).status, 200u);
  // A small body is announced and held back; each answer needs none of it.
  const std::string held = "0123456789";
  struct Case {
    std::string what;
    WireRequest request;
    unsigned status;
  };
  // Each status comes from a different check: the token (401), the id (404), the offset against
  // the held count of 0 (409), the Content-Type (415), and a done file (200).
  const std::vector<Case> cases{
      {"no token", put("v2", "offset=0", held, 0, {}), 401},
      {"a wrong token", put("v2", "offset=0", held, 0, {{"x-kest-token", "wrong"}}), 401},
      {"an unknown id", put_at("v9", 0, held), 404},
      {"a wrong offset", put_at("v2", 3, held), 409},
      {"not JSON", manifest(held, {{"Content-Type", "text/plain"}, {"x-kest-token", "{token}"}}), 415},
      {"a file already done", put_at("v1", 0, held), 200},
  };
  // A fresh client for each case, since each connection is closed after its answer.
  for (const auto& c : cases) {
    Http1Client client(h.port());
    client.send(head_of(c.request));
    EXPECT_EQ(client.read_final().status, c.status) << c.what;
    // The rest never comes, so the connection cannot carry another request.
    EXPECT_TRUE(client.closed_by_peer()) << c.what;
  }
}

// Once the first upload has received 100 it holds v1; a second PUT for the same file is refused
// with 409 while the first goes on to completion.
TEST_F(Upload, SecondUploadOfAFileInFlightIsRefused) {
  announce({});
  Http1Client first(h.port());
  first.send(head_of(expecting_continue(put_at("v1", 0, "hello"))));
  ASSERT_EQ(first.read().status, 100u);  // the first upload holds the file now
  EXPECT_EQ(send(put_at("v1", 0, "hello")).status, 409u);
  first.send("hello");
  EXPECT_EQ(first.read_final().body, offset_reply(true, 5));
  EXPECT_EQ(read_file(h.media() / "rec1/clip.mp4"), "hello");
}

// Sends 5 MiB of a 6 MiB body, waits for the first progress event, then checks that a manifest
// sent mid-upload reports the live count.
TEST_F(Upload, ManifestDuringAnUploadAnswersItsLiveState) {
  const std::string body = pattern(6 * kMiB);
  const AnnouncedFile file{.size = body.size(), .sha256 = sha_of(body)};
  announce(file);
  Http1Client upload(h.port());
  const std::string request = bytes(put_at("v1", 0, body));
  const std::size_t head = request.size() - body.size();
  // Sending 5 MiB lets more than 4 MiB be stored while the body has not yet ended.
  upload.send(std::string_view(request).substr(0, head + 5 * kMiB));
  // The first progress event of a fresh upload: at least 4 MiB are stored.
  ASSERT_TRUE(h.events.wait_for_start(R"(transfer://progress {"id":"v1",)"));

  const auto again = send(manifest({file}));
  ASSERT_EQ(again.status, 200u);
  const auto live = nlohmann::json::parse(again.body)["accepted"][0];
  EXPECT_EQ(live["done"], false);
  // The lower bound is all the test can rely on: more of the 5 MiB may have settled by the time
  // the manifest is answered.
  EXPECT_GE(live["offset"].get<std::uint64_t>(), 4 * kMiB);  // not read again from the disk, not reset

  // Sends the last 1 MiB.
  upload.send(std::string_view(request).substr(head + 5 * kMiB));
  EXPECT_EQ(upload.read_final().body, offset_reply(true, body.size()));
  EXPECT_EQ(read_file(h.media() / "rec1/clip.mp4"), body);
}

/// An upload that holds its file and has stored its first `sent` bytes;
/// `request` asks for "100 Continue" and carries a body of `body_size` bytes.
class PausedUpload {
 public:
  // Sends the head, expects 100, sends the first `sent` body bytes, then polls the partial file up
  // to 400 times, 10 ms apart (about 4 s), until its size equals `sent`.
  PausedUpload(std::uint16_t port, const std::string& request, std::size_t body_size, std::size_t sent,
               const fs::path& part_path)
      : client_(port) {
    const std::size_t head = request.size() - body_size;
    // The rest of the body is kept for finish().
    rest_ = request.substr(head + sent);
    client_.send(std::string_view(request).substr(0, head));
    EXPECT_EQ(client_.read().status, 100u);
    client_.send(std::string_view(request).substr(head, sent));
    for (int attempt = 0; attempt < 400; ++attempt) {
      // With the error_code overload, a partial file that does not exist yet gives an error value
      // instead of throwing, and the loop keeps polling.
      std::error_code ec;
      if (fs::file_size(part_path, ec) == sent) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On a timeout the test is marked failed, but the object stays usable, so finish() still runs.
    ADD_FAILURE() << "the first bytes never reached " << part_path;
  }
  WireResponse finish() {
    client_.send(rest_);
    return client_.read_final();
  }

 private:
  Http1Client client_;
  std::string rest_;
};

// a and b differ only in id, so both name rec1/clip.mp4. While a is paused after 1 MiB, b's
// manifest is refused with 400 and sends no event, and a PUT for b gets 404 because b was never
// accepted.
TEST_F(Upload, AnotherIdCannotAnnounceAFileWhileItIsUploaded) {
  const std::string body = pattern(3 * kMiB, 13);
  const AnnouncedFile a{.id = "a", .size = body.size(), .sha256 = sha_of(body)};
  const AnnouncedFile b{.id = "b", .size = body.size(), .sha256 = sha_of(body)};
  announce(a);
  PausedUpload upload(h.port(), bytes(expecting_continue(put_at("a", 0, body))), body.size(), kMiB,
                      h.media() / "rec1/clip.mp4.part");

  // Clears earlier events so the emptiness check covers only b's manifest.
  h.events.take();
  EXPECT_EQ(send(manifest({b})).status, 400u);
  EXPECT_TRUE(h.events.take().empty());
  EXPECT_EQ(send(put_at("b", 0, body)).status, 404u);

  EXPECT_EQ(upload.finish().body, offset_reply(true, body.size()));
  EXPECT_EQ(read_file(h.media() / "rec1/clip.mp4"), body);
}

// The harness is stopped and started while the paused upload's connection stays open. The new
// receiver refuses the file until that upload has finished.
TEST_F(Upload, NextReceiverLeavesAFileAloneWhileTheStoppedOneStillWritesIt) {
  const std::string body = pattern(3 * kMiB, 17);
  const AnnouncedFile file{.size = body.size(), .sha256 = sha_of(body)};
  announce(file);
  PausedUpload upload(h.port(), bytes(expecting_continue(put_at("v1", 0, body))), body.size(), kMiB,
                      h.media() / "rec1/clip.mp4.part");

  h.stop();
  h.start();
  EXPECT_EQ(send(manifest({file})).status, 400u);
  EXPECT_EQ(send(put_at("v1", 0, body)).status, 404u);

  EXPECT_EQ(upload.finish().body, offset_reply(true, body.size()));
  EXPECT_EQ(read_file(h.media() / "rec1/clip.mp4"), body);
  // Once the upload has ended the file belongs to whoever announces it.
  EXPECT_EQ(send(manifest({file})).body,
            R"({"accepted":[{"done":true,"id":"v1","offset":)" + std::to_string(body.size()) + "}]}");
}

// One byte is appended to the partial file after 1 MiB is counted. A 500 with the partial file
// removed matches Upload::run's not_intact path, which starts the file over; a digest mismatch
// would answer 422 instead.
TEST_F(Upload, PartialFileChangedDuringTheUploadIsNotMovedToItsName) {
  const std::string body = pattern(3 * kMiB, 19);
  announce({.size = body.size(), .sha256 = sha_of(body)});
  const fs::path part = h.media() / "rec1/clip.mp4.part";
  PausedUpload upload(h.port(), bytes(expecting_continue(put_at("v1", 0, body))), body.size(), kMiB, part);
  std::ofstream(part, std::ios::app) << "x";  // the digest over the counted bytes still matches

  EXPECT_EQ(upload.finish().status, 500u);
  EXPECT_FALSE(fs::exists(h.media() / "rec1/clip.mp4"));
  EXPECT_FALSE(fs::exists(part));
  // Starting over puts the count back to 0.
  EXPECT_EQ(send(offset_of("v1")).body, offset_reply(false, 0));
}

// The body breaks off at 3,000,000 bytes and gets 400. The count and the partial file both stay at
// that length, survive a stop and start, and the upload resumes from there to completion.
TEST_F(Upload, CutShortUploadResumesAfterStopAndStart) {
  const std::string body = pattern(5 * kMiB, 11);
  const AnnouncedFile file{.size = body.size(), .sha256 = sha_of(body)};
  announce(file);
  {
    Http1Client upload(h.port());
    const std::string request = bytes(put_at("v1", 0, body));
    const std::size_t head = request.size() - body.size();
    upload.send(std::string_view(request).substr(0, head + 3000000));
    // A half-close means the body cannot be read to its end; Upload::run answers that broken_off
    // ending with fail(…, 400), which cuts the partial file back to the counted bytes.
    upload.shutdown_send();  // the body breaks off
    EXPECT_EQ(upload.read_final().status, 400u);
  }
  EXPECT_EQ(send(offset_of("v1")).body, offset_reply(false, 3000000));
  EXPECT_EQ(fs::file_size(h.media() / "rec1/clip.mp4.part"), 3000000u);

  h.stop();
  h.start();
  const auto resumed = send(manifest({file}));
  EXPECT_EQ(resumed.body, R"({"accepted":[{"done":false,"id":"v1","offset":3000000}]})");
  // Clears events from before the resumed PUT, so the last event checked is the one the resumed
  // upload sends.
  h.events.take();
  EXPECT_EQ(send(put_at("v1", 3000000, body.substr(3000000))).body, offset_reply(true, body.size()));
  EXPECT_EQ(read_file(h.media() / "rec1/clip.mp4"), body);
  const auto events = h.events.take();
  ASSERT_FALSE(events.empty());
  // rfind with position 0 checks only for the prefix at the start: the upload's last event is
  // file-done.
  EXPECT_EQ(events.back().rfind("transfer://file-done ", 0), 0u);
}

// A folder at the final name makes the rename fail with 500 while the 5 counted bytes stay. Once
// the folder is gone, a PUT at offset 5 finishes the file and sends exactly one event.
TEST_F(Upload, FailedRenameLeavesTheFileResumable) {
  announce({});
  // A folder under the final name makes the rename fail.
  fs::create_directories(h.media() / "rec1/clip.mp4/inside");
  EXPECT_EQ(send(put_at("v1", 0, "hello")).status, 500u);
  EXPECT_EQ(send(offset_of("v1")).body, offset_reply(false, 5));
  // complete() still lists v1 as pending because the file never got its final name.
  EXPECT_EQ(send(complete()).body, R"({"ok":false,"pending":["v1"]})");
  h.events.take();

  fs::remove_all(h.media() / "rec1/clip.mp4");
  // An empty body at the counted offset stores nothing; only the digest and rename steps run
  // again.
  EXPECT_EQ(send(put_at("v1", 5, "")).body, offset_reply(true, 5));
  EXPECT_EQ(read_file(h.media() / "rec1/clip.mp4"), "hello");
  const auto events = h.events.take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].rfind("transfer://file-done ", 0), 0u);
}

// The partial name is a symlink to a file outside the recording folder. The PUT gets 500, the
// outside file keeps "abc", and no byte is counted.
TEST_F(Upload, LinkUnderThePartialNameIsNotFollowed) {
  announce({});
  std::ofstream(h.media() / "outside") << "abc";
  fs::create_symlink("../outside", h.media() / "rec1/clip.mp4.part");
  EXPECT_EQ(send(put_at("v1", 0, "hello")).status, 500u);
  EXPECT_EQ(read_file(h.media() / "outside"), "abc");
  EXPECT_EQ(send(offset_of("v1")).body, offset_reply(false, 0));
}

// After 4 MiB of 5 MiB is stored, the partial file is changed in four ways. A file whose counted
// bytes were replaced with other content gets 409 and restarts from 0; the same bytes under a new
// file, or extra bytes appended, resume.
TEST_F(Upload, PartialFileChangedBetweenUploadsIsVerifiedBeforeItIsResumed) {
  const std::string body = pattern(5 * kMiB, 23);
  const std::size_t first = 4 * kMiB;
  struct Case {
    std::string what;
    std::function<void(const fs::path& part)> change;
    bool resumes;  ///< the partial file still holds the bytes sent
  };
  // Writes the bytes to a sibling file and renames it over the partial file, so the partial name
  // then points at a different file.
  const auto renamed_over = [](std::string bytes) {
    return [bytes = std::move(bytes)](const fs::path& part) {
      std::ofstream(part.string() + ".other", std::ios::binary) << bytes;
      fs::rename(part.string() + ".other", part);
    };
  };
  const std::vector<Case> cases{
      {"overwritten in place at the same length",
       [](const fs::path& part) {
         // Overwrites the first 1 MiB with zeros without changing the file's length.
         std::fstream(part, std::ios::in | std::ios::out | std::ios::binary) << std::string(kMiB, '\0');
       },
       false},
      {"another file of the same length renamed over it", renamed_over(pattern(first, 29)), false},
      {"a copy of the same bytes renamed over it", renamed_over(body.substr(0, first)), true},
      {"bytes appended to it", [](const fs::path& part) { std::ofstream(part, std::ios::app) << "more"; }, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // Each case gets its own id but the same partial and final paths.
    const AnnouncedFile file{.id = "v" + std::to_string(i), .size = body.size(), .sha256 = sha_of(body)};
    const fs::path part = h.media() / "rec1/clip.mp4.part";
    const fs::path final_path = h.media() / "rec1/clip.mp4";
    announce(file);
    ASSERT_EQ(send(put_at(file.id, 0, body.substr(0, first))).body, offset_reply(false, first));
    c.change(part);

    const auto resumed = send(put_at(file.id, first, body.substr(first)));
    if (c.resumes) {
      EXPECT_EQ(resumed.body, offset_reply(true, body.size()));
    } else {
      // Bytes the phone did not send are never counted: it starts again.
      EXPECT_EQ(resumed.status, 409u);
      EXPECT_FALSE(fs::exists(final_path));
      EXPECT_EQ(send(offset_of(file.id)).body, offset_reply(false, 0));
      // After the 409 the whole body from offset 0 completes.
      EXPECT_EQ(send(put_at(file.id, 0, body)).body, offset_reply(true, body.size()));
    }
    EXPECT_TRUE(read_file(final_path) == body);
    // Removed so that the next case's rename into the same final path can succeed.
    fs::remove(final_path);
  }
}

// Each case puts a symlink where the recording folder or the partial file should be, pointing into
// a directory next to media, then checks that nothing inside that directory changes.
TEST_F(Upload, LinksInPlaceOfARecordingAreNotFollowed) {
  const std::string body = pattern(10, 31);
  const AnnouncedFile file{.size = body.size(), .sha256 = sha_of(body)};
  const fs::path outside = h.media().parent_path() / "outside";
  const fs::path folder = h.media() / "rec1";
  // Gathers the path and contents of every entry under `outside`, so a before-and-after comparison
  // catches anything written, moved or removed there.
  const auto listing = [&] {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
      found.insert(entry.path().string() + " " + read_file(entry.path()));
    }
    return found;
  };
  enum class When { before_manifest, before_upload, between_uploads };
  struct Case {
    std::string what;
    When when;
    std::function<void()> plant;
    unsigned manifest_status;
  };
  const auto folder_to_outside = [&] {
    fs::remove_all(folder);
    fs::create_symlink(outside, folder);
  };
  const std::vector<Case> cases{
      {"recording folder linked before the manifest", When::before_manifest, folder_to_outside, 500},
      {"recording folder linked after the manifest", When::before_upload, folder_to_outside, 200},
      {"recording folder moved out and linked between two uploads", When::between_uploads,
       [&] {
         fs::remove_all(outside);
         // Moves the whole recording folder, partial file included, outside media and links it
         // back in under its old name.
         fs::rename(folder, outside);
         fs::create_symlink(outside, folder);
       },
       200},
      {"partial file linked between two uploads", When::between_uploads,
       [&] {
         fs::rename(folder / "clip.mp4.part", outside / "clip.mp4.part");
         fs::create_symlink(outside / "clip.mp4.part", folder / "clip.mp4.part");
       },
       200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are reset before each case, so no case sees what an earlier one planted.
    fs::remove_all(folder);
    fs::remove_all(outside);
    fs::create_directories(outside);
    if (c.when == When::before_manifest) c.plant();
    EXPECT_EQ(send(manifest({file})).status, c.manifest_status);
    std::uint64_t offset = 0;
    if (c.when == When::between_uploads) {
      // Between uploads, 4 of the 10 bytes are stored first, so the final PUT resumes at offset 4.
      offset = 4;
      ASSERT_EQ(send(put_at("v1", 0, body.substr(0, offset))).body, offset_reply(false, offset));
    }
    if (c.when != When::before_manifest) c.plant();
    const auto before = listing();

    // Refused as an unknown file, or as a partial file that cannot be opened.
    EXPECT_EQ(send(put_at("v1", offset, body.substr(offset))).status, c.manifest_status == 200 ? 500u : 404u);
    EXPECT_EQ(listing(), before);  // nothing written, moved or removed outside
  }
}

// For HTTP/1 and HTTP/2 and each held case, the sender stops after `sent` bytes, expect_held
// checks that the offset query, the partial file and the manifest all show `sent`, and then the
// rest completes the file.
TEST_F(Upload, BytesOfAHeldBodyCountAsTheyArrive) {
  // Each sends the first `sent` bytes of `body`, calls `held` while the rest
  // is held back, sends the rest and gives the final answer's body.
  using Sender = std::function<std::string(const std::string& id, const std::string& body, std::size_t sent,
                                           const std::function<void()>& held)>;
  const Sender http1 = [&](const std::string& id, const std::string& body, std::size_t sent, const auto& held) {
    Http1Client upload(h.port());
    const std::string request = bytes(put_at(id, 0, body));
    const std::size_t head = request.size() - body.size();
    upload.send(std::string_view(request).substr(0, head + sent));
    held();
    upload.send(std::string_view(request).substr(head + sent));
    return upload.read_final().body;
  };
  const Sender http2 = [&](const std::string& id, const std::string& body, std::size_t sent, const auto& held) {
    Http2Client upload(h.port());
    const auto stream = upload.submit(with_token(put_at(id, 0, body), h.token()), sent);
    // Drives the HTTP/2 client until `sent` body bytes have been sent and flushed; if that never
    // happens, the empty result fails the comparison.
    if (!upload.run_until([&] { return upload.stream(stream).body_sent == sent && upload.flushed(); })) return std::string();
    held();
    upload.send_more(stream);
    return upload.exchange(stream).body;
  };
  for (const auto& [protocol, sender] : {std::pair{"http1", http1}, std::pair{"h2", http2}}) {
    for (const auto [size, sent] : kHeldCases) {
      SCOPED_TRACE(std::string(protocol) + ", held after " + std::to_string(sent));
      const std::string body = pattern(size, 3);
      // The id joins protocol and size, so each round announces a file the receiver has not seen.
      const AnnouncedFile file{.id = std::string(protocol) + std::to_string(size), .size = size, .sha256 = sha_of(body)};
      announce(file);
      EXPECT_EQ(sender(file.id, body, sent, [&] { expect_held(file, sent); }), offset_reply(true, size));
    }
  }
}

TEST_F(Upload, ABodySeveralTimesWhatIsInFlightArrivesWhole) {
  // An upload's pieces take turns in one buffer of a few MiB; a body three
  // times that, of an odd length, goes round it several times and ends in a
  // piece that is cut short.
  const std::string body = pattern(3 * 8 * kMiB + kMiB + 7, 11);
  Http2Transport h2;
  // The same body goes over the fixture's HTTP/1 transport and a local HTTP/2 one, each to its own
  // id and file_uuid so the two files do not collide.
  for (const auto& [protocol, via] : {std::pair<std::string, Transport*>{"http1", &transport}, {"h2", &h2}}) {
    SCOPED_TRACE(protocol);
    const AnnouncedFile file{.id = protocol, .file_uuid = "long-" + protocol, .size = body.size(), .sha256 = sha_of(body)};
    announce(file);
    EXPECT_EQ(via->exchange(h.port(), with_token(put_at(file.id, 0, body), h.token())).body,
              offset_reply(true, body.size()));
    EXPECT_TRUE(read_file(h.media() / file.file_uuid / file.name) == body);
  }
}

// One session request is answered first; eight more run at the same time, each on its own thread,
// and each must get the same body as the first.
TEST_F(Upload, SessionIdIsMadeOnce) {
  const auto first = send(session(R"({"token":"{token}"})"));
  ASSERT_EQ(first.status, 200u);
  std::vector<std::future<WireResponse>> others;
  for (int i = 0; i < 8; ++i) {
    others.push_back(std::async(std::launch::async, [&] { return send(session(R"({"token":"{token}"})")); }));
  }
  // get() waits for each thread, so every request has finished before the test ends.
  for (auto& o : others) EXPECT_EQ(o.get().body, first.body);
}

// Same fixture, with a body idle timeout of 2 s.
class StallingUpload : public Upload {
 protected:
  /// Short beside the default, yet long enough that a busy machine pausing
  /// the sender in the middle of its 3 MiB is not taken for the stall.
  static ConnectionLimits short_idle() {
    ConnectionLimits limits;
    limits.body_idle_timeout = std::chrono::seconds(2);
    return limits;
  }
  StallingUpload() : Upload(short_idle()) {}
};

// 3 MiB of a 5 MiB body is sent and then nothing more. The server must drop the connection after
// the idle timeout, keep 3 MiB counted, and let a later PUT resume from there.
TEST_F(StallingUpload, StalledBodyEndsLikeABodyCutShort) {
  const std::string body = pattern(5 * kMiB, 5);
  const AnnouncedFile file{.size = body.size(), .sha256 = sha_of(body)};
  announce(file);
  Http1Client upload(h.port());
  const std::string request = bytes(put_at("v1", 0, body));
  upload.send(std::string_view(request).substr(0, request.size() - body.size() + 3 * kMiB));
  // Passes only if the server closes the connection while the sender is still silent.
  EXPECT_TRUE(upload.closed_by_peer());
  EXPECT_EQ(send(offset_of("v1")).body, offset_reply(false, 3 * kMiB));
  // The connection drops when the wait runs out; the upload lets go of the
  // file a moment later, after cutting the partial file back.
  WireResponse resumed;
  for (int attempt = 0; attempt < 200; ++attempt) {
    resumed = send(put_at("v1", 3 * kMiB, body.substr(3 * kMiB)));
    // A 409 means the stalled upload still holds the file; any other answer ends the retries,
    // which run up to 200 times, 25 ms apart (about 5 s).
    if (resumed.status != 409) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(resumed.body, offset_reply(true, body.size()));
  EXPECT_EQ(read_file(h.media() / "rec1/clip.mp4"), body);
}

}  // namespace
}  // namespace kestrova::receiver::testing_support
