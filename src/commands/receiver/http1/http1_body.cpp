#include "commands/receiver/http1/http1_body.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <vector>

namespace kestrova::receiver {

namespace asio = boost::asio;
namespace http = boost::beast::http;

boost::asio::awaitable<BodyRead> Http1Body::read(std::span<char> into) {
  if (!failure_.empty()) co_return BodyRead{0, false, failure_};
  if (parser_.is_done()) co_return BodyRead{0, true, {}};
  if (expects_continue_ && !continue_sent_) {
    // The request passed every check made before its body: ask for it.
    continue_sent_ = true;
    http::response<http::empty_body> go_on{http::status::continue_, 11};
    stream_.expires_after(limits_.body_idle_timeout);
    auto [ec, n] = co_await http::async_write(stream_, go_on, asio::as_tuple(asio::use_awaitable));
    stream_.expires_never();
    if (ec) failure_ = ec.message();
  }
  std::size_t filled = 0;
  while (failure_.empty() && filled < into.size() && !parser_.is_done()) {
    auto& body = parser_.get().body();
    body.data = into.data() + filled;
    body.size = into.size() - filled;
    body.more = true;
    stream_.expires_after(limits_.body_idle_timeout);
    auto [ec, n] = co_await http::async_read_some(stream_, buffer_, parser_, asio::as_tuple(asio::use_awaitable));
    stream_.expires_never();
    filled = into.size() - body.size;
    if (ec && ec != http::error::need_buffer) failure_ = ec.message();
  }
  if (filled > 0) co_return BodyRead{filled, false, {}};
  if (!failure_.empty()) co_return BodyRead{0, false, failure_};
  co_return BodyRead{0, true, {}};
}

std::optional<std::uint64_t> Http1Body::announced_length() const {
  const auto length = parser_.content_length();
  if (!length) return std::nullopt;
  return *length;
}

boost::asio::awaitable<bool> Http1Body::drain(std::uint64_t limit) {
  if (parser_.is_done()) co_return true;
  if (!failure_.empty() || (expects_continue_ && !continue_sent_)) co_return false;
  if (const auto rest = parser_.content_length_remaining(); rest && *rest > limit) co_return false;
  std::vector<char> scratch(static_cast<std::size_t>(limit) + 1);
  const BodyRead got = co_await read(scratch);
  co_return got.size <= limit && parser_.is_done();
}

}  // namespace kestrova::receiver
