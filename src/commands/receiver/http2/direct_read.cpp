/*
 * Keeps track of HTTP/2 frame boundaries in the bytes handed to a session, and plans one scattered
 * socket read. That read puts the payload of unpadded DATA frames for one stream straight into a
 * caller's room, while the headers of the frames after it go to buffers of their own. lay_out must
 * come before take: lay_out records the stream and frame length it assumes, and take checks each
 * header actually read against them. take feeds bytes in order and passes each through pass, so
 * the frame state stays in step with what the session saw.
 */
#include "commands/receiver/http2/direct_read.h"

#include <algorithm>
#include <cstring>

namespace kestrova::receiver {

namespace {

constexpr std::uint8_t kData = 0x0;
constexpr std::uint8_t kEndStream = 0x1;
constexpr std::uint8_t kPadded = 0x8;

// The length is the header's first three bytes, big-endian: bytes 00 01 00 give 256.
std::uint32_t length_of(const unsigned char* header) {
  return (std::uint32_t{header[0]} << 16) | (std::uint32_t{header[1]} << 8) | header[2];
}

std::int32_t stream_of(const unsigned char* header) {
  // The stream id is bytes 5 to 8, with the top bit of byte 5 masked off.
  return static_cast<std::int32_t>((std::uint32_t{header[5]} & 0x7fu) << 24 | std::uint32_t{header[6]} << 16 |
                                   std::uint32_t{header[7]} << 8 | header[8]);
}

}  // namespace

std::optional<std::int32_t> DirectRead::stream() const {
  // Payload goes straight to the caller only after a whole header of an unpadded DATA frame on a
  // nonzero stream; padding would mix pad bytes into the payload.
  if (head_have_ != 0 || !have_frame_ || type_ != kData || (flags_ & kPadded) != 0 || stream_ == 0) {
    return std::nullopt;
  }
  // After the last DATA of a body the next frame is anybody's.
  if (payload_left_ == 0 && (flags_ & kEndStream) != 0) return std::nullopt;
  // An empty DATA frame whose payload is used up says nothing about the frame after it.
  if (payload_left_ == 0 && length_ == 0) return std::nullopt;
  return stream_;
}

const std::vector<boost::asio::mutable_buffer>& DirectRead::lay_out(std::span<char> room, std::size_t most) {
  parts_.clear();
  buffers_.clear();
  const auto stream = this->stream();
  if (!stream || room.empty()) return buffers_;
  laid_stream_ = *stream;
  // Each later header is assumed to announce the same length as the current frame.
  laid_length_ = length_;
  std::size_t at = 0;
  std::size_t total = 0;
  const auto add_payload = [&](std::size_t wanted) {
    // With room 100, most 50 and 30 payload bytes left: 30 bytes go in, a header makes 39, and the
    // next payload part gets at most 11 bytes.
    const std::size_t n = std::min({wanted, room.size() - at, most - total});
    if (n > 0) parts_.push_back({room.data() + at, n, false});
    at += n;
    total += n;
    return n;
  };
  // A payload cut short by the room ends the read: what follows it is more
  // of the same frame, not a header.
  const bool whole = payload_left_ == 0 || add_payload(payload_left_) == payload_left_;
  if (whole && (flags_ & kEndStream) == 0) {
    for (auto& header : headers_) {
      // The read stops when the room is full, or when a header could not be followed by at least
      // one payload byte within `most`.
      if (at == room.size() || total + kHeaderSize >= most) break;
      parts_.push_back({header.data(), kHeaderSize, true});
      total += kHeaderSize;
      if (add_payload(laid_length_) < laid_length_) break;
    }
  }
  for (const Part& part : parts_) buffers_.emplace_back(part.bytes, part.size);
  return buffers_;
}

bool DirectRead::as_laid_out(const char* header) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(header);
  return bytes[3] == kData && (bytes[4] & kPadded) == 0 && length_of(bytes) == laid_length_ &&
         stream_of(bytes) == laid_stream_;
}

bool DirectRead::take(std::size_t n, std::span<char> spill,
                      const std::function<bool(std::span<const char>)>& feed) {
  const auto hand = [&](std::span<const char> bytes) {
    pass(bytes);
    return feed(bytes);
  };
  // Laid out for this read only, whatever happens to it.
  struct Forget {
    std::vector<Part>& parts;
    // This clears the parts on every return, so a later take never walks an old layout.
    ~Forget() { parts.clear(); }
  } forget{parts_};
  const std::vector<Part>& parts = parts_;
  std::size_t left = n;
  for (std::size_t i = 0; i < parts.size() && left > 0; ++i) {
    const std::size_t got = std::min(parts[i].size, left);
    // A header read only in part, or one that differs from the assumed one, means the parts laid
    // out after it no longer match the frames.
    if (parts[i].header && (got < kHeaderSize || !as_laid_out(parts[i].bytes))) {
      // Every payload laid out after this header may belong to anything:
      // the rest goes to the session from one buffer of its own.
      if (spill.size() < left) return false;
      std::size_t spilled = 0;
      for (std::size_t j = i; j < parts.size() && spilled < left; ++j) {
        const std::size_t g = std::min(parts[j].size, left - spilled);
        std::memcpy(spill.data() + spilled, parts[j].bytes, g);
        spilled += g;
      }
      return hand(spill.first(spilled));
    }
    if (!hand({parts[i].bytes, got})) return false;
    left -= got;
  }
  return true;
}

void DirectRead::pass(std::span<const char> bytes) {
  while (!bytes.empty()) {
    if (payload_left_ > 0) {
      const std::size_t n = std::min(payload_left_, bytes.size());
      payload_left_ -= n;
      bytes = bytes.subspan(n);
      continue;
    }
    // Header bytes build up in head_ across calls until the header is whole; only then is the
    // frame decoded.
    const std::size_t n = std::min(kHeaderSize - head_have_, bytes.size());
    std::memcpy(head_.data() + head_have_, bytes.data(), n);
    head_have_ += n;
    bytes = bytes.subspan(n);
    if (head_have_ < kHeaderSize) break;
    head_have_ = 0;
    have_frame_ = true;
    length_ = length_of(head_.data());
    type_ = head_[3];
    flags_ = head_[4];
    stream_ = stream_of(head_.data());
    payload_left_ = length_;
  }
}

}  // namespace kestrova::receiver
