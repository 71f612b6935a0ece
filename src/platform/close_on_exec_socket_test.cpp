/*
 * Checks that `listen_closed_on_exec` and `accept_closed_on_exec` hand back descriptors that a
 * started process does not inherit. Each descriptor is judged two ways: by its FD_CLOEXEC flag,
 * and by whether a shell run through `std::system` finds it under /proc/self/fd. A parameterized
 * test listens on loopback for three cases, accepts one connection through a coroutine run on the
 * `io_context`, and passes four bytes over it before checking. Two further tests cover a busy
 * address and a pending accept ended by closing the listener.
 */
#include "platform/close_on_exec_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace kestrova {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// `fcntl` gives -1 for a descriptor that is not open, so such a descriptor counts as not closed on
// exec instead of having stray bits read.
bool closed_on_exec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  return flags != -1 && (flags & FD_CLOEXEC) != 0;
}

/// Whether a shell started now finds `fd` open: the real test of what a started process inherits.
bool inherited(int fd) { return std::system(("test -e /proc/self/fd/" + std::to_string(fd)).c_str()) == 0; }

using Accepted = std::optional<std::tuple<boost::system::error_code, tcp::socket>>;

/// Starts the next accept on `io`; `into` holds its outcome once `io` has run it.
void start_accept(asio::io_context& io, tcp::acceptor& acceptor, Accepted& into) {
  // The coroutine captures `io`, `acceptor` and `into` by reference, so all three must outlive the
  // next run or poll of `io`; nothing starts before then.
  asio::co_spawn(
      io, [&]() -> asio::awaitable<void> { into.emplace(co_await accept_closed_on_exec(acceptor, io.get_executor())); },
      asio::detached);
}

// `name` names the test and its skip message; each endpoint uses port 0, so the system picks a
// free port.
struct Case {
  const char* name;
  tcp::endpoint where;
  bool reuse_address;
};

// Makes gtest print the case name rather than the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CloseOnExecSocket : public testing::TestWithParam<Case> {};

TEST_P(CloseOnExecSocket, NeitherListenerNorAcceptedConnectionIsInherited) {
  asio::io_context io;
  tcp::acceptor acceptor(io);
  const auto ec = listen_closed_on_exec(acceptor, GetParam().where, 8, GetParam().reuse_address);
  // A machine without IPv6 reports one of these two codes, so that case is skipped rather than
  // failed.
  if (ec == boost::system::errc::address_family_not_supported || ec == boost::system::errc::address_not_available) {
    GTEST_SKIP() << "no " << GetParam().name << " here";
  }
  ASSERT_FALSE(ec) << ec.message();
  Accepted accepted;
  start_accept(io, acceptor, accepted);
  tcp::socket client(io);
  // The connect is synchronous and completes against the listen backlog, so `io.run()` finds the
  // connection waiting and returns once the coroutine ends.
  client.connect(acceptor.local_endpoint());
  io.run();
  ASSERT_TRUE(accepted);
  auto& [error, server] = *accepted;
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(server.remote_endpoint(), client.local_endpoint());
  // A round trip of "ping" proves that `server` is the peer of `client` and not just some open
  // socket.
  asio::write(client, asio::buffer("ping", 4));
  char got[4];
  asio::read(server, asio::buffer(got));
  EXPECT_EQ(std::string(got, 4), "ping");

  EXPECT_TRUE(closed_on_exec(acceptor.native_handle()));
  EXPECT_TRUE(closed_on_exec(server.native_handle()));
  EXPECT_FALSE(inherited(acceptor.native_handle()));
  EXPECT_FALSE(inherited(server.native_handle()));
  // The check itself sees what a shell does inherit: the client, made by Asio's own open.
  EXPECT_TRUE(inherited(client.native_handle()));
}

INSTANTIATE_TEST_SUITE_P(Listeners, CloseOnExecSocket,
                         testing::Values(Case{"IPv4", {asio::ip::address_v4::loopback(), 0}, false},
                                         Case{"IPv4 reusing the address", {asio::ip::address_v4::loopback(), 0}, true},
                                         Case{"IPv6", {asio::ip::address_v6::loopback(), 0}, true}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "IPv4
                           // reusing the address" becomes "IPv4_reusing_the_address".
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(CloseOnExecListener, AnAddressInUseIsReportedAndLeavesTheAcceptorClosed) {
  asio::io_context io;
  tcp::acceptor first(io);
  ASSERT_FALSE(listen_closed_on_exec(first, {asio::ip::address_v4::loopback(), 0}, 8, false));
  tcp::acceptor second(io);
  // Binding the first acceptor's exact endpoint without address reuse has to fail.
  EXPECT_EQ(listen_closed_on_exec(second, first.local_endpoint(), 8, false), boost::system::errc::address_in_use);
  EXPECT_FALSE(second.is_open());
}

TEST(CloseOnExecAccept, ClosingTheListenerEndsTheWait) {
  asio::io_context io;
  tcp::acceptor acceptor(io);
  ASSERT_FALSE(listen_closed_on_exec(acceptor, {asio::ip::address_v4::loopback(), 0}, 8, false));
  Accepted accepted;
  start_accept(io, acceptor, accepted);
  // `poll` runs ready work without blocking: the coroutine starts its accept and suspends, leaving
  // `accepted` empty.
  io.poll();  // the accept finds nobody and waits
  ASSERT_FALSE(accepted);
  // Closing cancels the pending accept, so `run` resumes the coroutine with `operation_aborted`.
  acceptor.close();
  io.run();
  ASSERT_TRUE(accepted);
  EXPECT_EQ(std::get<0>(*accepted), asio::error::operation_aborted);
}

}  // namespace
}  // namespace kestrova
