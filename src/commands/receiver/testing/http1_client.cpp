/*
 * Blocking HTTP/1.1 test client. http1_request_bytes frames a request, and Http1Client sends it
 * over one loopback socket and parses answers with Beast, keeping unread bytes in its buffer
 * between reads. Two probes tell whether the server hung up. Http1Transport opens a new client for
 * each exchange.
 */
#include "commands/receiver/testing/http1_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include "commands/receiver/protocol/ascii_case.h"

namespace kestrova::receiver::testing_support {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

std::optional<std::string> WireResponse::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (equals_ignoring_ascii_case(n, name)) return v;
  }
  return std::nullopt;
}

std::string http1_request_bytes(const WireRequest& request) {
  std::string out = request.method + " " + request.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // Set when the caller supplied its own length or coding; the body then goes out exactly as
  // given.
  bool framed = false;
  for (const auto& [name, value] : request.headers) {
    out += name + ": " + value + "\r\n";
    framed = framed || equals_ignoring_ascii_case(name, "content-length") ||
             equals_ignoring_ascii_case(name, "transfer-encoding");
  }
  const bool chunked = request.piece > 0 && !framed;
  if (chunked) {
    out += "Transfer-Encoding: chunked\r\n\r\n";
    // Cuts the body into chunks of piece bytes with hex sizes: 10 bytes with piece 4 give chunks
    // of 4, 4 and 2, then the zero chunk. An empty body sends only the zero chunk.
    for (std::size_t at = 0; at < request.body.size(); at += request.piece) {
      const auto part = std::string_view(request.body).substr(at, request.piece);
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", part.size());
      out += size;
      out += part;
      out += "\r\n";
    }
    return out + "0\r\n\r\n";
  }
  // An empty POST or PUT still announces Content-Length: 0; other empty requests carry no length.
  if (!framed && (!request.body.empty() || request.method == "POST" || request.method == "PUT")) {
    out += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  }
  return out + "\r\n" + request.body;
}

Http1Client::Http1Client(std::uint16_t port, asio::ip::address_v4 from) : socket_(io_) {
  boost::system::error_code ec;
  socket_.open(tcp::v4(), ec);
  // Port 0 lets the system pick the source port; each step runs only when the one before it
  // succeeded.
  if (!ec) socket_.bind(tcp::endpoint(from, 0), ec);
  if (!ec) socket_.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  connected_ = !ec;
  if (!connected_) return;
  // A hung receiver fails the test instead of blocking it forever.
  timeval limit{30, 0};
  ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void Http1Client::send(std::string_view bytes) {
  boost::system::error_code ec;
  asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ec);
}

WireResponse Http1Client::read(bool head) {
  http::response_parser<http::string_body> parser;
  // Lifts the body size limit so large answers parse whole; skip tells the parser that a HEAD
  // answer has no body despite its Content-Length.
  parser.body_limit(boost::none);
  parser.skip(head);
  boost::system::error_code ec;
  http::read(socket_, buffer_, parser, ec);
  WireResponse out;
  if (ec) return out;
  const auto& res = parser.get();
  out.status = res.result_int();
  for (const auto& field : res) out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  out.body = res.body();
  return out;
}

WireResponse Http1Client::read_final(bool head) {
  bool continued = false;
  // Reads at most eight answers, and each interim 100 marks the final answer as continued; more
  // interim answers than that yield an empty response.
  for (int i = 0; i < 8; ++i) {
    WireResponse r = read(head);
    if (r.status != 100) {
      r.continued = continued;
      return r;
    }
    continued = true;
  }
  return {};
}

void Http1Client::shutdown_send() {
  boost::system::error_code ec;
  socket_.shutdown(tcp::socket::shutdown_send, ec);
}

bool Http1Client::closed_by_peer() {
  char byte;
  boost::system::error_code ec;
  for (;;) {
    // Reads and drops one byte at a time. End of stream or a reset means closed; any other error,
    // such as the receive timeout, means not.
    socket_.read_some(asio::buffer(&byte, 1), ec);
    if (ec == asio::error::eof || ec == asio::error::connection_reset) return true;
    if (ec) return false;
  }
}

bool Http1Client::closed_within(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  for (;;) {
    // Rounded up so that a remainder under a millisecond still waits in poll; a poll timeout or
    // error just loops back to this check.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{socket_.native_handle(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char scratch[4096];
    const auto n = ::recv(socket_.native_handle(), scratch, sizeof scratch, 0);
    // A recv of 0 is an orderly close; received data is dropped and the wait goes on.
    if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
  }
}

WireResponse Http1Transport::exchange(std::uint16_t port, const WireRequest& request) {
  Http1Client client(port);
  client.send(http1_request_bytes(request));
  return client.read_final(request.method == "HEAD");
}

}  // namespace kestrova::receiver::testing_support
