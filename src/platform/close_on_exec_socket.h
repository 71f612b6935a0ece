#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <tuple>

namespace kestrova {

/// TCP listeners and accepted connections that no process started from this
/// one inherits: each descriptor is close-on-exec from the moment it exists.
/// The web view starts its processes from threads of its own at any moment,
/// so a flag set after the descriptor is made would leave them a window in
/// which to take it along; Asio's own open and accept make descriptors
/// without the flag.

/// Opens `acceptor` listening on `where` with `backlog`, taking the address
/// over from connections of an earlier listener when `reuse_address`. On an
/// error `acceptor` is left closed.
boost::system::error_code listen_closed_on_exec(boost::asio::ip::tcp::acceptor& acceptor,
                                                const boost::asio::ip::tcp::endpoint& where, int backlog,
                                                bool reuse_address);

/// The next connection to `acceptor` (opened by listen_closed_on_exec), as a
/// socket on `executor`. Connections that ended before they were taken are
/// passed over, as Asio's own accept does; the acceptor's cancel or close
/// ends the wait with operation_aborted.
boost::asio::awaitable<std::tuple<boost::system::error_code, boost::asio::ip::tcp::socket>> accept_closed_on_exec(
    boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::any_io_executor& executor);

}  // namespace kestrova
