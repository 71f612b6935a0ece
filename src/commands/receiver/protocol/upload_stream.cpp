#include "commands/receiver/protocol/upload_stream.h"

#include <span>

#include "commands/receiver/protocol/upload_progress.h"

namespace kestrova::receiver {

namespace asio = boost::asio;

namespace {
/// How long a read waits for more once it has bytes. Each piece handed to
/// the worker wakes a pool thread; a sender that trickles (a phone on
/// Wi-Fi, or small HTTP/2 frames) would otherwise cost a wake-up for each of
/// its reads. Short enough that a sender that stops sees its bytes counted
/// at once.
constexpr std::chrono::milliseconds kGatherLinger{20};
}  // namespace

UploadStream::UploadStream(asio::any_io_executor home, asio::thread_pool& pool, PartFile file, UploadClaim& claim)
    : claim_(claim),
      pipeline_(std::make_shared<PiecePipeline>(home, pool, std::move(file), claim.held().hasher,
                                                [this](PiecePipeline::Settled piece) { settled(std::move(piece)); })) {}

asio::awaitable<UploadStream::End> UploadStream::store(BodyReader& body) {
  body_ = &body;
  body.gather(kGatherLinger);
  while (!write_failed_) {
    const std::span<char> buffer = pipeline_->free_buffer();
    if (buffer.empty()) {
      co_await pipeline_->wait();
      continue;
    }
    const BodyRead piece = co_await body.read(buffer);
    if (!piece.failure.empty()) {
      co_await drain();
      co_return write_failed_ ? End::write_failed : End::broken_off;
    }
    if (piece.end) break;
    if (claim_.held().count + pipeline_->pending_bytes() + piece.size > claim_.size()) {
      co_await drain();
      co_return End::too_long;
    }
    pipeline_->dispatch(piece.size);
  }
  co_await drain();
  co_return write_failed_ ? End::write_failed : End::body_ended;
}

void UploadStream::settled(PiecePipeline::Settled piece) {
  if (write_failed_ || !piece.written) {
    write_failed_ = true;
    // Given back all the same: a body read that waits for the rest of a
    // piece while earlier ones are stored wakes only then, and the upload
    // must wake to answer the failure.
    body_->release(piece.size);
    return;
  }
  HeldCount& held = claim_.held();
  held.hasher = std::move(piece.state);
  held.count += piece.size;
  report_stored(claim_);
  body_->release(piece.size);
}

asio::awaitable<void> UploadStream::drain() {
  while (!pipeline_->idle()) co_await pipeline_->wait();
}

}  // namespace kestrova::receiver
