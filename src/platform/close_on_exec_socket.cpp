#include "platform/close_on_exec_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cerrno>

namespace kestrova {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

boost::system::error_code system_error(int error) { return {error, boost::system::system_category()}; }

/// Accept failures that concern only a connection that is already gone
/// (Linux reports some of the peer's network errors on accept).
bool connection_gone(int error) { return error == ECONNABORTED || error == EPROTO; }

}  // namespace

boost::system::error_code listen_closed_on_exec(tcp::acceptor& acceptor, const tcp::endpoint& where, int backlog,
                                                bool reuse_address) {
  // Non-blocking too: the accept below never waits inside the call, should
  // the connection it was woken for be gone by then.
  const int fd = ::socket(where.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) return system_error(errno);
  boost::system::error_code ec;
  acceptor.assign(where.protocol(), fd, ec);
  if (ec) {
    ::close(fd);
    return ec;
  }
  if (reuse_address) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(where, ec);
  if (!ec) acceptor.listen(backlog, ec);
  if (ec) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
  }
  return ec;
}

asio::awaitable<std::tuple<boost::system::error_code, tcp::socket>> accept_closed_on_exec(
    tcp::acceptor& acceptor, const asio::any_io_executor& executor) {
  for (;;) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(acceptor.native_handle(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd >= 0) {
      tcp::socket socket(executor);
      boost::system::error_code ec;
      socket.assign(peer.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
      if (ec) ::close(fd);
      co_return std::tuple(ec, std::move(socket));
    }
    const int error = errno;
    if (error == EINTR || connection_gone(error)) continue;
    if (error != EAGAIN && error != EWOULDBLOCK) co_return std::tuple(system_error(error), tcp::socket(executor));
    const auto [waited] = co_await acceptor.async_wait(tcp::acceptor::wait_read, asio::as_tuple(asio::use_awaitable));
    if (waited) co_return std::tuple(waited, tcp::socket(executor));
  }
}

}  // namespace kestrova
