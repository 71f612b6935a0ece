#pragma once
// Requests and answers as a phone sees them, independent of the transport
// that carries them, so one table of cases can run over each transport.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::receiver::testing_support {

struct WireRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  /// Send the body in pieces of this size (HTTP/1.1: chunked transfer
  /// coding); 0 sends it whole with its length.
  std::size_t piece = 0;
};

struct WireResponse {
  unsigned status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool continued = false;  ///< an interim "100 Continue" came first

  /// The first value of a header (name without regard to case).
  std::optional<std::string> header(std::string_view name) const;
};

/// Carries one request to a receiver on 127.0.0.1 and brings its answer back.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual WireResponse exchange(std::uint16_t port, const WireRequest& request) = 0;
};

}  // namespace kestrova::receiver::testing_support
