#pragma once
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>

#include <stdexcept>

namespace kestrova::receiver {

/// Beast's request parser with two differences. A trailer field is refused:
/// no route reads one, and Beast keeps a trailer in memory whole before it
/// parses it. A field Beast cannot store (a value of 64 KiB or more) is a
/// parse error: Beast throws for it from inside the read, where no
/// connection could catch it.
class Http1Parser final : public boost::beast::http::request_parser<boost::beast::http::buffer_body> {
 public:
  /// Whether the parse failed on a trailer field.
  bool trailer_refused() const { return trailer_refused_; }

 private:
  void on_field_impl(boost::beast::http::field name, boost::beast::string_view name_string,
                     boost::beast::string_view value, boost::beast::error_code& ec) override {
    if (is_header_done()) {
      trailer_refused_ = true;
      ec = boost::beast::http::error::bad_field;
      return;
    }
    try {
      get().insert(name, name_string, value);
    } catch (const std::length_error&) {
      ec = boost::beast::http::error::header_limit;
    }
  }

  bool trailer_refused_ = false;
};

}  // namespace kestrova::receiver
