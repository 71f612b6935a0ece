#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

/// The run-time list of local files the web view may load as media. It only
/// grows: a grant lasts until the process ends.
class MediaAllowList {
 public:
  virtual ~MediaAllowList() = default;
  /// Lets the page request the file under `rebuilt` and under `canonical`;
  /// both are served from `canonical` as resolved now. Answers the host's
  /// error text when it cannot serve media at all.
  virtual std::optional<std::string> allow(std::string_view rebuilt, std::string_view canonical) = 0;
};

}  // namespace kestrova
