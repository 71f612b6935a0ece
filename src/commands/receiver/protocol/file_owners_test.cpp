// Two receiver states over one media folder, as when a request of a stopped
// receiver still runs beside the next receiver. No transport hands a stopped
// receiver a new request at the right moment, so the routers are called directly.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <cstring>

#include "commands/receiver/protocol/router.h"
#include "commands/receiver/testing/receiver_harness.h"
#include "commands/receiver/testing/requests.h"

namespace kestrova::receiver::testing_support {
namespace {

class StringBody : public BodyReader {
 public:
  explicit StringBody(std::string bytes) : bytes_(std::move(bytes)) {}
  boost::asio::awaitable<BodyRead> read(std::span<char> into) override {
    const std::size_t n = std::min(into.size(), bytes_.size() - at_);
    std::memcpy(into.data(), bytes_.data() + at_, n);
    at_ += n;
    co_return BodyRead{.size = n, .end = n == 0};
  }
  std::optional<std::uint64_t> announced_length() const override { return bytes_.size(); }
  void must_end_by(std::chrono::steady_clock::time_point) override {}

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

class Receiver {
 public:
  Receiver(Runtime& runtime, std::string token, const std::filesystem::path& media)
      : runtime_(runtime),
        token_(token),
        router_(build_router(std::make_shared<TransferState>(std::move(token), media, nullptr), runtime)) {}

  Response call(std::string method, std::string target, std::string body) {
    StringBody reader(std::move(body));
    Request request{std::move(method), std::move(target), {}, reader, memory_share_, standing_};
    request.headers.add("Content-Type", "application/json");
    request.headers.add("x-kest-token", token_);
    // On a strand, as every connection runs: an upload's pieces come back to
    // the executor the request runs on, which must not run two handlers at once.
    return boost::asio::co_spawn(boost::asio::make_strand(runtime_.executor()), router_->handle(request),
                                 boost::asio::use_future)
        .get();
  }

 private:
  Runtime& runtime_;
  std::string token_;
  std::shared_ptr<const Router> router_;
  BodyMemory::Share memory_share_{std::make_shared<BodyMemory>(
      BodyMemory::Budget{4 << 20, 32 << 20, std::chrono::seconds(30)},
      BodyMemory::Budget{4 << 20, 8 << 20, std::chrono::seconds(10)}, 16 << 10)};
  PeerStanding standing_;
};

TEST(FileOwners, StoppedReceiverCannotWriteAFileTheNextOneTookOver) {
  TempFolder media;
  Runtime runtime(2, 2);
  Receiver stopped(runtime, "first", media.path());
  Receiver next(runtime, "second", media.path());
  const std::string announce = manifest_json({AnnouncedFile{}});
  ASSERT_EQ(stopped.call("POST", "/v1/manifest", announce).status, 200u);
  ASSERT_EQ(next.call("POST", "/v1/manifest", announce).status, 200u);

  EXPECT_EQ(stopped.call("PUT", "/v1/file/v1?offset=0", "HELLO").status, 409u);
  EXPECT_EQ(next.call("PUT", "/v1/file/v1?offset=0", "hello").body, offset_reply(true, 5));
  EXPECT_EQ(read_file(media.path() / "rec1/clip.mp4"), "hello");
}

}  // namespace
}  // namespace kestrova::receiver::testing_support
