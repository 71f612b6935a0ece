#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include <memory>

#include "commands/receiver/protocol/exchange.h"
#include "commands/receiver/protocol/part_file.h"
#include "commands/receiver/protocol/piece_pipeline.h"
#include "commands/receiver/protocol/upload_claim.h"

namespace kestrova::receiver {

/// Stores one request body in the partial file as it arrives, through a
/// PiecePipeline, and counts each piece in the claim once it is written and
/// hashed, in order.
///
/// A piece's bytes are given back to the body only once stored, so that a
/// transport with flow control lets a slow disk slow the sender instead of
/// filling memory. A piece that would carry the count past the declared size
/// is never written. A failed write ends the counting: what follows it in
/// the file is not the file's content.
class UploadStream {
 public:
  /// How storing the body ended; every piece handed on has settled by then.
  enum class End {
    body_ended,    ///< every byte of the body is stored and counted
    too_long,      ///< a piece would carry the count past the size; it is not written
    broken_off,    ///< the body could not be read to its end
    write_failed,  ///< a piece did not reach the file
  };

  /// `file` is open for appending after the claim's counted bytes.
  UploadStream(boost::asio::any_io_executor home, boost::asio::thread_pool& pool, PartFile file, UploadClaim& claim);
  UploadStream(const UploadStream&) = delete;
  ~UploadStream() { pipeline_->detach(); }

  boost::asio::awaitable<End> store(BodyReader& body);
  /// The partial file; touch it only once `store` has ended.
  PartFile& file() { return pipeline_->file(); }

 private:
  /// Takes one settled piece, in order.
  void settled(PiecePipeline::Settled piece);
  /// Waits until every piece handed to the pool has settled.
  boost::asio::awaitable<void> drain();

  UploadClaim& claim_;
  std::shared_ptr<PiecePipeline> pipeline_;
  BodyReader* body_ = nullptr;  ///< told of each stored piece, for flow control
  bool write_failed_ = false;
};

}  // namespace kestrova::receiver
