#pragma once
#include <boost/asio/awaitable.hpp>

#include <memory>

#include "runtime/runtime.h"
#include "commands/receiver/protocol/exchange.h"
#include "commands/receiver/state/transfer_state.h"

namespace kestrova::receiver {

/// The receiver's five routes bound to one shared state: a function from
/// request to response that never touches a socket. Paths match exactly and
/// by segment; a path of the table with another method answers 405 with
/// "allow"; every extraction refusal comes before the token is looked at.
class Router {
 public:
  Router(std::shared_ptr<TransferState> transfer, Runtime& runtime) : transfer_(std::move(transfer)), runtime_(runtime) {}

  boost::asio::awaitable<Response> handle(Request& request) const;

  /// Whether a request's headers carry the receiver's token, so its peer is
  /// the phone before any route runs. The session's token, in its body, is
  /// learnt only once the body is read.
  bool carries_token(const HeaderList& headers) const;

  const std::shared_ptr<TransferState>& state() const { return transfer_; }

 private:
  std::shared_ptr<TransferState> transfer_;
  Runtime& runtime_;
};

std::shared_ptr<const Router> build_router(std::shared_ptr<TransferState> transfer, Runtime& runtime);

}  // namespace kestrova::receiver
