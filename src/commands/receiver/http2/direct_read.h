#pragma once
#include <boost/asio/buffer.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kestrova::receiver {

/// Reads of an HTTP/2 connection that put one stream's DATA straight into
/// the buffer of the body read waiting for it: the kernel copies an upload's
/// bytes to where they are stored from, and nobody copies them again.
///
/// It follows the frames of every byte handed to the session after the
/// client preface. While the frame at hand is an unpadded DATA frame, the
/// next read is laid out as a sender of a body goes on: the rest of that
/// payload, then frames of the same length on the same stream, each header
/// into a slot of its own and each payload right after the one before in
/// the reader's buffer. The session still gets every byte, in order; from
/// the first header that is not as laid out on, what was read is copied
/// into the connection's buffer and handed on from there.
///
/// A payload that lies where its reader wants it is not copied by
/// Http2Body::arrive; one that does not is copied as before.
class DirectRead {
 public:
  /// The stream whose DATA the next read may take straight into place.
  std::optional<std::int32_t> stream() const;
  /// Lays out the next read: payload into `room` (the free part of the
  /// waiting reader's buffer), at most `most` bytes in all, headers
  /// included. Empty when the next bytes are not that stream's DATA.
  const std::vector<boost::asio::mutable_buffer>& lay_out(std::span<char> room, std::size_t most);
  /// Hands the first `n` bytes of the read laid out last to `feed`, in
  /// order. `spill` takes the rest from a header that is not as laid out
  /// (it must hold the `most` of that read). False once `feed` is.
  bool take(std::size_t n, std::span<char> spill, const std::function<bool(std::span<const char>)>& feed);
  /// Bytes read otherwise, on their way to the session.
  void pass(std::span<const char> bytes);

 private:
  static constexpr std::size_t kHeaderSize = 9;
  /// Enough frames of the smallest common size (16 KiB) for a 1 MiB piece;
  /// a read of smaller frames takes less.
  static constexpr std::size_t kMostFrames = 64;

  struct Part {
    char* bytes = nullptr;
    std::size_t size = 0;
    bool header = false;
  };
  bool as_laid_out(const char* header) const;

  // The frame at hand (its header was the last one complete).
  std::array<unsigned char, kHeaderSize> head_{};
  std::size_t head_have_ = 0;
  bool have_frame_ = false;
  std::uint32_t length_ = 0;
  std::uint8_t type_ = 0;
  std::uint8_t flags_ = 0;
  std::int32_t stream_ = 0;
  std::size_t payload_left_ = 0;

  // The read laid out last.
  std::int32_t laid_stream_ = 0;
  std::uint32_t laid_length_ = 0;
  std::vector<Part> parts_;
  std::vector<boost::asio::mutable_buffer> buffers_;
  std::array<std::array<char, kHeaderSize>, kMostFrames> headers_{};
};

}  // namespace kestrova::receiver
