#include <boost/asio/this_coro.hpp>

#include <limits>
#include <system_error>

#include "commands/receiver/protocol/part_resume.h"
#include "commands/receiver/protocol/piece_pipeline.h"
#include "commands/receiver/protocol/routes.h"
#include "commands/receiver/protocol/token.h"
#include "commands/receiver/protocol/transfer_events.h"
#include "commands/receiver/protocol/upload_claim.h"
#include "commands/receiver/protocol/upload_progress.h"

namespace kestrova::receiver {
namespace {

namespace asio = boost::asio;

/// One PUT of one file, from its claim on the entry to its answer.
class Upload {
 public:
  Upload(RouteContext& ctx, UploadClaim claim) : ctx_(ctx), claim_(std::move(claim)) {}
  Upload(const Upload&) = delete;
  ~Upload() {
    if (pipeline_) pipeline_->detach();
  }

  asio::awaitable<Response> run(BodyReader& body);

 private:
  std::uint64_t count() const { return claim_.held().count; }

  asio::awaitable<std::optional<Response>> open();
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
    claim_.held().hasher = std::move(piece.state);
    claim_.held().count += piece.size;
    report_stored(claim_);
    body_->release(piece.size);
  }

  /// Waits until every piece handed to the pool has settled.
  asio::awaitable<void> drain() {
    while (!pipeline_->idle()) co_await pipeline_->wait();
  }

  /// Throws the file away: the next upload starts again at offset 0.
  asio::awaitable<void> reset() {
    co_await close_quietly();
    co_await remove_part();
    claim_.restart();
  }

  /// After a failure part-way the partial file must hold exactly the counted
  /// bytes again; when it cannot be cut back, it starts over instead.
  asio::awaitable<Response> fail(unsigned status) {
    bool cut = false;
    try {
      cut = co_await ctx_.runtime.run_blocking([this] { return cut_back_part_file(pipeline_->file(), claim_.held()); });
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
      co_await ctx_.runtime.run_blocking([this] { return folder_->remove(claim_.part_name()); });
    } catch (...) {
    }
  }

  RouteContext& ctx_;
  UploadClaim claim_;
  std::optional<RecordingFolder> folder_;
  bool write_failed_ = false;
  std::shared_ptr<PiecePipeline> pipeline_;
  BodyReader* body_ = nullptr;  ///< told of each stored piece, for flow control
};

/// Opens the partial file where the counted bytes end; the answer when it cannot.
asio::awaitable<std::optional<Response>> Upload::open() {
  ResumedPart part;
  try {
    // By-reference captures: see Runtime::call (GCC 12 coroutine captures).
    const std::filesystem::path& media_dir = ctx_.transfer.media_dir;
    const UploadClaim& claim = claim_;
    part = co_await ctx_.runtime.run_blocking([&media_dir, &claim] {
      return resume_part_file(media_dir, claim.folder_name(), claim.part_name(), claim.held());
    });
  } catch (...) {
  }
  folder_ = std::move(part.folder);
  if (!part.file) co_return Response::bare(500);
  const asio::any_io_executor home = co_await asio::this_coro::executor;
  pipeline_ = std::make_shared<PiecePipeline>(home, ctx_.runtime.blocking_pool(), std::move(*part.file),
                                              claim_.held().hasher,
                                              [this](PiecePipeline::Settled piece) { settled(std::move(piece)); });
  switch (part.verdict) {
    case ResumedPart::Verdict::ready:
      // Bytes are written from here on; the identity is taken again when they end.
      claim_.held().identity.reset();
      co_return std::nullopt;
    case ResumedPart::Verdict::not_ours:
      // The file can only start over, and the phone must learn that its
      // offset no longer holds.
      co_await reset();
      co_return Response::bare(409);
    case ResumedPart::Verdict::failed:
      break;
  }
  co_await close_quietly();
  co_return Response::bare(500);
}

asio::awaitable<Response> Upload::run(BodyReader& body) {
  body_ = &body;
  // Stored as it comes, so the peer may send far ahead; the token was checked.
  body.allow_ahead(std::numeric_limits<std::size_t>::max());
  if (auto refused = co_await open()) co_return std::move(*refused);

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
    if (count() + pipeline_->pending_bytes() + piece.size > claim_.size()) {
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
  const bool complete = count() == claim_.size();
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
      if (complete) {
        intact = pipeline_->file().length() == claim_.size() && pipeline_->file().is_at(*folder_, claim_.part_name());
      }
      // What the next upload of an incomplete file must find to go on without reading it again.
      if (!complete) left = pipeline_->file().stamp();
      return pipeline_->file().close() && synced;
    });
  } catch (...) {
  }
  if (!flushed) co_return Response::bare(500);
  claim_.held().identity = left;
  if (!complete) co_return Response::json({{"done", false}, {"offset", count()}});
  if (!intact) {
    co_await reset();
    co_return Response::bare(500);
  }

  if (claim_.held().hasher.hex_digest() != claim_.expected_sha256()) {
    co_await reset();
    co_return Response::bare(422);
  }

  bool renamed = false;
  try {
    renamed = co_await ctx_.runtime.run_blocking([this] { return folder_->rename(claim_.part_name(), claim_.final_name()); });
  } catch (...) {
  }
  // A failed rename leaves the file not done with all its bytes and digest
  // state, so a PUT at the full offset with an empty body can finish it.
  if (!renamed) co_return Response::bare(500);

  emit_event(ctx_.transfer, kFileDoneEvent, claim_.complete());
  co_return Response::json({{"done", true}, {"offset", claim_.size()}});
}

}  // namespace

asio::awaitable<Response> put_file(RouteContext& ctx, const HeaderList& headers, const std::string& id,
                                   PutQuery query, BodyReader& body) {
  if (!check_token(headers, ctx.transfer.token)) co_return Response::bare(401);
  auto claim = UploadClaim::take(ctx.transfer, id, query.offset);
  if (auto* refused = std::get_if<Response>(&claim)) co_return std::move(*refused);
  Upload upload(ctx, std::move(std::get<UploadClaim>(claim)));
  co_return co_await upload.run(body);
}

}  // namespace kestrova::receiver
