#pragma once
// The receiver's protocol core speaks in these terms only, so any transport
// (HTTP/1.1, HTTP/2) can carry it: a request with its headers and a body that
// is read as it arrives, answered by one small response.

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/receiver/protocol/body_memory.h"
#include "commands/receiver/protocol/peer_standing.h"

namespace kestrova::receiver {

/// Header fields in arrival order; names match without regard to case.
class HeaderList {
 public:
  void add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
  /// The first value of `name`, or nothing.
  const std::string* first(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

/// What one read of a request body gave: bytes, the end, or a failure.
struct BodyRead {
  std::size_t size = 0;   ///< bytes placed at the start of the buffer
  bool end = false;       ///< the body has ended; no bytes come with it
  std::string failure;    ///< not empty: the body cannot be read further, and why
};

/// A request body as it arrives. Nothing is asked of the peer until the first
/// read: that read is the sign that every check made before the body passed
/// (HTTP/1.1 sends "100 Continue" then), and a body never read is never
/// waited for.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  /// At least one byte into `into`, unless the body ended or failed. Bytes
  /// are handed over as soon as they arrived, without waiting until `into`
  /// is full; they come before the end or the failure is reported.
  virtual boost::asio::awaitable<BodyRead> read(std::span<char> into) = 0;
  /// The length the peer announced for the whole body, when it did.
  virtual std::optional<std::uint64_t> announced_length() const = 0;
  /// The caller is done with the next `size` bytes it read: stored (an
  /// upload's bytes written and hashed) or copied away. A transport with flow
  /// control lets the peer send more only for bytes given back, so a slow
  /// disk slows the sender instead of filling memory; whatever is not given
  /// back is when the request ends.
  virtual void release(std::size_t size) { (void)size; }
  /// The caller takes the body as fast as it comes, with room for `size`
  /// bytes ahead of what it gave back (the most a transport allows, for an
  /// upload stored as it arrives). Until then a transport with flow control
  /// lets the peer send only a little, since an unread body is held in memory.
  virtual void allow_ahead(std::size_t size) { (void)size; }
  /// The caller would rather take few large pieces than many small ones
  /// (each piece an upload takes wakes its workers): from now on a read that
  /// has bytes keeps taking what comes until `into` is full, the body ends,
  /// or nothing came for `linger`. A sender that stops is therefore seen
  /// `linger` later, not never.
  virtual void gather(std::chrono::milliseconds linger) { (void)linger; }
  /// The rest of the body must arrive by `deadline`, however steadily it
  /// comes: a read still waiting then fails as a stalled body does.
  virtual void must_end_by(std::chrono::steady_clock::time_point deadline) = 0;
};

struct Request {
  std::string method;
  std::string target;  ///< path and query as sent
  HeaderList headers;
  BodyReader& body;
  /// The connection's share of the memory for bodies held whole.
  BodyMemory::Share& memory;
  /// Whether the peer on the connection has shown the token; the router
  /// raises it for a request that carries the valid one.
  PeerStanding& peer;
};

/// The whole answer: a status, at most a short body, and two optional headers.
struct Response {
  unsigned status = 200;
  std::string content_type;  ///< empty: no content type
  std::string allow;         ///< empty: no "allow" header
  std::string body;

  /// 200 with the compact JSON text of `value` (keys sorted).
  static Response json(const nlohmann::json& value);
  /// A status with an empty body and no content type.
  static Response bare(unsigned status);
  /// A refusal with a plain-text body.
  static Response text(unsigned status, std::string text);
};

}  // namespace kestrova::receiver
