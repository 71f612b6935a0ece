#pragma once
// Builders of the phone's requests for tests. "{token}" in a header, target
// or body stands for the receiver's token until `with_token` fills it in.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "commands/receiver/testing/wire.h"

namespace kestrova::receiver::testing_support {

inline constexpr std::size_t kMiB = 1024 * 1024;
inline const std::string kHelloSha = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

using Headers = std::vector<std::pair<std::string, std::string>>;
inline const Headers kWithToken{{"x-kest-token", "{token}"}};
inline const Headers kJsonWithToken{{"Content-Type", "application/json"}, {"x-kest-token", "{token}"}};

/// An announced file; by default the five bytes "hello" as rec1/clip.mp4.
struct AnnouncedFile {
  std::string id = "v1";
  std::string kind = "video";
  std::string file_uuid = "rec1";
  std::string name = "clip.mp4";
  std::uint64_t size = 5;
  std::string sha256 = kHelloSha;
};

std::string sha_of(const std::string& bytes);
/// Bytes that differ from one position to the next, so a misplaced piece
/// changes the digest.
std::string pattern(std::size_t size, unsigned seed = 7);

std::string file_json(const AnnouncedFile& f);
std::string manifest_json(const std::vector<AnnouncedFile>& files);

WireRequest post_json(std::string target, std::string body, Headers headers = kJsonWithToken);
WireRequest session(std::string body, Headers headers = {{"Content-Type", "application/json"}});
WireRequest manifest(std::string body, Headers headers = kJsonWithToken);
WireRequest manifest(const std::vector<AnnouncedFile>& files);
WireRequest put(const std::string& id, const std::string& query, std::string body, std::size_t piece = 0,
                Headers headers = kWithToken);
WireRequest put_at(const std::string& id, std::uint64_t offset, std::string body, std::size_t piece = 0);
WireRequest offset_of(const std::string& id, Headers headers = kWithToken);
WireRequest complete(Headers headers = kWithToken);
WireRequest bare(std::string method, std::string target);

/// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

/// The answer of the upload and offset routes.
std::string offset_reply(bool done, std::uint64_t offset);

/// `request` with "{token}" (and "{TOKEN}", the token in capitals) filled in.
WireRequest with_token(WireRequest request, const std::string& token);

}  // namespace kestrova::receiver::testing_support
