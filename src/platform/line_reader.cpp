/*
 * Reads a pipe line by line in coroutines: read_line takes one line out of a caller-kept buffer
 * that carries bytes read past that line, and read_error_lines loops over it up to a cap and then
 * closes the pipe.
 */
#include "platform/line_reader.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <utility>

namespace kestrova {

namespace asio = boost::asio;

asio::awaitable<std::optional<std::string>> read_line(asio::readable_pipe& pipe, std::string& buffer) {
  auto [ec, n] =
      co_await asio::async_read_until(pipe, asio::dynamic_buffer(buffer), '\n', asio::as_tuple(asio::use_awaitable));
  std::string line;
  if (ec) {
    // At end of stream, bytes left in the buffer form an unterminated last line; an empty buffer
    // there means nothing is left.
    if (ec != asio::error::eof || buffer.empty()) co_return std::nullopt;
    line = std::exchange(buffer, {});
    co_return line;
  }
  // n counts up to and including the '\n', so n - 1 drops the line feed and erasing n leaves only
  // bytes of later lines.
  line = buffer.substr(0, n - 1);
  buffer.erase(0, n);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  co_return line;
}

asio::awaitable<std::string> read_error_lines(asio::readable_pipe& pipe, std::size_t cap) {
  std::string text;
  std::string buffer;
  while (auto line = co_await read_line(pipe, buffer)) {
    text += *line;
    text += '\n';
    if (text.size() > cap) break;
  }
  boost::system::error_code ignored;
  pipe.close(ignored);
  co_return text;
}

}  // namespace kestrova
