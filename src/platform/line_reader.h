#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/readable_pipe.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace kestrova {

/// The next line of `pipe` without its line end ("\n", or "\r\n"); a last line
/// without a line feed still counts. Nothing at the end of the stream or on a
/// read error. `buffer` carries what was read past the line to the next call.
boost::asio::awaitable<std::optional<std::string>> read_line(boost::asio::readable_pipe& pipe, std::string& buffer);

/// Standard error line by line, each line followed by one line feed, until the
/// text has grown beyond `cap` bytes (checked after each line), the stream
/// ends or a read fails; then the pipe is closed for good, so a chatty child
/// cannot make the text grow without bound.
boost::asio::awaitable<std::string> read_error_lines(boost::asio::readable_pipe& pipe, std::size_t cap);

/// The cap of `read_error_lines` for the error output the media commands quote.
inline constexpr std::size_t kErrorTextCap = 8192;

}  // namespace kestrova
