#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrova::receiver {

/// Body of POST /v1/session.
struct SessionReq {
  std::string token;
};

/// One announced file; the field order is the order of the array form and the
/// order in which a missing key is named.
struct ManifestFile {
  std::string id;
  std::string kind;
  std::string file_uuid;
  std::string name;
  std::uint64_t size = 0;
  std::string sha256;
};

/// Body of POST /v1/manifest.
struct ManifestReq {
  std::vector<ManifestFile> files;
};

/// Why a JSON body does not decode. Malformed JSON (`syntax`) answers 400,
/// well-formed JSON of the wrong shape answers 422. `detail` is what the phone
/// reads after the fixed sentence: an optional path, the message and the
/// position ("files[1]: missing field `sha256` at line 1 column 80").
struct JsonFault {
  bool syntax = false;
  std::string detail;
};

template <class Record>
using Decoded = std::variant<Record, JsonFault>;

/// Decodes a whole body. The bytes come from the network before the token is
/// checked, so decoding is bounded by the input: no recursion into values that
/// are skipped, whatever their nesting.
Decoded<SessionReq> decode_session_req(std::string_view body);
Decoded<ManifestReq> decode_manifest_req(std::string_view body);

}  // namespace kestrova::receiver
