#include <boost/asio/this_coro.hpp>

#include <limits>
#include <optional>
#include <variant>

#include "commands/receiver/protocol/part_resume.h"
#include "commands/receiver/protocol/routes.h"
#include "commands/receiver/protocol/token.h"
#include "commands/receiver/protocol/upload_claim.h"
#include "commands/receiver/protocol/upload_stream.h"
#include "commands/receiver/protocol/verify_and_rename.h"

namespace kestrova::receiver {
namespace {

namespace asio = boost::asio;

/// One PUT of one file, from its claim on the entry to its answer, in the
/// order of its steps: the claim (UploadClaim), the check that the partial
/// file holds the counted bytes (part_resume.h), storing the body
/// (UploadStream), then the digest and the final name (verify_and_rename.h).
/// This class answers each way those steps end; when one fails part-way, it
/// cuts the partial file back to the counted bytes or starts the file over.
class Upload {
 public:
  Upload(RouteContext& ctx, UploadClaim claim) : ctx_(ctx), claim_(std::move(claim)) {}
  Upload(const Upload&) = delete;

  asio::awaitable<Response> run(BodyReader& body);

 private:
  asio::awaitable<std::optional<Response>> open();

  /// Throws the file away: the next upload starts again at offset 0.
  asio::awaitable<void> start_over(PartFile& file) {
    co_await close_quietly(file);
    co_await remove_part();
    claim_.restart();
  }

  /// After a failure part-way the partial file must hold exactly the counted
  /// bytes again; when it cannot be cut back, it starts over instead.
  asio::awaitable<Response> fail(PartFile& file, unsigned status) {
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
  /// Given back last: the stream counts into it until the stream is gone.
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
  PartFile& file = stream_->file();
  switch (co_await stream_->store(body)) {
    case UploadStream::End::body_ended:
      break;
    case UploadStream::End::too_long:
      co_await start_over(file);
      co_return Response::bare(413);
    case UploadStream::End::broken_off:
      co_return co_await fail(file, 400);
    case UploadStream::End::write_failed:
      co_return co_await fail(file, 500);
  }
  switch (co_await verify_and_rename(ctx_.runtime, claim_, file, *folder_)) {
    case Finished::incomplete:
      co_return Response::json({{"done", false}, {"offset", claim_.held().count}});
    case Finished::done:
      co_return Response::json({{"done", true}, {"offset", claim_.size()}});
    case Finished::not_intact:
      co_await start_over(file);
      co_return Response::bare(500);
    case Finished::digest_differs:
      co_await start_over(file);
      co_return Response::bare(422);
    case Finished::flush_failed:
    case Finished::rename_failed:
      break;
  }
  co_return Response::bare(500);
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
