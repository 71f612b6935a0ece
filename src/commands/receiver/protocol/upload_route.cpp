#include <boost/asio/experimental/awaitable_operators.hpp>

#include <system_error>
#include <vector>

#include "commands/receiver/protocol/part_file.h"
#include "commands/receiver/protocol/routes.h"
#include "commands/receiver/protocol/token.h"
#include "commands/receiver/protocol/transfer_events.h"

namespace kestrova::receiver {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

/// Bytes taken from the body per step. Two buffers of this size let the next
/// piece arrive while the last one is written and hashed.
constexpr std::size_t kPieceSize = 1024 * 1024;
/// A progress event goes out once more than this many bytes arrived since the last.
constexpr std::uint64_t kProgressStep = 0x3FFFFF;

/// One PUT of one file, from its claim on the entry to its answer.
///
/// The upload owns the entry while it runs (`uploading`), so it keeps the
/// digest state to itself and publishes only the count after each stored
/// piece; the state goes back into the entry when the upload ends. That lets
/// hashing run beside writing without holding the files lock.
class Upload {
 public:
  Upload(RouteContext& ctx, std::string id, std::uint64_t start, std::uint64_t size, std::filesystem::path part_path,
         Sha256 hasher)
      : ctx_(ctx),
        id_(std::move(id)),
        start_(start),
        size_(size),
        part_path_(std::move(part_path)),
        hasher_(std::move(hasher)) {}
  Upload(const Upload&) = delete;
  ~Upload() { release(); }

  asio::awaitable<Response> run(BodyReader& body);

 private:
  std::uint64_t count() const { return start_ + stored_; }

  /// Writes and hashes one piece side by side; the digest state advances only
  /// when the write succeeded.
  asio::awaitable<bool> store(const char* data, std::size_t size) {
    Sha256 next = hasher_;
    const auto [written, hashed] =
        co_await (ctx_.runtime.run_blocking([&] { return file_->append(data, size); }) &&
                  ctx_.runtime.run_blocking([&] {
                    next.update(data, size);
                    return true;
                  }));
    if (written && hashed) hasher_ = std::move(next);
    co_return written && hashed;
  }

  /// Counts a stored piece and tells the page when another 4 MiB arrived.
  void commit(std::size_t size) {
    stored_ += size;
    std::optional<nlohmann::json> progress;
    {
      std::lock_guard lock(ctx_.inner.files_lock);
      FileEntry& entry = ctx_.inner.files.at(id_);
      entry.received = count();
      if (entry.received - entry.last_progress > kProgressStep || entry.received == size_) {
        entry.last_progress = entry.received;
        progress = progress_payload(id_, entry.received, size_);
      }
    }
    if (progress) emit_event(ctx_.inner, kProgressEvent, *progress);
  }

  /// Throws the file away: the next upload starts again at offset 0.
  asio::awaitable<void> reset() {
    co_await close_quietly();
    co_await remove_part();
    start_ = 0;
    stored_ = 0;
    hasher_ = Sha256();
    std::lock_guard lock(ctx_.inner.files_lock);
    FileEntry& entry = ctx_.inner.files.at(id_);
    entry.received = 0;
  }

  /// After a failure part-way, the partial file must hold exactly the counted
  /// bytes again, or the next upload would append at the wrong place. When it
  /// cannot be cut back, the file starts over instead.
  asio::awaitable<Response> fail(unsigned status) {
    bool cut = false;
    try {
      cut = co_await ctx_.runtime.run_blocking([this] { return file_->truncate(count()); });
    } catch (...) {
    }
    if (!cut) co_await reset();
    co_await close_quietly();
    co_return Response::bare(status);
  }

  asio::awaitable<void> close_quietly() {
    if (!file_) co_return;
    try {
      co_await ctx_.runtime.run_blocking([this] { return file_->close(); });
    } catch (...) {
    }
    file_.reset();
  }

  asio::awaitable<void> remove_part() {
    try {
      co_await ctx_.runtime.run_blocking([this] {
        std::error_code ignored;
        return std::filesystem::remove(part_path_, ignored);
      });
    } catch (...) {
    }
  }

  asio::awaitable<bool> open();
  asio::awaitable<Response> finish();

  /// Gives the entry back with the digest state over exactly its count.
  void release() {
    if (released_) return;
    released_ = true;
    std::lock_guard lock(ctx_.inner.files_lock);
    FileEntry& entry = ctx_.inner.files.at(id_);
    entry.received = count();
    entry.hasher = hasher_;
    entry.uploading = false;
  }

  RouteContext& ctx_;
  const std::string id_;
  std::uint64_t start_;
  const std::uint64_t size_;
  const std::filesystem::path part_path_;
  Sha256 hasher_;
  std::uint64_t stored_ = 0;  ///< bytes of this request stored and hashed
  std::optional<PartFile> file_;
  bool released_ = false;
};

/// Opens the partial file and makes sure it holds exactly the counted bytes.
asio::awaitable<bool> Upload::open() {
  enum class Opened { failed, ok, too_short };
  Opened result = Opened::failed;
  try {
    result = co_await ctx_.runtime.run_blocking([this] {
      file_ = PartFile::open_for_append(part_path_);
      if (!file_) return Opened::failed;
      const auto length = file_->length();
      if (!length) return Opened::failed;
      // Longer: bytes of a failed request that could not be cut back then.
      if (*length > start_) return file_->truncate(start_) ? Opened::ok : Opened::failed;
      return *length < start_ ? Opened::too_short : Opened::ok;
    });
  } catch (...) {
  }
  if (result == Opened::ok) co_return true;
  if (result == Opened::too_short) {
    // Counted bytes are gone from the disk: the file can only start over.
    co_await reset();
  } else {
    co_await close_quietly();
  }
  co_return false;
}

asio::awaitable<Response> Upload::run(BodyReader& body) {
  const std::uint64_t claimed_offset = start_;
  if (!co_await open()) co_return Response::bare(start_ == claimed_offset ? 500 : 409);

  std::vector<char> current(kPieceSize), spare(kPieceSize);
  BodyRead piece = co_await body.read(current);
  for (;;) {
    if (!piece.failure.empty()) co_return co_await fail(400);
    if (piece.end) break;
    if (count() + piece.size > size_) {
      co_await reset();
      co_return Response::bare(413);
    }
    const auto [written, next] = co_await (store(current.data(), piece.size) && body.read(spare));
    if (!written) co_return co_await fail(500);
    commit(piece.size);
    body.release(piece.size);
    piece = next;
    std::swap(current, spare);
  }
  co_return co_await finish();
}

/// The body has ended: an incomplete file waits for the next upload; a
/// complete one is checked against its digest and moved to its final name.
asio::awaitable<Response> Upload::finish() {
  const bool complete = count() == size_;
  bool flushed = false;
  try {
    flushed = co_await ctx_.runtime.run_blocking([this, complete] {
      // Synced before the rename, so a crash cannot leave a full-length final
      // file whose pages never reached the disk.
      const bool synced = !complete || file_->sync();
      return file_->close() && synced;
    });
  } catch (...) {
  }
  file_.reset();
  if (!flushed) co_return Response::bare(500);
  if (!complete) co_return Response::json({{"done", false}, {"offset", count()}});

  std::string expected;
  std::filesystem::path final_path;
  {
    std::lock_guard lock(ctx_.inner.files_lock);
    const FileEntry& entry = ctx_.inner.files.at(id_);
    expected = entry.sha256;
    final_path = entry.final_path;
  }
  if (hasher_.hex_digest() != expected) {
    co_await reset();
    co_return Response::bare(422);
  }

  bool renamed = false;
  try {
    renamed = co_await ctx_.runtime.run_blocking([this, &final_path] {
      std::error_code ec;
      std::filesystem::rename(part_path_, final_path, ec);
      return !ec;
    });
  } catch (...) {
  }
  // A failed rename leaves the file not done with all its bytes and digest
  // state, so a PUT at the full offset with an empty body can finish it.
  if (!renamed) co_return Response::bare(500);

  nlohmann::json done_event;
  {
    std::lock_guard lock(ctx_.inner.files_lock);
    FileEntry& entry = ctx_.inner.files.at(id_);
    entry.done = true;
    entry.received = size_;
    entry.hasher = Sha256();
    entry.uploading = false;
    released_ = true;
    ctx_.inner.reported_done.emplace(id_, final_path.string());
    done_event = file_done_payload(entry.meta, final_path);
  }
  emit_event(ctx_.inner, kFileDoneEvent, done_event);
  co_return Response::json({{"done", true}, {"offset", size_}});
}

}  // namespace

asio::awaitable<Response> put_file(RouteContext& ctx, const HeaderList& headers, const std::string& id,
                                   PutQuery query, BodyReader& body) {
  if (!check_token(headers, ctx.inner.token)) co_return Response::bare(401);
  std::optional<Upload> upload;
  {
    std::lock_guard lock(ctx.inner.files_lock);
    const auto it = ctx.inner.files.find(id);
    if (it == ctx.inner.files.end()) co_return Response::bare(404);
    FileEntry& entry = it->second;
    if (entry.done) co_return Response::json({{"done", true}, {"offset", entry.meta.size}});
    // One upload per file at a time: a second stream would interleave its
    // bytes with the first in one partial file.
    if (entry.uploading || query.offset != entry.received) co_return Response::bare(409);
    entry.uploading = true;
    upload.emplace(ctx, id, entry.received, entry.meta.size, entry.part_path, entry.hasher);
  }
  co_return co_await upload->run(body);
}

}  // namespace kestrova::receiver
