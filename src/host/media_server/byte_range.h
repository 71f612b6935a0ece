#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

/// Which bytes of a file an answer carries.
struct BodyPlan {
  enum class Kind {
    Whole,          ///< 200: no usable Range header
    Part,           ///< 206: one satisfiable range
    Unsatisfiable,  ///< 416: the range lies beyond the file
  };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

/// Plans the answer to a request with the Range header `range` (nothing when
/// absent) for a file of `size` bytes. One byte range ("a-b", "a-", "-n") is
/// honoured; a malformed header, another unit or several ranges get the whole
/// file, as HTTP lets a server ignore a Range it does not serve.
BodyPlan plan_body(std::optional<std::string_view> range, std::uint64_t size);

/// The Content-Range value of a Part ("bytes a-b/size") or an Unsatisfiable
/// plan ("bytes */size"); empty for Whole.
std::string content_range(const BodyPlan& plan, std::uint64_t size);

}  // namespace kestrova
