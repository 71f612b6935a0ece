// The least any receiver of an upload must do, for cost.sh to set the
// receiver's CPU beside: take the bytes from a loopback socket, hash them
// with SHA-256 (OpenSSL EVP) and write them to a file in the same folder the
// receiver writes to, synced at the end. One thread, blocking calls, no
// hand-over between threads, no copy in user space beyond the socket's.
//
// It stands in for the receiver driver: the data folder is the first
// argument, a JSON line with the port and a token goes to standard output,
// and it stops when standard input ends. It answers every request with 200;
// a PUT under /v1/file/ is stored as media/bench/one.bin, whatever else it
// asks for. HTTP/1.1 bodies of announced length and HTTP/2 with prior
// knowledge (h2c, through nghttp2, with the receiver's frame size and
// windows) are understood; nothing is checked.
//
// It gathers what it reads as the receiver does: a read that has some of a
// piece waits, once and briefly, until the rest of it (up to 1 MiB) has come,
// through the socket's receive low watermark, so a sender that trickles wakes
// it about twice a piece, not once a segment. FLOOR_GATHER=0 reads every
// burst as it arrives instead; which is cheaper depends on the sender, and
// cost.sh takes the cheaper of the two for each kind of sender.
//
// Knobs, for trying what the receiver could do differently:
//   FLOOR_GATHER=0      read what has arrived at each wake (default: gather)
//   FLOOR_READ=bytes    size of a socket read, and of a gathered piece (default 1 MiB)
//   FLOOR_WAITALL=1     with FLOOR_GATHER=0, HTTP/1.1 reads wait until they are full (MSG_WAITALL)
//   FLOOR_SLICE=bytes   hash and write a read in slices this large, each
//                       written while still in the cache (default: whole read)
//   FLOOR_WRITE_OUT=1   start writing out every 8 MiB (sync_file_range), as
//                       the receiver does, so that part of the disk's work
//                       counts here and not in the kernel's flusher
//   FLOOR_RCVBUF=bytes  SO_RCVBUF of each connection (default: the kernel's)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nghttp2/nghttp2.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::size_t knob(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

const std::size_t kRead = knob("FLOOR_READ", 1024 * 1024);
const bool kWaitAll = knob("FLOOR_WAITALL", 0) != 0;
const std::size_t kSlice = knob("FLOOR_SLICE", 0);
const bool kWriteOut = knob("FLOOR_WRITE_OUT", 0) != 0;
const std::size_t kRcvBuf = knob("FLOOR_RCVBUF", 0);
const bool kGather = knob("FLOOR_GATHER", 1) != 0;
constexpr off_t kWriteOutStep = 8 * 1024 * 1024;
// The receiver's own bounds (ReceiveWatermark::kGatherAtMost, the upload's
// linger, the HTTP/2 connection's gathering wait).
constexpr std::size_t kGatherAtMost = 1024 * 1024;
constexpr int kHttp1GatherMs = 20;
constexpr int kHttp2GatherMs = 10;

/// The reads of one connection, gathered or as they arrive (FLOOR_GATHER).
class SocketReader {
 public:
  explicit SocketReader(int fd) : fd_(fd) {}

  /// Reads up to `want` bytes. Gathered as the receiver gathers a piece: what
  /// has arrived now; with none, waits for a first byte; with some, waits
  /// once, at most `bound_ms`, until the rest (or 1 MiB of it) has come, and
  /// takes what did. Returns the bytes read; 0 at the end or on an error.
  ssize_t read(char* into, std::size_t want, int bound_ms, int flags) {
    if (!kGather) return ::recv(fd_, into, want, flags);
    std::size_t filled = 0;
    bool waited = false;
    while (filled < want) {
      const ssize_t n = ::recv(fd_, into + filled, want - filled, MSG_DONTWAIT);
      if (n > 0) {
        filled += static_cast<std::size_t>(n);
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
      if (filled > 0 && waited) break;
      wake_for(filled > 0 ? want - filled : 1);
      pollfd wait{fd_, POLLIN, 0};
      ::poll(&wait, 1, filled > 0 ? bound_ms : -1);
      waited = filled > 0;
    }
    return static_cast<ssize_t>(filled);
  }

 private:
  /// As the receiver's watermark: left raised between gathering waits, since
  /// lowering it while bytes wait would only make the next wait end at once.
  void wake_for(std::size_t bytes) {
    const std::size_t value = std::clamp<std::size_t>(bytes, 1, kGatherAtMost);
    if (value == watermark_) return;
    const int option = static_cast<int>(value);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &option, sizeof option);
    watermark_ = value;
  }

  int fd_;
  std::size_t watermark_ = 1;
};

bool send_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

/// The file an upload goes to, with its digest.
class Sink {
 public:
  explicit Sink(const std::filesystem::path& data) {
    const auto folder = data / "media" / "bench";
    std::filesystem::create_directories(folder);
    fd_ = ::open((folder / "one.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) std::perror("open");
    EVP_DigestInit_ex(digest_.get(), EVP_sha256(), nullptr);
  }
  ~Sink() {
    if (fd_ >= 0) ::close(fd_);
  }

  void hash(const char* data, std::size_t size) { EVP_DigestUpdate(digest_.get(), data, size); }

  void write(const iovec* pieces, int count) {
    std::vector<iovec> rest(pieces, pieces + count);
    std::size_t at = 0;
    while (at < rest.size()) {
      const ssize_t n = ::writev(fd_, rest.data() + at, static_cast<int>(std::min<std::size_t>(rest.size() - at, IOV_MAX)));
      if (n <= 0) {
        std::perror("writev");
        std::exit(1);
      }
      auto left = static_cast<std::size_t>(n);
      while (left > 0 && at < rest.size()) {
        const std::size_t step = std::min(left, rest[at].iov_len);
        rest[at].iov_base = static_cast<char*>(rest[at].iov_base) + step;
        rest[at].iov_len -= step;
        left -= step;
        if (rest[at].iov_len == 0) ++at;
      }
    }
    const off_t before = written_;
    for (int i = 0; i < count; ++i) written_ += static_cast<off_t>(pieces[i].iov_len);
    const off_t from = before / kWriteOutStep * kWriteOutStep;
    const off_t to = written_ / kWriteOutStep * kWriteOutStep;
    if (kWriteOut && to > from) ::sync_file_range(fd_, from, to - from, SYNC_FILE_RANGE_WRITE);
  }

  /// Hashes and writes one contiguous block, in slices if asked to.
  void store(const char* data, std::size_t size) {
    const std::size_t slice = kSlice ? kSlice : size;
    for (std::size_t at = 0; at < size; at += slice) {
      const std::size_t n = std::min(slice, size - at);
      hash(data + at, n);
      const iovec piece{const_cast<char*>(data + at), n};
      write(&piece, 1);
    }
  }

  void finish() {
    ::fdatasync(fd_);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(digest_.get(), out, &size);
  }

 private:
  int fd_ = -1;
  off_t written_ = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest_{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

constexpr std::string_view kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";

void serve_http1(int fd, const std::filesystem::path& data, std::string head, std::vector<char>& buffer) {
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return;
    head.append(buffer.data(), static_cast<std::size_t>(n));
  }
  const std::size_t end = head.find("\r\n\r\n") + 4;
  std::string lower = head.substr(0, end);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::uint64_t length = 0;
  if (const auto at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
    length = std::strtoull(lower.c_str() + at + 17, nullptr, 10);
  }
  const bool upload = head.starts_with("PUT /v1/file/");
  if (lower.find("\r\nexpect: 100-continue") != std::string::npos) send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n", 25);
  std::optional<Sink> sink;
  if (upload) sink.emplace(data);
  std::string early = head.substr(end);
  if (early.size() > length) early.resize(length);
  if (sink && !early.empty()) sink->store(early.data(), early.size());
  std::uint64_t left = length - early.size();
  SocketReader reader(fd);
  while (left > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    const ssize_t n = reader.read(buffer.data(), want, kHttp1GatherMs, kWaitAll ? MSG_WAITALL : 0);
    if (n <= 0) return;
    if (sink) sink->store(buffer.data(), static_cast<std::size_t>(n));
    left -= static_cast<std::uint64_t>(n);
  }
  if (sink) sink->finish();
  send_all(fd, kOk.data(), kOk.size());
}

/// HTTP/2 with prior knowledge: DATA is hashed as nghttp2 hands it over and
/// written with one writev per socket read, straight from the read buffer.
struct Http2Floor {
  const std::filesystem::path& data;
  int fd;
  nghttp2_session* session = nullptr;
  std::optional<Sink> sink;
  std::int32_t upload_stream = -1;
  std::vector<iovec> pieces;
  std::vector<std::int32_t> finished;

  static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t namelen,
                       const std::uint8_t* value, std::size_t valuelen, std::uint8_t, void* user) {
    auto* self = static_cast<Http2Floor*>(user);
    const std::string_view n(reinterpret_cast<const char*>(name), namelen);
    const std::string_view v(reinterpret_cast<const char*>(value), valuelen);
    if (n == ":path" && v.starts_with("/v1/file/")) {
      self->upload_stream = frame->hd.stream_id;
      self->sink.emplace(self->data);
    }
    return 0;
  }
  static int on_data(nghttp2_session*, std::uint8_t, std::int32_t stream, const std::uint8_t* bytes, std::size_t size,
                     void* user) {
    auto* self = static_cast<Http2Floor*>(user);
    if (stream != self->upload_stream || !self->sink) return 0;
    self->sink->hash(reinterpret_cast<const char*>(bytes), size);
    self->pieces.push_back({const_cast<std::uint8_t*>(bytes), size});
    return 0;
  }
  static int on_frame(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    auto* self = static_cast<Http2Floor*>(user);
    if ((frame->hd.type == NGHTTP2_DATA || frame->hd.type == NGHTTP2_HEADERS) &&
        (frame->hd.flags & NGHTTP2_FLAG_END_STREAM)) {
      self->finished.push_back(frame->hd.stream_id);
    }
    return 0;
  }
  static ssize_t send_out(nghttp2_session*, const std::uint8_t* bytes, std::size_t size, int, void* user) {
    return send_all(static_cast<Http2Floor*>(user)->fd, bytes, size) ? static_cast<ssize_t>(size)
                                                                     : ssize_t{NGHTTP2_ERR_CALLBACK_FAILURE};
  }

  void serve(std::string_view first, std::vector<char>& buffer) {
    nghttp2_session_callbacks* callbacks = nullptr;
    nghttp2_session_callbacks_new(&callbacks);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, on_header);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, on_data);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame);
    nghttp2_session_callbacks_set_send_callback(callbacks, send_out);
    nghttp2_session_server_new(&session, callbacks, this);
    nghttp2_session_callbacks_del(callbacks);
    // The receiver's limits for an upload: 1 MiB frames, 8 MiB a stream, 32 MiB the connection.
    const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, 8},
                                               {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, 8 * 1024 * 1024},
                                               {NGHTTP2_SETTINGS_MAX_FRAME_SIZE, 1024 * 1024}};
    nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, settings, std::size(settings));
    nghttp2_session_set_local_window_size(session, NGHTTP2_FLAG_NONE, 0, 32 * 1024 * 1024);
    bool ok = take(reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
    SocketReader reader(fd);
    while (ok && (nghttp2_session_want_read(session) || nghttp2_session_want_write(session))) {
      const ssize_t n = reader.read(buffer.data(), buffer.size(), kHttp2GatherMs, 0);
      if (n <= 0) break;
      ok = take(reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(n));
    }
    nghttp2_session_del(session);
  }

  bool take(const std::uint8_t* bytes, std::size_t size) {
    if (nghttp2_session_mem_recv(session, bytes, size) < 0) return false;
    if (!pieces.empty()) {
      sink->write(pieces.data(), static_cast<int>(pieces.size()));
      pieces.clear();
    }
    for (const std::int32_t stream : std::exchange(finished, {})) {
      if (stream == upload_stream && sink) {
        sink->finish();
        sink.reset();
      }
      const nghttp2_nv status{const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(":status")),
                              const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>("200")), 7, 3,
                              NGHTTP2_NV_FLAG_NONE};
      nghttp2_submit_response(session, stream, &status, 1, nullptr);
    }
    return nghttp2_session_send(session) == 0;
  }
};

void serve(int fd, const std::filesystem::path& data, std::vector<char>& buffer) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (kRcvBuf) {
    const int size = static_cast<int>(kRcvBuf);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  // HTTP/2's preface is 24 bytes; HTTP/1.1 never starts like it.
  constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
  std::string first;
  while (first.size() < kPreface.size()) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return;
    first.append(buffer.data(), static_cast<std::size_t>(n));
    if (!kPreface.starts_with(std::string_view(first).substr(0, std::min(first.size(), kPreface.size())))) break;
  }
  if (first.starts_with(kPreface)) {
    Http2Floor{data, fd}.serve(first, buffer);
  } else {
    serve_http1(fd, data, std::move(first), buffer);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " DATA_FOLDER\n";
    return 2;
  }
  const std::filesystem::path data = argv[1];
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listen");
    return 1;
  }
  std::cout << "{\"port\":" << ntohs(address.sin_port) << ",\"token\":\"floor\"}" << std::endl;
  std::vector<char> buffer(kRead);
  for (;;) {
    pollfd waits[2] = {{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents) {
      char line[256];
      if (::read(STDIN_FILENO, line, sizeof line) <= 0) break;
    }
    if (waits[0].revents & POLLIN) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      serve(fd, data, buffer);
      ::close(fd);
    }
  }
  return 0;
}
