#include <boost/asio/this_coro.hpp>

#include <limits>
#include <system_error>

#include "commands/receiver/protocol/part_file.h"
#include "commands/receiver/protocol/piece_pipeline.h"
#include "commands/receiver/protocol/routes.h"
#include "commands/receiver/protocol/token.h"
#include "commands/receiver/protocol/transfer_events.h"

namespace kestrova::receiver {
namespace {

namespace asio = boost::asio;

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
  Upload(RouteContext& ctx, std::string id, const FileEntry& entry)
      : ctx_(ctx),
        id_(std::move(id)),
        start_(entry.received),
        size_(entry.meta.size),
        final_path_(entry.final_path),
        folder_name_(entry.meta.file_uuid),
        part_name_(entry.part_path.filename().string()),
        final_name_(entry.final_path.filename().string()),
        hasher_(entry.hasher),
        identity_(entry.part_identity) {}
  Upload(const Upload&) = delete;
  ~Upload() {
    if (pipeline_) pipeline_->detach();
    release();
  }

  asio::awaitable<Response> run(BodyReader& body);

 private:
  std::uint64_t count() const { return start_ + stored_; }

  asio::awaitable<bool> open();
  asio::awaitable<Response> finish();

  /// Takes one settled piece, in order. A failed write ends the counting:
  /// what follows it in the file is not the file's content.
  void settled(PiecePipeline::Settled piece) {
    if (write_failed_ || !piece.written) {
      write_failed_ = true;
      // Given back all the same: a body read that waits for the rest of a
      // piece while earlier ones are stored wakes only then, and the upload
      // must wake to answer the failure.
      body_->release(piece.size);
      return;
    }
    hasher_ = std::move(piece.state);
    commit(piece.size);
    body_->release(piece.size);
  }

  /// Waits until every piece handed to the pool has settled.
  asio::awaitable<void> drain() {
    while (!pipeline_->idle()) co_await pipeline_->wait();
  }

  /// Counts a stored piece and tells the page when another 4 MiB arrived.
  void commit(std::size_t size) {
    stored_ += size;
    std::optional<nlohmann::json> progress;
    {
      std::lock_guard lock(ctx_.transfer.files_lock);
      FileEntry& entry = ctx_.transfer.files.at(id_);
      entry.received = count();
      if (entry.received - entry.last_progress > kProgressStep || entry.received == size_) {
        entry.last_progress = entry.received;
        progress = progress_payload(id_, entry.received, size_);
      }
    }
    if (progress) emit_event(ctx_.transfer, kProgressEvent, *progress);
  }

  /// Throws the file away: the next upload starts again at offset 0.
  asio::awaitable<void> reset() {
    co_await close_quietly();
    co_await remove_part();
    start_ = 0;
    stored_ = 0;
    hasher_ = Sha256();
    identity_.reset();
    std::lock_guard lock(ctx_.transfer.files_lock);
    ctx_.transfer.files.at(id_).received = 0;
  }

  /// After a failure part-way, the partial file must hold exactly the counted
  /// bytes again, or the next upload would append at the wrong place. When it
  /// cannot be cut back, the file starts over instead.
  asio::awaitable<Response> fail(unsigned status) {
    bool cut = false;
    try {
      cut = co_await ctx_.runtime.run_blocking([this] {
        if (!pipeline_->file().truncate(count())) return false;
        identity_ = pipeline_->file().stamp();
        return true;
      });
    } catch (...) {
    }
    if (!cut) co_await reset();
    co_await close_quietly();
    co_return Response::bare(status);
  }

  asio::awaitable<void> close_quietly() {
    try {
      co_await ctx_.runtime.run_blocking([this] { return pipeline_->file().close(); });
    } catch (...) {
    }
  }

  asio::awaitable<void> remove_part() {
    try {
      co_await ctx_.runtime.run_blocking([this] { return folder_->remove(part_name_); });
    } catch (...) {
    }
  }

  /// Gives the entry back with the digest state over exactly its count.
  void release() {
    if (released_) return;
    released_ = true;
    std::lock_guard lock(ctx_.transfer.files_lock);
    FileEntry& entry = ctx_.transfer.files.at(id_);
    entry.received = count();
    entry.hasher = hasher_;
    entry.part_identity = identity_;
    entry.uploading = false;
    ctx_.transfer.owners.stop_writing(final_path_, ctx_.transfer.owner(id_), false);
  }

  RouteContext& ctx_;
  const std::string id_;
  std::uint64_t start_;
  const std::uint64_t size_;
  const std::filesystem::path final_path_;
  /// The partial and final files are reached through their folder, held
  /// open from the start, never through their paths.
  const std::string folder_name_;
  const std::string part_name_;
  const std::string final_name_;
  std::optional<RecordingFolder> folder_;
  Sha256 hasher_;             ///< digest state over exactly `count()` bytes
  /// The partial file as last stamped, while nothing has been written since.
  std::optional<PartIdentity> identity_;
  std::uint64_t stored_ = 0;  ///< bytes of this request stored and hashed
  bool write_failed_ = false;
  std::shared_ptr<PiecePipeline> pipeline_;
  BodyReader* body_ = nullptr;  ///< told of each stored piece, for flow control
  bool released_ = false;
};

/// Opens the partial file and makes sure it holds exactly the counted bytes.
asio::awaitable<bool> Upload::open() {
  enum class Opened { failed, ok, not_ours };
  std::optional<PartFile> file;
  Opened result = Opened::failed;
  try {
    result = co_await ctx_.runtime.run_blocking([this, &file] {
      folder_ = RecordingFolder::open(ctx_.transfer.media_dir, folder_name_);
      if (!folder_) return Opened::failed;
      file = PartFile::open_for_append(*folder_, part_name_);
      if (!file) return Opened::failed;
      const auto now = file->identity();
      if (!now) return Opened::failed;
      if (start_ == 0) return now->size == 0 || file->truncate(0) ? Opened::ok : Opened::failed;
      // Untouched since this receiver last wrote or read it: the counted bytes are there.
      if (identity_ == now) return Opened::ok;
      // Something else changed it (or a request of ours that ended without a
      // word, leaving bytes beyond the count). The digest state vouches only
      // for the bytes that the phone sent, so they are read again.
      if (now->size < start_) return Opened::not_ours;
      const auto content = rehash_part_file(*folder_, part_name_, start_);
      if (!content || content->length != start_ || content->hasher.hex_digest() != hasher_.hex_digest() ||
          !content->identity || content->identity != file->identity()) {
        return Opened::not_ours;
      }
      return now->size == start_ || file->truncate(start_) ? Opened::ok : Opened::failed;
    });
  } catch (...) {
  }
  if (!file) co_return false;
  const asio::any_io_executor home = co_await asio::this_coro::executor;
  pipeline_ = std::make_shared<PiecePipeline>(home, ctx_.runtime.blocking_pool(), std::move(*file), hasher_,
                                              [this](PiecePipeline::Settled piece) { settled(std::move(piece)); });
  if (result == Opened::ok) {
    // Bytes are written from here on; the identity is taken again when they end.
    identity_.reset();
    co_return true;
  }
  if (result == Opened::not_ours) {
    // The counted bytes are no longer on the disk as the phone sent them:
    // the file can only start over.
    co_await reset();
  } else {
    co_await close_quietly();
  }
  co_return false;
}

asio::awaitable<Response> Upload::run(BodyReader& body) {
  body_ = &body;
  // Stored as it comes, so the peer may send far ahead; the token was checked.
  body.allow_ahead(std::numeric_limits<std::size_t>::max());
  const std::uint64_t claimed_offset = start_;
  if (!co_await open()) co_return Response::bare(start_ == claimed_offset ? 500 : 409);

  for (;;) {
    if (write_failed_) {
      co_await drain();
      co_return co_await fail(500);
    }
    const std::span<char> buffer = pipeline_->free_buffer();
    if (buffer.empty()) {
      co_await pipeline_->wait();
      continue;
    }
    const BodyRead piece = co_await body.read(buffer);
    if (!piece.failure.empty()) {
      co_await drain();
      co_return co_await fail(write_failed_ ? 500 : 400);
    }
    if (piece.end) break;
    if (count() + pipeline_->pending_bytes() + piece.size > size_) {
      co_await drain();
      co_await reset();
      co_return Response::bare(413);
    }
    pipeline_->dispatch(piece.size);
  }
  co_await drain();
  if (write_failed_) co_return co_await fail(500);
  co_return co_await finish();
}

/// The body has ended: an incomplete file waits for the next upload; a
/// complete one is checked against its digest and moved to its final name.
asio::awaitable<Response> Upload::finish() {
  const bool complete = count() == size_;
  bool flushed = false;
  bool intact = true;
  std::optional<PartIdentity> left;
  try {
    flushed = co_await ctx_.runtime.run_blocking([this, complete, &intact, &left] {
      // Synced before the rename, so a crash cannot leave a full-length final
      // file whose pages never reached the disk.
      const bool synced = !complete || pipeline_->file().sync();
      // The digest vouches for the counted bytes only; a partial file of
      // another length, or no longer under its name, holds something else.
      if (complete) intact = pipeline_->file().length() == size_ && pipeline_->file().is_at(*folder_, part_name_);
      // What the next upload of an incomplete file must find to go on without reading it again.
      if (!complete) left = pipeline_->file().stamp();
      return pipeline_->file().close() && synced;
    });
  } catch (...) {
  }
  if (!flushed) co_return Response::bare(500);
  identity_ = left;
  if (!complete) co_return Response::json({{"done", false}, {"offset", count()}});
  if (!intact) {
    co_await reset();
    co_return Response::bare(500);
  }

  std::string expected;
  {
    std::lock_guard lock(ctx_.transfer.files_lock);
    expected = ctx_.transfer.files.at(id_).sha256;
  }
  if (hasher_.hex_digest() != expected) {
    co_await reset();
    co_return Response::bare(422);
  }

  bool renamed = false;
  try {
    renamed = co_await ctx_.runtime.run_blocking([this] { return folder_->rename(part_name_, final_name_); });
  } catch (...) {
  }
  // A failed rename leaves the file not done with all its bytes and digest
  // state, so a PUT at the full offset with an empty body can finish it.
  if (!renamed) co_return Response::bare(500);

  nlohmann::json done_event;
  {
    std::lock_guard lock(ctx_.transfer.files_lock);
    FileEntry& entry = ctx_.transfer.files.at(id_);
    entry.done = true;
    entry.received = size_;
    entry.hasher = Sha256();
    entry.part_identity.reset();
    entry.uploading = false;
    released_ = true;
    ctx_.transfer.owners.stop_writing(final_path_, ctx_.transfer.owner(id_), true);
    ctx_.transfer.reported_done.emplace(id_, final_path_.string());
    done_event = file_done_payload(entry.meta, final_path_);
  }
  emit_event(ctx_.transfer, kFileDoneEvent, done_event);
  co_return Response::json({{"done", true}, {"offset", size_}});
}

}  // namespace

asio::awaitable<Response> put_file(RouteContext& ctx, const HeaderList& headers, const std::string& id,
                                   PutQuery query, BodyReader& body) {
  if (!check_token(headers, ctx.transfer.token)) co_return Response::bare(401);
  std::optional<Upload> upload;
  {
    std::lock_guard lock(ctx.transfer.files_lock);
    const auto it = ctx.transfer.files.find(id);
    if (it == ctx.transfer.files.end()) co_return Response::bare(404);
    FileEntry& entry = it->second;
    // Another file holds the name now, done or being written: this id
    // writes there again only once a manifest has announced it again.
    if (ctx.transfer.displaced(id, entry)) co_return Response::bare(409);
    if (entry.done) co_return Response::json({{"done", true}, {"offset", entry.meta.size}});
    // One upload per file at a time: a second stream would interleave its
    // bytes with the first in one partial file.
    if (entry.uploading || query.offset != entry.received) co_return Response::bare(409);
    // A receiver started after this one may have taken the file over; two
    // entries must never write one partial file.
    if (!ctx.transfer.owners.start_writing(entry.final_path, ctx.transfer.owner(id))) co_return Response::bare(409);
    entry.uploading = true;
    upload.emplace(ctx, id, entry);
  }
  co_return co_await upload->run(body);
}

}  // namespace kestrova::receiver
