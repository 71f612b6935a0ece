#pragma once
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace kestrova {

/// The files the page may load as media during this run, keyed by the exact
/// path texts it may ask for. Nothing beneath a granted folder is granted.
/// Safe to use from any thread.
class MediaGrants {
 public:
  /// Lets `rebuilt` and `canonical` be asked for; both serve the file at
  /// `canonical`. A later grant of the same text replaces the earlier one.
  void allow(std::string_view rebuilt, std::string_view canonical);
  /// The file to serve for the requested path, if that exact text was granted.
  std::optional<std::string> file_for(std::string_view requested) const;

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::string, std::less<>> files_;
};

}  // namespace kestrova
