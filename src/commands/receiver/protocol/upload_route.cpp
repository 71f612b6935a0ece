#include <boost/asio/this_coro.hpp>

#include <limits>
#include <system_error>

#include "commands/receiver/protocol/part_resume.h"
#include "commands/receiver/protocol/routes.h"
#include "commands/receiver/protocol/token.h"
#include "commands/receiver/protocol/transfer_events.h"
#include "commands/receiver/protocol/upload_claim.h"
#include "commands/receiver/protocol/upload_stream.h"

namespace kestrova::receiver {
namespace {

namespace asio = boost::asio;

/// One PUT of one file, from its claim on the entry to its answer.
class Upload {
 public:
  Upload(RouteContext& ctx, UploadClaim claim) : ctx_(ctx), claim_(std::move(claim)) {}
  Upload(const Upload&) = delete;

  asio::awaitable<Response> run(BodyReader& body);

 private:
  std::uint64_t count() const { return claim_.held().count; }

  asio::awaitable<std::optional<Response>> open();
  asio::awaitable<Response> finish();

  /// Throws the file away: the next upload starts again at offset 0.
  asio::awaitable<void> start_over(PartFile& file) {
    co_await close_quietly(file);
    co_await remove_part();
    claim_.restart();
  }

  /// After a failure part-way the partial file must hold exactly the counted
  /// bytes again; when it cannot be cut back, it starts over instead.
  asio::awaitable<Response> fail(unsigned status) {
    PartFile& file = stream_->file();
    HeldCount& held = claim_.held();
    bool cut = false;
    try {
      cut = co_await ctx_.runtime.run_blocking([&file, &held] { return cut_back_part_file(file, held); });
    } catch (...) {
    }
    if (!cut) co_await start_over(file);
    co_await close_quietly(file);
    co_return Response::bare(status);
  }

  asio::awaitable<void> close_quietly(PartFile& file) {
    try {
      co_await ctx_.runtime.run_blocking([&file] { return file.close(); });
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
  std::optional<UploadStream> stream_;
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
  switch (part.verdict) {
    case ResumedPart::Verdict::ready:
      break;
    case ResumedPart::Verdict::not_ours:
      // The file can only start over, and the phone must learn that its
      // offset no longer holds.
      co_await start_over(*part.file);
      co_return Response::bare(409);
    case ResumedPart::Verdict::failed:
      co_await close_quietly(*part.file);
      co_return Response::bare(500);
  }
  // Bytes are written from here on; the identity is taken again when they end.
  claim_.held().identity.reset();
  const asio::any_io_executor home = co_await asio::this_coro::executor;
  stream_.emplace(home, ctx_.runtime.blocking_pool(), std::move(*part.file), claim_);
  co_return std::nullopt;
}

asio::awaitable<Response> Upload::run(BodyReader& body) {
  // Stored as it comes, so the peer may send far ahead; the token was checked.
  body.allow_ahead(std::numeric_limits<std::size_t>::max());
  if (auto refused = co_await open()) co_return std::move(*refused);
  const UploadStream::End end = co_await stream_->store(body);
  if (end == UploadStream::End::too_long) {
    co_await start_over(stream_->file());
    co_return Response::bare(413);
  }
  if (end == UploadStream::End::broken_off) co_return co_await fail(400);
  if (end == UploadStream::End::write_failed) co_return co_await fail(500);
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
      const bool synced = !complete || stream_->file().sync();
      // The digest vouches for the counted bytes only; a partial file of
      // another length, or no longer under its name, holds something else.
      if (complete) {
        intact = stream_->file().length() == claim_.size() && stream_->file().is_at(*folder_, claim_.part_name());
      }
      // What the next upload of an incomplete file must find to go on without reading it again.
      if (!complete) left = stream_->file().stamp();
      return stream_->file().close() && synced;
    });
  } catch (...) {
  }
  if (!flushed) co_return Response::bare(500);
  claim_.held().identity = left;
  if (!complete) co_return Response::json({{"done", false}, {"offset", count()}});
  if (!intact) {
    co_await start_over(stream_->file());
    co_return Response::bare(500);
  }

  if (claim_.held().hasher.hex_digest() != claim_.expected_sha256()) {
    co_await start_over(stream_->file());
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
