#include "commands/receiver/http2/direct_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kestrova::receiver {
namespace {

constexpr std::uint8_t kData = 0x0;
constexpr std::uint8_t kWindowUpdate = 0x8;
constexpr std::uint8_t kEndStream = 0x1;
constexpr std::uint8_t kPadded = 0x8;
constexpr std::int32_t kUpload = 1;

struct Frame {
  std::uint8_t type = kData;
  std::uint8_t flags = 0;
  std::int32_t stream = kUpload;
  std::size_t length = 16384;
};

/// The frames on the wire; the upload's own bytes count up, byte by byte,
/// so a byte out of place shows.
struct Wire {
  std::string bytes;
  std::vector<bool> upload;  ///< the byte is DATA of the upload, not a header or padding
  std::string body;          ///< the upload's DATA, in order

  explicit Wire(const std::vector<Frame>& frames) {
    for (const Frame& frame : frames) {
      const auto l = static_cast<std::uint32_t>(frame.length);
      const auto s = static_cast<std::uint32_t>(frame.stream);
      const char header[9] = {static_cast<char>(l >> 16), static_cast<char>(l >> 8), static_cast<char>(l),
                              static_cast<char>(frame.type), static_cast<char>(frame.flags),
                              static_cast<char>(s >> 24), static_cast<char>(s >> 16), static_cast<char>(s >> 8),
                              static_cast<char>(s)};
      add(std::string_view(header, 9), false);
      const bool data = frame.type == kData && frame.stream == kUpload;
      if (frame.type == kData && (frame.flags & kPadded) != 0) {
        const std::size_t pad = 3;
        add(std::string(1, static_cast<char>(pad)), false);
        add_payload(frame.length - 1 - pad, data);
        add(std::string(pad, '\0'), false);
      } else {
        add_payload(frame.length, data);
      }
    }
  }
  void add(std::string_view more, bool of_upload) {
    bytes += more;
    upload.insert(upload.end(), more.size(), of_upload);
    if (of_upload) body += more;
  }
  void add_payload(std::size_t length, bool of_upload) {
    std::string payload;
    for (std::size_t i = 0; i < length; ++i) payload += static_cast<char>('a' + (bytes.size() + i) % 23);
    add(payload, of_upload);
  }
};

/// What reading a wire through DirectRead did, as the connection reads: a
/// laid-out read while it can, a read into its own buffer otherwise.
struct Outcome {
  std::string fed;            ///< what the session got, in order
  std::string stored;         ///< the upload's bytes as its reader's buffers held them
  std::size_t in_place = 0;   ///< upload bytes the kernel put where they belong
  std::size_t copied = 0;     ///< upload bytes the body had to copy
  std::size_t misplaced = 0;  ///< bytes in the reader's buffer where they do not belong
};

Outcome read_through(const Wire& wire, std::size_t room_size, std::size_t read_size) {
  Outcome out;
  DirectRead direct;
  std::vector<char> room(room_size);
  std::size_t filled = 0;  // of the waiting reader's buffer
  std::vector<char> buffer(read_size);
  std::size_t at = 0;  // of the wire
  // What the body does with what the session hands on.
  const auto feed = [&](std::span<const char> bytes) {
    const std::size_t from = out.fed.size();
    out.fed.append(bytes.data(), bytes.size());
    const bool inside = bytes.data() >= room.data() && bytes.data() < room.data() + room.size();
    if (inside && bytes.data() != room.data() + filled) ++out.misplaced;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!wire.upload[from + i]) {
        if (inside) ++out.misplaced;
        continue;
      }
      room[filled] = bytes[i];
      ++(inside ? out.in_place : out.copied);
      if (++filled == room.size()) {
        // The reader takes its full buffer and waits with an empty one.
        out.stored.append(room.data(), room.size());
        filled = 0;
      }
    }
    return true;
  };
  while (at < wire.bytes.size()) {
    const auto stream = direct.stream();
    const auto& buffers =
        stream == kUpload ? direct.lay_out(std::span(room).subspan(filled), read_size) : direct.lay_out({}, 0);
    if (buffers.empty()) {
      const std::size_t n = std::min(read_size, wire.bytes.size() - at);
      std::memcpy(buffer.data(), wire.bytes.data() + at, n);
      direct.pass({buffer.data(), n});
      feed({buffer.data(), n});
      at += n;
      continue;
    }
    std::size_t n = 0;
    for (const auto& into : buffers) {
      const std::size_t part = std::min(into.size(), wire.bytes.size() - at - n);
      std::memcpy(into.data(), wire.bytes.data() + at + n, part);
      n += part;
    }
    EXPECT_GT(n, 0u);
    EXPECT_LE(n, read_size);
    direct.take(n, buffer, feed);
    at += n;
  }
  out.stored.append(room.data(), filled);
  return out;
}

TEST(DirectRead, EveryByteReachesTheSessionInOrderAndABodyOfEvenFramesLandsInPlace) {
  const Frame window_update{kWindowUpdate, 0, 0, 4};
  const Frame other_stream{kData, 0, 3, 16384};
  const Frame padded{kData, kPadded, kUpload, 16384};
  const Frame shorter{kData, 0, kUpload, 1000};
  const Frame last{kData, kEndStream, kUpload, 16384};
  const Frame frame;
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    std::size_t room;
    std::size_t read_size;
    std::size_t copied;  ///< of the upload's bytes; the rest lands in place
  };
  const auto with = [&](const Frame& between) {
    return std::vector<Frame>{frame, frame, frame, between, frame, frame, frame, last};
  };
  const std::vector<Frame> even = with(frame);
  std::vector<Frame> many(40, frame);
  many.back() = last;
  // The first read always goes into the connection's buffer, no frame being
  // known yet: with reads of 20,000 bytes, 16,384 + 3,598 bytes of the body.
  const std::vector<Case> cases{
      {"even frames", even, 1 << 20, 20000, 19982},
      {"reads of several frames", many, 1 << 20, 65536, 65500},
      // A frame that is not the body's: from its header on, the read goes
      // through the buffer; the next one finds the body's frames again.
      // The third read holds 9,179 bytes of the third frame, the header laid
      // out for the fourth, then 10,812 bytes: the rest of the frame between
      // and the first part of the fifth.
      {"a WINDOW_UPDATE between", with(window_update), 1 << 20, 20000, 19982 + (10812 - 4 - 9)},
      // Nothing is laid out within a frame that is not the body's: the next
      // read (20,000 bytes) takes its rest, 5,572 bytes, and 14,419 of the next.
      {"another stream's DATA between", with(other_stream), 1 << 20, 20000, 19982 + 14419},
      {"a padded frame between", with(padded), 1 << 20, 20000, 19982 + (16384 - 4) + 14419},
      {"a shorter frame between", with(shorter), 1 << 20, 20000, 19982 + (10812 - 9)},
      // Room for less than a frame: each read stops at the end of the room.
      {"a small room", even, 5000, 20000, 19982},
      {"frames of another size", {shorter, shorter, shorter, Frame{kData, kEndStream, kUpload, 1000}}, 1 << 20,
       2500, 2500 - 9 - 9 - 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Wire wire(c.frames);
    const Outcome out = read_through(wire, c.room, c.read_size);
    EXPECT_TRUE(out.fed == wire.bytes);
    EXPECT_TRUE(out.stored == wire.body);
    EXPECT_EQ(out.misplaced, 0u);
    EXPECT_EQ(out.copied, c.copied);
    EXPECT_EQ(out.in_place + out.copied, wire.body.size());
  }
}

TEST(DirectRead, NothingIsLaidOutBeforeABodyFrameOrAfterItsLast) {
  DirectRead direct;
  std::vector<char> room(1 << 16);
  EXPECT_FALSE(direct.stream());
  EXPECT_TRUE(direct.lay_out(room, 1 << 16).empty());
  const Wire wire({Frame{kData, kEndStream, kUpload, 100}});
  direct.pass(std::span(wire.bytes).first(50));
  EXPECT_EQ(direct.stream(), kUpload);
  // The rest of the last frame, and nothing beyond it.
  const auto& buffers = direct.lay_out(room, 1 << 16);
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0].size(), 59u);
  direct.pass(std::span(wire.bytes).subspan(50));
  EXPECT_FALSE(direct.stream());
}

}  // namespace
}  // namespace kestrova::receiver
