/*
 * Builds the phone's requests and expected answers for receiver tests. JSON bodies are joined as
 * strings in a fixed key order, the request builders produce WireRequests for the session,
 * manifest, file and complete routes, and with_token swaps the token placeholders in just before
 * sending. pattern supplies repeatable test bytes and sha_of their hex SHA-256 digest.
 */
#include "commands/receiver/testing/requests.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "commands/receiver/state/sha256.h"

namespace kestrova::receiver::testing_support {

std::string sha_of(const std::string& bytes) {
  Sha256 h;
  h.update(bytes.data(), bytes.size());
  return h.hex_digest();
}

std::string pattern(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  std::uint32_t x = seed;
  for (auto& c : out) {
    // A linear congruential step; each byte is the top eight bits, which vary more than the low
    // ones. With seed 7 the first x is 1025555898, giving byte 61.
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

std::string file_json(const AnnouncedFile& f) {
  // Values are inserted without JSON escaping, so they must not hold quotes or backslashes.
  return R"({"id":")" + f.id + R"(","kind":")" + f.kind + R"(","file_uuid":")" + f.file_uuid + R"(","name":")" +
         f.name + R"(","size":)" + std::to_string(f.size) + R"(,"sha256":")" + f.sha256 + R"("})";
}

std::string manifest_json(const std::vector<AnnouncedFile>& files) {
  std::string out = R"({"files":[)";
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A comma goes before every entry but the first; an empty list gives {"files":[]}.
    if (i) out += ",";
    out += file_json(files[i]);
  }
  return out + "]}";
}

WireRequest post_json(std::string target, std::string body, Headers headers) {
  return {"POST", std::move(target), std::move(headers), std::move(body)};
}
WireRequest session(std::string body, Headers headers) {
  return post_json("/v1/session", std::move(body), std::move(headers));
}
WireRequest manifest(std::string body, Headers headers) {
  return post_json("/v1/manifest", std::move(body), std::move(headers));
}
WireRequest manifest(const std::vector<AnnouncedFile>& files) { return manifest(manifest_json(files)); }
WireRequest put(const std::string& id, const std::string& query, std::string body, std::size_t piece,
                Headers headers) {
  // The "?" is added even for an empty query, giving "/v1/file/v1?".
  return {"PUT", "/v1/file/" + id + "?" + query, std::move(headers), std::move(body), piece};
}
WireRequest put_at(const std::string& id, std::uint64_t offset, std::string body, std::size_t piece) {
  return put(id, "offset=" + std::to_string(offset), std::move(body), piece);
}
WireRequest offset_of(const std::string& id, Headers headers) {
  return {"GET", "/v1/file/" + id + "/offset", std::move(headers), {}};
}
WireRequest complete(Headers headers) { return {"POST", "/v1/complete", std::move(headers), {}}; }
WireRequest bare(std::string method, std::string target) { return {std::move(method), std::move(target), {}, {}}; }

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // When the file cannot be opened nothing is inserted and the result stays empty.
  s << in.rdbuf();
  return s.str();
}

std::string offset_reply(bool done, std::uint64_t offset) {
  // offset_reply(true, 5) gives {"done":true,"offset":5}.
  return std::string(R"({"done":)") + (done ? "true" : "false") + R"(,"offset":)" + std::to_string(offset) + "}";
}

namespace {

std::string fill(std::string text, const std::string& token) {
  std::string upper = token;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"{token}", token}, {"{TOKEN}", upper}}) {
    // The search resumes after the inserted text, so a token holding a placeholder is not expanded
    // again; "{token}/{TOKEN}" with token "ab" becomes "ab/AB".
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

}  // namespace

WireRequest with_token(WireRequest request, const std::string& token) {
  request.target = fill(request.target, token);
  request.body = fill(request.body, token);
  // Header values are filled but header names and the method are not.
  for (auto& [name, value] : request.headers) value = fill(value, token);
  return request;
}

}  // namespace kestrova::receiver::testing_support
