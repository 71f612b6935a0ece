/*
 * Builds the table of named protocol cases for the receiver's HTTP routes and runs one case
 * against a fresh receiver through a given transport. Each group function returns ProtocolCase
 * rows that hold an optional disk setup, the steps sent beforehand with their statuses, the
 * request, and the expected status, content type, body, headers, events and file check.
 * protocol_cases joins the groups into one list, and run_protocol_case starts a ReceiverHarness,
 * prepares the disk, replays the steps, drains their events and then compares the answer to the
 * request. Expected bodies and events may hold the placeholders {uuid}, {media} and {count}, which
 * matches turns into a regular expression. check_progress_gaps also checks the spacing of the
 * progress counts in the events of that one request.
 */
#include "commands/receiver/testing/protocol_cases.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "commands/receiver/testing/receiver_harness.h"
#include "commands/receiver/testing/requests.h"

namespace kestrova::receiver::testing_support {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Compared as exact text with the answer's content-type header, so a charset or any other
// parameter would make the comparison fail.
const std::string kJsonType = "application/json";
// The content type expected on every refusal row built by `refused` in extraction_cases and on the
// text refusals in token_cases.
const std::string kTextType = "text/plain; charset=utf-8";

// Joins already-built item texts with commas inside the accepted array. An empty list gives
// {"accepted":[]}, which is what an empty manifest is answered with.
std::string accepted(const std::vector<std::string>& items) {
  std::string out = R"({"accepted":[)";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ",";
    out += items[i];
  }
  return out + "]}";
}
// Key order is fixed as done, id, offset because answers are compared as text, not as parsed JSON;
// item("v1", false, 0) gives {"done":false,"id":"v1","offset":0}.
std::string item(const std::string& id, bool done, std::uint64_t offset) {
  return std::string(R"({"done":)") + (done ? "true" : "false") + R"(,"id":")" + id + R"(","offset":)" +
         std::to_string(offset) + "}";
}
// Takes the name separately from `f` because the server may cut the announced name down, and the
// event carries the name it actually uses.
std::string meta_json(const AnnouncedFile& f, const std::string& safe_name) {
  return R"({"file_uuid":")" + f.file_uuid + R"(","id":")" + f.id + R"(","kind":")" + f.kind + R"(","name":")" +
         safe_name + R"(","size":)" + std::to_string(f.size) + "}";
}
// Each file object is built by meta_json and the objects are joined with commas, following the
// same pattern as `accepted`.
std::string manifest_event(const std::vector<std::pair<AnnouncedFile, std::string>>& files) {
  std::string out = R"(transfer://manifest {"files":[)";
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i) out += ",";
    out += meta_json(files[i].first, files[i].second);
  }
  return out + "]}";
}
// Single-file form for rows whose name is used on disk exactly as it was announced.
std::string manifest_event(const AnnouncedFile& f) { return manifest_event({{f, f.name}}); }
// Takes `received` as text so that a row can pass kAnyCount instead of a number and let matches
// accept any digits there.
std::string progress_event(const std::string& id, const std::string& received, std::uint64_t size) {
  return R"(transfer://progress {"id":")" + id + R"(","received":)" + received + R"(,"size":)" + std::to_string(size) +
         "}";
}
// Numeric form, for counts that the row knows exactly, such as the final count that equals the
// size.
std::string progress_event(const std::string& id, std::uint64_t received, std::uint64_t size) {
  return progress_event(id, std::to_string(received), size);
}
/// Where a progress event falls depends on how the bytes arrived; the gaps
/// between events are checked apart (`check_progress_gaps`).
const std::string kAnyCount = "{count}";
// The path starts with the {media} placeholder, which matches replaces with the harness's media
// directory. The rest of the path is the file_uuid folder followed by the safe name.
std::string file_done_event(const AnnouncedFile& f, const std::string& safe_name) {
  return R"(transfer://file-done {"file_uuid":")" + f.file_uuid + R"(","id":")" + f.id + R"(","kind":")" + f.kind +
         R"(","name":")" + safe_name + R"(","path":"{media}/)" + f.file_uuid + "/" + safe_name + R"("})";
}
// Done event for a file whose announced name is stored unchanged.
std::string file_done_event(const AnnouncedFile& f) { return file_done_event(f, f.name); }

// Creates the parent folders first, so that setups can place files under nested paths such as
// rec1/ inside a media directory that is still empty.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the receiver looks at the file.
  std::ofstream(path, std::ios::binary) << bytes;
}
// Returns a setup that run_protocol_case calls with the media directory before any request is
// sent. Both strings are moved into the closure so that it outlives this call.
std::function<void(const fs::path&)> disk_file(std::string relative, std::string bytes) {
  return [relative = std::move(relative), bytes = std::move(bytes)](const fs::path& media) {
    write_file(media / relative, bytes);
  };
}

// Builds the text of a 400 answer for a body that is not well-formed JSON; the detail includes the
// position.
std::string json_refusal(const std::string& detail) { return "Failed to parse the request body as JSON: " + detail; }
// Builds the text of a 422 answer for JSON that is well formed but does not fit the expected
// record.
std::string data_refusal(const std::string& detail) {
  return "Failed to deserialize the JSON body into the target type: " + detail;
}
// Builds the text of a 400 answer for a PUT query that the receiver cannot parse.
std::string query_refusal(const std::string& detail) { return "Failed to deserialize query string: " + detail; }
std::string column(std::size_t at) { return " at line 1 column " + std::to_string(at); }

// Each group below returns rows; the names become test names.

std::vector<ProtocolCase> route_cases() {
  // Default-constructed file, used by the HEAD rows that need an announced id.
  const AnnouncedFile v1;
  // A valid session body is used here so that only the slash at the end of the target can explain
  // the 404.
  WireRequest trailing_slash = session(R"({"token":"{token}"})");
  trailing_slash.target = "/v1/session/";
  // Each 405 row also checks the allow header, which lists the methods the path accepts. The HEAD
  // row expects an empty body while content-length still equals the length of the GET answer,
  // offset_reply(false, 0).
  return {
      {.name = "GetOnSessionIs405", .request = bare("GET", "/v1/session"), .status = 405,
       .headers = {{"allow", "POST"}}},
      {.name = "PostOnOffsetIs405", .request = bare("POST", "/v1/file/x/offset"), .status = 405,
       .headers = {{"allow", "GET,HEAD"}}},
      {.name = "GetOnUploadIs405", .request = bare("GET", "/v1/file/x"), .status = 405, .headers = {{"allow", "PUT"}}},
      {.name = "OptionsOnManifestIs405", .request = bare("OPTIONS", "/v1/manifest"), .status = 405,
       .headers = {{"allow", "POST"}}},
      {.name = "HeadOnCompleteIs405", .request = bare("HEAD", "/v1/complete"), .status = 405,
       .headers = {{"allow", "POST"}}},
      {.name = "TrailingSlashIs404", .request = trailing_slash, .status = 404},
      {.name = "UpperCaseVIs404", .request = bare("POST", "/V1/session"), .status = 404},
      {.name = "BarePrefixIs404", .request = bare("GET", "/v1/"), .status = 404},
      {.name = "RootIs404", .request = bare("GET", "/"), .status = 404},
      {.name = "TwoSegmentsNotOffsetIs404", .request = bare("GET", "/v1/file/a/b"), .status = 404},
      {.name = "EmptyIdIs404", .request = bare("GET", "/v1/file//offset"), .status = 404},
      {.name = "HeadOnOffsetIsGetWithoutBody", .before = {{manifest({v1})}},
       .request = {"HEAD", "/v1/file/v1/offset", kWithToken, {}}, .content_type = kJsonType, .body = "",
       .headers = {{"content-length", std::to_string(offset_reply(false, 0).size())}}},
      {.name = "HeadOnOffsetWithWrongToken", .before = {{manifest({v1})}},
       .request = {"HEAD", "/v1/file/v1/offset", {{"x-kest-token", "nope"}}, {}}, .status = 401},
  };
}

// Rows on the token header. The last three show that a malformed body, a missing content type and
// a bad query are refused with 400 or 415 before a missing token could give 401.
std::vector<ProtocolCase> token_cases() {
  // Default file, announced by the manifest rows and by the upload row that sends a wrong token.
  const AnnouncedFile v1;
  // The header name matches in any case, but the value must match exactly. Only the first
  // x-kest-token header is read, so a correct second copy does not help. A control byte in the
  // value is refused with 400 before the token is compared.
  return {
      {.name = "ManifestWithoutTokenIs401", .request = manifest(manifest_json({v1}), {{"Content-Type", kJsonType}}),
       .status = 401, .events = Lines{}},
      {.name = "TokenHeaderNameIgnoresCase",
       .request = manifest(manifest_json({v1}), {{"Content-Type", kJsonType}, {"X-Kest-Token", "{token}"}}),
       .content_type = kJsonType, .body = accepted({item("v1", false, 0)})},
      {.name = "UpperCaseTokenIs401", .request = complete({{"x-kest-token", "{TOKEN}"}}), .status = 401},
      {.name = "OnlyFirstTokenHeaderCounts",
       .request = complete({{"x-kest-token", "wrong"}, {"x-kest-token", "{token}"}}), .status = 401},
      {.name = "TokenWithHighByteIs401", .request = complete({{"x-kest-token", "{token}\x80"}}), .status = 401},
      {.name = "TokenWithControlByteIsRefusedByParser", .request = complete({{"x-kest-token", "ab\x01" "cd"}}),
       .status = 400},
      {.name = "CompleteWithoutTokenIs401", .request = complete({}), .status = 401, .events = Lines{}},
      {.name = "OffsetWithWrongTokenOfUnknownIdIs401", .request = offset_of("zz", {{"x-kest-token", "x"}}),
       .status = 401},
      {.name = "UploadWithWrongTokenTouchesNothing", .before = {{manifest({v1})}},
       .request = put("v1", "offset=0", "hello", 0, {{"x-kest-token", "x"}}), .status = 401, .events = Lines{},
       .check = [](const fs::path& media) { EXPECT_FALSE(fs::exists(media / "rec1/clip.mp4.part")); }},
      {.name = "UploadOfUnknownIdWithWrongTokenIs401", .request = put("zz", "offset=0", "", 0, {}), .status = 401},
      {.name = "BadBodyWinsOverMissingToken", .request = manifest("{", {{"Content-Type", kJsonType}}),
       .status = 400, .content_type = kTextType, .body = json_refusal("EOF while parsing an object at line 1 column 1")},
      {.name = "MissingContentTypeWinsOverMissingToken", .request = manifest(manifest_json({v1}), {}), .status = 415,
       .content_type = kTextType, .body = "Expected request with `Content-Type: application/json`"},
      {.name = "BadQueryWinsOverMissingToken", .request = put("v1", "x=1", "", 0, {}), .status = 400,
       .content_type = kTextType, .body = query_refusal("missing field `offset`")},
  };
}

// The session route takes its token from the JSON body only. A token in the header is not read,
// and a query string is ignored. The body may also be a one-element array instead of an object.
std::vector<ProtocolCase> session_cases() {
  return {
      {.name = "SessionOpensWithBodyToken", .request = session(R"({"token":"{token}"})"), .content_type = kJsonType,
       .body = R"({"protocol":"kestrova-link/v1","session_id":"{uuid}"})"},
      {.name = "SessionIgnoresHeaderToken",
       .request = session(R"({"token":"nope"})", {{"Content-Type", kJsonType}, {"x-kest-token", "{token}"}}),
       .status = 401},
      {.name = "SessionIgnoresQuery", .request = post_json("/v1/session?x=1", R"({"token":"{token}"})", {{"Content-Type", kJsonType}}),
       .content_type = kJsonType, .body = R"({"protocol":"kestrova-link/v1","session_id":"{uuid}"})"},
      {.name = "SessionArrayForm", .request = session(R"(["{token}"])"), .content_type = kJsonType,
       .body = R"({"protocol":"kestrova-link/v1","session_id":"{uuid}"})"},
  };
}

// Rows on how bodies, content types, queries and path ids are taken apart before any handler runs,
// including the exact refusal texts and the positions they report.
std::vector<ProtocolCase> extraction_cases() {
  // Filled by the helpers below and by direct pushes, in the order the rows appear here.
  std::vector<ProtocolCase> rows;
  // Every refused row expects text/plain and an empty event list (Lines{}), so the receiver must
  // emit no event at all. A row that leaves events unset is not checked for events.
  const auto refused = [&](std::string name, WireRequest request, unsigned status, std::string body) {
    rows.push_back({.name = std::move(name), .request = std::move(request), .status = status,
                    .content_type = kTextType, .body = std::move(body), .events = Lines{}});
  };
  // Rows whose content type is not exactly application/json but is still taken as JSON, so the
  // session opens.
  const auto session_ok = [&](std::string name, std::string type) {
    rows.push_back({.name = std::move(name), .request = session(R"({"token":"{token}"})", {{"Content-Type", type}}),
                    .content_type = kJsonType, .body = R"({"protocol":"kestrova-link/v1","session_id":"{uuid}"})"});
  };
  // The same 415 text is expected for a missing type, a wrong type and a type with text after it.
  const std::string type_refusal = "Expected request with `Content-Type: application/json`";

  // An empty object parses as JSON but lacks the field, so it gives 422 rather than 400.
  refused("EmptyObjectLacksToken", session("{}"), 422, data_refusal("missing field `token` at line 1 column 2"));
  // An empty body is refused at column 0, before any character has been read.
  refused("EmptyBody", session(""), 400, json_refusal("EOF while parsing a value at line 1 column 0"));
  // An empty array is the array form with too few elements, so it is a 422 length error.
  refused("EmptyArrayIsTooShort", session("[]"), 422,
          data_refusal("invalid length 0, expected struct SessionReq with 1 element at line 1 column 2"));
  // An array of two is not a length error: the parser stops after the first element and reports
  // the rest as trailing characters, which gives 400.
  refused("ArrayOfTwoIsTooLong", session(R"(["a","b"])"), 400, json_refusal("trailing characters at line 1 column 6"));
  refused("NoContentType", session(R"({"token":"{token}"})", {}), 415, type_refusal);
  refused("TextJsonType", session(R"({"token":"{token}"})", {{"Content-Type", "text/json"}}), 415, type_refusal);
  refused("TextPlainType", session(R"({"token":"{token}"})", {{"Content-Type", "text/plain"}}), 415, type_refusal);
  // Text after the media type, even after a blank, makes the type unacceptable.
  refused("TypeWithTrailingBlank", session(R"({"token":"{token}"})", {{"Content-Type", "application/json x"}}), 415,
          type_refusal);
  // Parameters after the type are allowed.
  session_ok("JsonWithCharset", "application/json; charset=utf-8");
  // The type is compared without regard to case.
  session_ok("JsonInCapitals", "APPLICATION/JSON");
  // A +json suffix on another type is accepted as JSON.
  session_ok("JsonSuffix", "application/vnd.example+json");

  refused("TokenOfWrongKindOnSecondLine", session("{\n  \"token\": 5\n}"), 422,
          data_refusal("token: invalid type: integer `5`, expected a string at line 2 column 12"));
  refused("TrailingCommaInObject", session(R"({"token":"x",})"), 400, json_refusal("trailing comma at line 1 column 14"));
  refused("MissingColon", session(R"({"token" "x"})"), 400, json_refusal("expected `:` at line 1 column 10"));
  refused("MissingCommaBetweenKeys", session(R"({"token":"x" "y":1})"), 400,
          json_refusal("expected `,` or `}` at line 1 column 14"));
  refused("TrailingContent", session(R"({"token":"x"} x)"), 400, json_refusal("trailing characters at line 1 column 15"));
  // An ignored key is still parsed in full, so a bad escape inside its value refuses the whole
  // body. The path in the message names the key n.
  refused("BadEscapeInIgnoredValue", session(R"({"token":"x","n":"\q"})"), 400,
          json_refusal("n: invalid escape at line 1 column 20"));
  refused("TokenIsNull", session(R"({"token":null})"), 422,
          data_refusal("token: invalid type: null, expected a string at line 1 column 13"));
  refused("RecordIsAString", session(R"("x")"), 422,
          data_refusal("invalid type: string \"x\", expected struct SessionReq at line 1 column 3"));
  // The raw 0x01 byte inside a string is refused by the parser, while the same byte in a header
  // value is refused by the HTTP parser in token_cases.
  refused("ControlCharacterInString", session("{\"token\":\"a\x01\"}"), 400,
          json_refusal("token: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"));
  refused("LoneSurrogate", session(R"({"token":"\udc00"})"), 400,
          json_refusal("token: lone leading surrogate in hex escape at line 1 column 16"));
  refused("MisspeltTrue", session(R"({"token":tru})"), 400, json_refusal("token: expected ident at line 1 column 13"));
  {
    // 100000 opening and 100000 closing brackets in a key that is not read. The session still
    // opens, so nesting depth in an ignored value does not refuse the request.
    std::string deep = R"({"token":"{token}","note":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    rows.push_back({.name = "DeeplyNestedIgnoredValue", .request = session(deep), .content_type = kJsonType,
                    .body = R"({"protocol":"kestrova-link/v1","session_id":"{uuid}"})"});
  }

  // Default file, reused and adjusted by the manifest rows below.
  const AnnouncedFile v1;
  {
    // The empty manifest is padded with blanks to exactly 2 * kMiB bytes, which is still valid
    // JSON and sits right at the body limit.
    std::string body = manifest_json({});
    body += std::string(2 * kMiB - body.size(), ' ');
    rows.push_back({.name = "ManifestOfExactlyTwoMiB", .request = manifest(body), .content_type = kJsonType,
                    .body = accepted({})});
    // One blank more crosses the limit, and the request is refused with 413 before any parsing.
    refused("ManifestOneByteOverTwoMiB", manifest(body + " "), 413,
            "Failed to buffer the request body: length limit exceeded");
    // The same oversized body goes out in 64 KiB pieces without a declared length, so the limit
    // must also hold while the body is still arriving.
    WireRequest chunked = manifest(body + " ");
    chunked.piece = 64 * 1024;
    refused("ChunkedManifestOneByteOverTwoMiB", chunked, 413, "Failed to buffer the request body: length limit exceeded");
  }
  {
    // A second file with its own id, so that the missing field is reported for files[1] and not
    // for files[0].
    AnnouncedFile lacking = v1;
    lacking.id = "v2";
    std::string second = file_json(lacking);
    // The erase runs from the comma before "sha256" up to, but not including, the closing brace.
    // This relies on sha256 being the last key that file_json writes.
    const auto sha = second.find(R"(,"sha256")");
    second.erase(sha, second.size() - 1 - sha);
    const std::string body = R"({"files":[)" + file_json(v1) + "," + second + "]}";
    // body.size() - 2 is the 1-based column of the second file's closing brace, the point at which
    // the missing field is noticed.
    refused("SecondFileLacksSha", manifest(body), 422,
            data_refusal("files[1]: missing field `sha256`" + column(body.size() - 2)));
    // This file lacks both kind and size, but only kind is named. Only the first missing field is
    // reported.
    const std::string both = R"({"files":[{"id":"a","file_uuid":"r","name":"n","sha256":"s"}]})";
    refused("FirstMissingFieldIsNamed", manifest(both), 422,
            data_refusal("files[0]: missing field `kind`" + column(both.size() - 2)));
  }
  // A single file whose size is the given text placed there as it stands, so numbers, strings and
  // exponents can all be tried.
  const auto size_body = [](const std::string& size) {
    return R"({"files":[{"id":"a","kind":"video","file_uuid":"r","name":"n","size":)" + size + R"(,"sha256":"s"}]})";
  };
  // The reported column is the 1-based position of the last character of the size. For "-1" that
  // is the column of the 1.
  const auto size_refusal = [&](std::string name, const std::string& size, const std::string& message) {
    const std::string body = size_body(size);
    refused(std::move(name), manifest(body), 422,
            data_refusal("files[0].size: " + message + column(body.find(size) + size.size())));
  };
  size_refusal("NegativeSize", "-1", "invalid value: integer `-1`, expected u64");
  size_refusal("FractionalSize", "1.5", "invalid type: floating point `1.5`, expected u64");
  // An exponent makes the value a float, so the message shows 1000.0 instead of the text as it was
  // written.
  size_refusal("ExponentSize", "1e3", "invalid type: floating point `1000.0`, expected u64");
  // One more than the largest u64 is read as a float and reported in exponent form.
  size_refusal("SizeBeyondU64", "18446744073709551616",
               "invalid type: floating point `1.8446744073709552e19`, expected u64");
  size_refusal("SizeAsString", "\"5\"", "invalid type: string \"5\", expected u64");
  {
    AnnouncedFile huge = v1;
    // The largest u64 value is accepted as a size.
    huge.size = 18446744073709551615ull;
    rows.push_back({.name = "LargestSizeIsAccepted", .request = manifest({huge}), .content_type = kJsonType,
                    .body = accepted({item("v1", false, 0)})});
  }
  refused("FilesAsObject", manifest(R"({"files":{}})"), 422,
          data_refusal("files: invalid type: map, expected a sequence at line 1 column 9"));
  refused("FileAsString", manifest(R"({"files":["x"]})"), 422,
          data_refusal("files[0]: invalid type: string \"x\", expected struct ManifestFile at line 1 column 13"));
  {
    // A repeated key within one file is a 422. The column find(...) + 4 points at the closing
    // quote of the second "id".
    const std::string body = R"({"files":[{"id":"a","id":"b"}]})";
    refused("DuplicateKey", manifest(body), 422,
            data_refusal("files[0]: duplicate field `id`" + column(body.find(R"("id":"b")") + 4)));
    // A missing comma inside a file is a syntax error, so the answer is 400. The column is that of
    // the opening quote of "kind".
    const std::string gap = R"({"files":[{"id":"a" "kind":"video"}]})";
    refused("MissingCommaInsideFile", manifest(gap), 400,
            json_refusal("files[0].?: expected `,` or `}`" + column(gap.find(R"("kind")") + 1)));
    // A missing comma between files is reported at the column of the '[' of the second array.
    const std::string between = R"({"files":[["a","video","r","n",1,"s"] ["b"]]})";
    refused("MissingCommaBetweenFiles", manifest(between), 400,
            json_refusal("files: expected `,` or `]`" + column(between.find(R"(["b"])") + 1)));
    // A file written as an array must have exactly six elements. The column is the closing bracket
    // of the short array.
    const std::string short_array = R"({"files":[["a","video"]]})";
    refused("FileArrayTooShort", manifest(short_array), 422,
            data_refusal("files[0]: invalid length 2, expected struct ManifestFile with 6 elements" +
                         column(short_array.size() - 2)));
  }
  {
    // A nested extra key is inserted just after the file object's opening brace. It must be
    // skipped entirely without changing the answer.
    std::string extra = file_json(v1);
    extra.insert(1, R"("note":{"a":[1,{"b":null}],"c":"\u00e9"},)");
    rows.push_back({.name = "ExtraKeyIsIgnored", .request = manifest(R"({"files":[)" + extra + "]}"),
                    .content_type = kJsonType, .body = accepted({item("v1", false, 0)})});
    // The array form lists id, kind, file_uuid, name, size and sha256 in that order.
    rows.push_back({.name = "FileInArrayForm",
                    .request = manifest(R"({"files":[["v1","video","rec1","clip.mp4",5,")" + kHelloSha + R"("]]})"),
                    .content_type = kJsonType, .body = accepted({item("v1", false, 0)})});
  }

  // Refusals for the PUT query: offset must be present once and must be an unsigned integer that
  // fits in 64 bits.
  refused("QueryWithoutOffset", put("v1", "x=1", ""), 400, query_refusal("missing field `offset`"));
  refused("EmptyQuery", put("v1", "", ""), 400, query_refusal("missing field `offset`"));
  refused("OffsetNotANumber", put("v1", "offset=abc", ""), 400, query_refusal("offset: invalid digit found in string"));
  refused("OffsetNegative", put("v1", "offset=-1", ""), 400, query_refusal("offset: invalid digit found in string"));
  refused("OffsetEmpty", put("v1", "offset=", ""), 400, query_refusal("offset: cannot parse integer from empty string"));
  refused("OffsetWithoutValue", put("v1", "offset", ""), 400,
          query_refusal("offset: cannot parse integer from empty string"));
  refused("OffsetTooLarge", put("v1", "offset=18446744073709551616", ""), 400,
          query_refusal("offset: number too large to fit in target type"));
  // A repeated offset is refused even when both values are equal.
  refused("OffsetTwice", put("v1", "offset=1&offset=1", ""), 400, query_refusal("duplicate field `offset`"));
  // %FF decodes to a byte that is not valid UTF-8, so the path id is refused before any lookup, on
  // both the upload route and the offset route.
  refused("IdNotUtf8", put("%FF", "x=1", ""), 400, "Invalid URL: Invalid UTF-8 in `id`");
  refused("OffsetRouteIdNotUtf8", offset_of("%FF"), 400, "Invalid URL: Invalid UTF-8 in `id`");
  // A query that decodes reaches the handler: 409 because nothing is held yet.
  rows.push_back({.name = "OffsetWithEscapedPlus", .before = {{manifest({v1})}}, .request = put("v1", "offset=%2B7", ""),
                  .status = 409});
  // Unknown query keys are skipped. Offset 7 against nothing held still gives 409, which shows the
  // handler was reached.
  rows.push_back({.name = "OtherQueryKeysAreIgnored", .before = {{manifest({v1})}},
                  .request = put("v1", "offset=7&note=x", ""), .status = 409});
  {
    // An id containing a blank is announced and then addressed as a%20b. The path is decoded
    // before lookup, and uploading the five bytes of the default file completes it.
    AnnouncedFile spaced = v1;
    spaced.id = "a b";
    rows.push_back({.name = "EscapedIdReachesHandler", .before = {{manifest({spaced})}},
                    .request = put("a%20b", "offset=0", "hello"), .content_type = kJsonType,
                    .body = offset_reply(true, 5)});
  }
  {
    // A query and a body that would be refused elsewhere are added to the offset route. It reads
    // neither, so it still answers the current offset.
    WireRequest offset_with_body = offset_of("v1");
    offset_with_body.target += "?x=1";
    offset_with_body.body = "{not json";
    rows.push_back({.name = "OffsetRouteReadsNoBodyOrQuery", .before = {{manifest({v1})}},
                    .request = offset_with_body, .content_type = kJsonType, .body = offset_reply(false, 0)});
  }
  return rows;
}

// Rows on what a manifest does with each announced file, with what is already on disk and with the
// names and ids it is given.
std::vector<ProtocolCase> manifest_cases() {
  const AnnouncedFile v1;
  // The answer for a single v1 that has nothing on disk: not done, and offset 0.
  const std::string fresh = accepted({item("v1", false, 0)});
  // Disk setups run before the manifest is sent. A final file of the declared length counts as
  // done. A partial file is resumed at its length, unless it is longer than the size, in which
  // case it is removed. When the third file is invalid the manifest is refused with 400, but the
  // two files before it stay announced.
  std::vector<ProtocolCase> rows{
      {.name = "NothingOnDisk", .request = manifest({v1}), .content_type = kJsonType, .body = fresh,
       .events = Lines{manifest_event(v1)}},
      // Found complete by length alone; the page is told once per state.
      {.name = "FinalOfDeclaredLength", .disk = disk_file("rec1/clip.mp4", "HELLO"), .request = manifest({v1}),
       .content_type = kJsonType, .body = accepted({item("v1", true, 5)}),
       .events = Lines{manifest_event(v1), file_done_event(v1)}},
      {.name = "FinalFoundAgainIsNotAnnouncedTwice", .disk = disk_file("rec1/clip.mp4", "HELLO"),
       .before = {{manifest({v1})}}, .request = manifest({v1}), .content_type = kJsonType,
       .body = accepted({item("v1", true, 5)}), .events = Lines{manifest_event(v1)}},
      {.name = "FinalOfOtherLength", .disk = disk_file("rec1/clip.mp4", "hello!"), .request = manifest({v1}),
       .content_type = kJsonType, .body = fresh,
       .check = [](const fs::path& media) { EXPECT_EQ(read_file(media / "rec1/clip.mp4"), "hello!"); }},
      {.name = "EmptyPartIsKept", .disk = disk_file("rec1/clip.mp4.part", ""), .request = manifest({v1}),
       .content_type = kJsonType, .body = fresh,
       .check = [](const fs::path& media) { EXPECT_TRUE(fs::exists(media / "rec1/clip.mp4.part")); }},
      {.name = "PartIsResumed", .disk = disk_file("rec1/clip.mp4.part", "hel"), .request = manifest({v1}),
       .content_type = kJsonType, .body = accepted({item("v1", false, 3)})},
      // The rehashed state must be the one the rest of the upload continues.
      {.name = "ResumedPartCompletes", .disk = disk_file("rec1/clip.mp4.part", "hel"), .before = {{manifest({v1})}},
       .request = put_at("v1", 3, "lo"), .content_type = kJsonType, .body = offset_reply(true, 5),
       .events = Lines{progress_event("v1", 5, 5), file_done_event(v1)},
       .check = [](const fs::path& media) { EXPECT_EQ(read_file(media / "rec1/clip.mp4"), "hello"); }},
      {.name = "PartOfFullSize", .disk = disk_file("rec1/clip.mp4.part", "hello"), .request = manifest({v1}),
       .content_type = kJsonType, .body = accepted({item("v1", false, 5)})},
      {.name = "PartOneByteTooLong", .disk = disk_file("rec1/clip.mp4.part", "hello!"), .request = manifest({v1}),
       .content_type = kJsonType, .body = fresh,
       .check = [](const fs::path& media) { EXPECT_FALSE(fs::exists(media / "rec1/clip.mp4.part")); }},
      // A link under the partial name is never read through, only removed.
      {.name = "UnreadablePartIsRemoved",
       .disk = [](const fs::path& media) {
         // The link target lies outside rec1 and holds content that a resume would pick up if the
         // link were followed.
         write_file(media / "elsewhere", "hel");
         fs::create_directories(media / "rec1");
         // The partial name is a symlink and not a regular file.
         fs::create_symlink("../elsewhere", media / "rec1/clip.mp4.part");
       },
       .request = manifest({v1}), .content_type = kJsonType, .body = fresh,
       .check = [](const fs::path& media) {
         // The link itself must be gone, while the file it pointed to keeps its bytes.
         EXPECT_FALSE(fs::is_symlink(media / "rec1/clip.mp4.part"));
         EXPECT_EQ(read_file(media / "elsewhere"), "hel");
       }},
      {.name = "EmptyList", .request = manifest(R"({"files":[]})"), .content_type = kJsonType, .body = accepted({}),
       .events = Lines{R"(transfer://manifest {"files":[]})"}},
      {.name = "SameIdTwiceKeepsTheSecond", .request = manifest({v1, v1}), .content_type = kJsonType,
       .body = accepted({item("v1", false, 0), item("v1", false, 0)}),
       .events = Lines{manifest_event({{v1, "clip.mp4"}, {v1, "clip.mp4"}})}},
      {.name = "NameWithFoldersIsCut",
       .request = manifest({{.name = "DCIM\\\\Camera/ clip.mp4\\t"}}), .content_type = kJsonType, .body = fresh,
       .events = Lines{manifest_event({{AnnouncedFile{}, "clip.mp4"}})},
       .check = [](const fs::path& media) { EXPECT_TRUE(fs::is_directory(media / "rec1")); }},
      {.name = "BlankNameBecomesFile", .request = manifest({{.name = " \\u3000 "}}), .content_type = kJsonType,
       .body = fresh, .events = Lines{manifest_event({{AnnouncedFile{.name = " \\u3000 "}, "file"}})}},
      {.name = "EmptyIdIsAccepted", .request = manifest({{.id = ""}}), .content_type = kJsonType,
       .body = accepted({item("", false, 0)})},
      {.name = "UpperCaseDigestIsStoredLowerCased",
       .before = {{manifest({{.sha256 = "2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824"}})}},
       .request = put_at("v1", 0, "hello"), .content_type = kJsonType, .body = offset_reply(true, 5)},
      {.name = "NonHexDigestOfRightLengthIsAccepted", .request = manifest({{.sha256 = std::string(64, 'z')}}),
       .content_type = kJsonType, .body = fresh},
      {.name = "ThirdFileInvalidKeepsTheFirstTwo",
       .before = {{manifest({{.id = "a"}, {.id = "b", .name = "b.mp4"}, {.id = "c", .kind = "KEST"}}), 400}},
       .request = offset_of("b"), .content_type = kJsonType, .body = offset_reply(false, 0)},
  };
  // Each of these rows is a one-file manifest refused with 400 and no event.
  const auto invalid = [&](std::string name, AnnouncedFile f) {
    rows.push_back({.name = std::move(name), .request = manifest({f}), .status = 400, .events = Lines{}});
  };
  // Kind is compared with regard to case, so a change of case is enough to refuse it.
  invalid("KindInOtherCase", {.kind = "Kest"});
  invalid("KindInCapitals", {.kind = "VIDEO"});
  // The digest must be exactly 64 characters; one fewer or one more is refused.
  invalid("DigestOf63", {.sha256 = kHelloSha.substr(1)});
  invalid("DigestOf65", {.sha256 = kHelloSha + "0"});
  // file_uuid names a folder under media, so empty, dot, dot-dot and any path separator are
  // refused.
  invalid("EmptyFileUuid", {.file_uuid = ""});
  invalid("DotFileUuid", {.file_uuid = "."});
  invalid("DotDotFileUuid", {.file_uuid = ".."});
  invalid("FileUuidWithSlash", {.file_uuid = "a/b"});
  // The doubled backslash in C++ leaves a JSON escape in the body, so the value holds one
  // backslash.
  invalid("FileUuidWithBackslash", {.file_uuid = "a\\\\b"});
  // A NUL would cut the path short: "..\0x" would act on the parent of media.
  invalid("FileUuidWithNul", {.file_uuid = "..\\u0000x"});
  // A NUL inside the name is refused in the same way as one inside the file_uuid.
  invalid("NameWithNul", {.name = "a\\u0000.mp4"});
  // Both names are cut to clip.mp4 under the same default file_uuid, so the two ids would share
  // one final file.
  rows.push_back({.name = "TwoIdsOnOneFileAreRefused",
                  .request = manifest({{.id = "a", .name = "a/clip.mp4"}, {.id = "b", .name = "b/clip.mp4"}}),
                  .status = 400, .events = Lines{}});
  // One file's partial file must not be another file's final file, in
  // either order of announcement.
  rows.push_back({.name = "PartialNameOfAnAnnouncedFileIsRefused",
                  .before = {{manifest({{.id = "a", .name = "clip.mp4"}})}},
                  .request = manifest({{.id = "b", .name = "clip.mp4.part"}}), .status = 400, .events = Lines{}});
  // The reverse order of the row above: the .part name is announced first, and the plain name is
  // then refused.
  rows.push_back({.name = "FileWhosePartialNameIsAnnouncedIsRefused",
                  .before = {{manifest({{.id = "a", .name = "clip.mp4.part"}})}},
                  .request = manifest({{.id = "b", .name = "clip.mp4"}}), .status = 400, .events = Lines{}});
  {
    // Once a file is done, its name is free: another id finds it complete.
    const AnnouncedFile b{.id = "b"};
    // v1 uploads hello, and b then lands on the same final file of five bytes, so b is answered as
    // done at offset 5 and gets a done event.
    rows.push_back({.name = "DoneFileMayBeAnnouncedUnderAnotherId",
                    .before = {{manifest({v1})}, {put_at("v1", 0, "hello")}}, .request = manifest({b}),
                    .content_type = kJsonType, .body = accepted({item("b", true, 5)}),
                    .events = Lines{manifest_event(b), file_done_event(b)}});
  }
  return rows;
}

// Rows on PUT uploads: chunked and sized bodies, bodies that end early, bodies that are too long,
// wrong digests, offsets that do not match, and what is left on disk afterwards.
std::vector<ProtocolCase> upload_cases() {
  const AnnouncedFile v1;
  std::vector<ProtocolCase> rows;
  {
    // A 10 MiB body announced with its own size and digest.
    const std::string ten = pattern(10 * kMiB);
    const AnnouncedFile big{.size = ten.size(), .sha256 = sha_of(ten)};
    // With events more than 4 MiB - 1 apart and the last at the size, 10 MiB gives three progress
    // events, for example near 4 MiB, near 8 MiB and at 10 MiB, then the done event.
    const Lines events{progress_event("v1", kAnyCount, 10 * kMiB), progress_event("v1", kAnyCount, 10 * kMiB),
                       progress_event("v1", 10 * kMiB, 10 * kMiB), file_done_event(big)};
    // Sent in 64 KiB pieces without a length. The events are the same as for the sized upload
    // below, since only their spacing is checked.
    rows.push_back({.name = "TenMiBIn64KiBPieces", .before = {{manifest({big})}}, .request = put_at("v1", 0, ten, 64 * 1024),
                    .content_type = kJsonType, .body = offset_reply(true, 10 * kMiB), .events = events,
                    .check = [ten](const fs::path& media) {
                      EXPECT_EQ(read_file(media / "rec1/clip.mp4"), ten);
                      EXPECT_FALSE(fs::exists(media / "rec1/clip.mp4.part"));
                    }});
    rows.push_back({.name = "TenMiBWithLength", .before = {{manifest({big})}}, .request = put_at("v1", 0, ten),
                    .content_type = kJsonType, .body = offset_reply(true, 10 * kMiB), .events = events});
  }
  {
    // A 5 MiB body whose digest the file announces, split below at byte 3000000.
    const std::string five = pattern(5 * kMiB, 3);
    const AnnouncedFile f{.size = five.size(), .sha256 = sha_of(five)};
    // Stopped short of the size: the count is kept and the next PUT goes on from it.
    const Step partial{put_at("v1", 0, five.substr(0, 3000000))};
    // 3000000 is below 4 MiB (4194304) and below the size, so no progress event is due and the
    // list must stay empty.
    rows.push_back({.name = "BodyEndingEarly", .before = {{manifest({f})}}, .request = put_at("v1", 0, five.substr(0, 3000000)),
                    .content_type = kJsonType, .body = offset_reply(false, 3000000), .events = Lines{}});
    rows.push_back({.name = "OffsetAfterEarlyEnd", .before = {{manifest({f})}, partial}, .request = offset_of("v1"),
                    .content_type = kJsonType, .body = offset_reply(false, 3000000)});
    // Continues from the held count. The first event's count may vary, and the last reaches the
    // full size before the done event.
    rows.push_back({.name = "ContinuesAfterEarlyEnd", .before = {{manifest({f})}, partial},
                    .request = put_at("v1", 3000000, five.substr(3000000)), .content_type = kJsonType,
                    .body = offset_reply(true, f.size),
                    .events = Lines{progress_event("v1", kAnyCount, f.size),
                                    progress_event("v1", f.size, f.size), file_done_event(f)}});
    // After a reset the count falls below the last event's, so the first
    // piece reports at once, though far less than 4 MiB arrived.
    rows.push_back({.name = "RestartAfterTooLongReportsAtOnce", .before = {{manifest({f})}, {put_at("v1", 0, five + "x"), 413}},
                    .request = put_at("v1", 0, five.substr(0, 3000000)), .content_type = kJsonType,
                    .body = offset_reply(false, 3000000), .events = Lines{progress_event("v1", kAnyCount, f.size)}});
  }
  // One byte over the declared size gives 413, and the partial file is gone afterwards.
  rows.push_back({.name = "OneByteTooLongIs413", .before = {{manifest({v1})}}, .request = put_at("v1", 0, "hello!"),
                  .status = 413, .events = Lines{},
                  .check = [](const fs::path& media) { EXPECT_FALSE(fs::exists(media / "rec1/clip.mp4.part")); }});
  // After the 413 the count restarts from zero.
  rows.push_back({.name = "OffsetAfter413IsZero", .before = {{manifest({v1})}, {put_at("v1", 0, "hello!"), 413}},
                  .request = offset_of("v1"), .content_type = kJsonType, .body = offset_reply(false, 0)});
  // The progress event at the full size is still emitted before the digest is checked. Afterwards
  // neither the partial nor the final file remains.
  rows.push_back({.name = "WrongDigestIs422", .before = {{manifest({v1})}}, .request = put_at("v1", 0, "HELLO"),
                  .status = 422, .events = Lines{progress_event("v1", 5, 5)},
                  .check = [](const fs::path& media) {
                    EXPECT_FALSE(fs::exists(media / "rec1/clip.mp4.part"));
                    EXPECT_FALSE(fs::exists(media / "rec1/clip.mp4"));
                  }});
  rows.push_back({.name = "OffsetAfter422IsZero", .before = {{manifest({v1})}, {put_at("v1", 0, "HELLO"), 422}},
                  .request = offset_of("v1"), .content_type = kJsonType, .body = offset_reply(false, 0)});
  // The offset must equal the held count exactly. Here 1 is sent while 0 is held.
  rows.push_back({.name = "OffsetOneAboveIs409", .before = {{manifest({v1})}}, .request = put_at("v1", 1, "ello"),
                  .status = 409, .events = Lines{}});
  // Here 2 bytes are held and offset 1 is sent, which is also 409.
  rows.push_back({.name = "OffsetOneBelowIs409", .disk = disk_file("rec1/clip.mp4.part", "he"),
                  .before = {{manifest({v1})}}, .request = put_at("v1", 1, "ello"), .status = 409});
  rows.push_back({.name = "UnknownIdIs404", .request = put_at("zz", 0, "x"), .status = 404});
  // A finished file is answered as done whatever the body carries, and no event is emitted.
  rows.push_back({.name = "DoneFileIsAnsweredAsDone", .before = {{manifest({v1})}, {put_at("v1", 0, "hello")}},
                  .request = put_at("v1", 0, "anything at all"), .content_type = kJsonType,
                  .body = offset_reply(true, 5), .events = Lines{}});
  {
    // A zero-size file completes from an empty body, with a done event but no progress event and a
    // final file of length 0.
    const AnnouncedFile empty{.size = 0, .sha256 = sha_of("")};
    rows.push_back({.name = "EmptyFile", .before = {{manifest({empty})}}, .request = put_at("v1", 0, ""),
                    .content_type = kJsonType, .body = offset_reply(true, 0), .events = Lines{file_done_event(empty)},
                    .check = [](const fs::path& media) { EXPECT_EQ(fs::file_size(media / "rec1/clip.mp4"), 0u); }});
  }
  // A final file of another length is overwritten once the upload completes.
  rows.push_back({.name = "FinalOfOtherLengthIsReplaced", .disk = disk_file("rec1/clip.mp4", "old content"),
                  .before = {{manifest({v1})}}, .request = put_at("v1", 0, "hello"), .content_type = kJsonType,
                  .body = offset_reply(true, 5),
                  .check = [](const fs::path& media) { EXPECT_EQ(read_file(media / "rec1/clip.mp4"), "hello"); }});
  {
    // The name is announced with a folder, so the done event and the path use the cut name
    // marks.kest.
    const AnnouncedFile marks{.id = "k1", .kind = "kest", .name = "DCIM/marks.kest"};
    rows.push_back({.name = "DoneEventCarriesSafeName", .before = {{manifest({marks})}}, .request = put_at("k1", 0, "hello"),
                    .content_type = kJsonType, .body = offset_reply(true, 5),
                    .events = Lines{progress_event("k1", 5, 5), file_done_event(marks, "marks.kest")}});
  }
  return rows;
}

// Rows on the offset and complete routes. Complete answers ok only when no announced file is
// pending, and it emits a complete event only in that case, with the session id or null.
std::vector<ProtocolCase> offset_and_complete_cases() {
  // Two files that share the default file_uuid; b differs by name, so they do not collide.
  const AnnouncedFile a{.id = "a"};
  const AnnouncedFile b{.id = "b", .name = "b.mp4"};
  // Ids must match exactly, and an unknown id gives 404. A complete with pending ids emits no
  // event and lists only the ids that are not done, including those from a manifest sent after an
  // earlier complete.
  return {
      {.name = "OffsetOfNewFile", .before = {{manifest({a})}}, .request = offset_of("a"), .content_type = kJsonType,
       .body = offset_reply(false, 0)},
      {.name = "OffsetOfFileFoundComplete", .disk = disk_file("rec1/clip.mp4", "12345"), .before = {{manifest({a})}},
       .request = offset_of("a"), .content_type = kJsonType, .body = offset_reply(true, 5)},
      {.name = "OffsetBeforeAnyManifest", .request = offset_of("a"), .status = 404},
      {.name = "OffsetIdsMatchExactly", .before = {{manifest({a})}}, .request = offset_of("A"), .status = 404},
      {.name = "OffsetWithoutTokenIs401", .before = {{manifest({a})}}, .request = offset_of("a", {}), .status = 401},
      {.name = "CompleteBeforeAnything", .request = complete(), .content_type = kJsonType,
       .body = R"({"ok":true,"pending":[]})", .events = Lines{R"(transfer://complete {"session_id":null})"}},
      {.name = "CompleteCarriesTheSession", .before = {{session(R"({"token":"{token}"})")}}, .request = complete(),
       .content_type = kJsonType, .body = R"({"ok":true,"pending":[]})",
       .events = Lines{R"(transfer://complete {"session_id":"{uuid}"})"}},
      {.name = "CompleteListsPendingOnly", .before = {{manifest({a, b})}, {put_at("a", 0, "hello")}},
       .request = complete(), .content_type = kJsonType, .body = R"({"ok":false,"pending":["b"]})", .events = Lines{}},
      {.name = "CompleteAgainEmitsAgain", .before = {{complete()}}, .request = complete(), .content_type = kJsonType,
       .body = R"({"ok":true,"pending":[]})", .events = Lines{R"(transfer://complete {"session_id":null})"}},
      {.name = "CompleteIgnoresItsBody", .request = post_json("/v1/complete", R"({"x":1})"), .content_type = kJsonType,
       .body = R"({"ok":true,"pending":[]})"},
      {.name = "CompleteAfterAFurtherManifest",
       .before = {{manifest({a})}, {put_at("a", 0, "hello")}, {complete()}, {manifest({b})}}, .request = complete(),
       .content_type = kJsonType, .body = R"({"ok":false,"pending":["b"]})", .events = Lines{}},
  };
}

/// Two ids on one final file, announced one after the other: only the id
/// whose file stands under the name now may be told it is done; the other
/// holds nothing there, whichever route it asks.
std::vector<ProtocolCase> displaced_cases() {
  // a and b share the default file_uuid and name, so both map to the same final file. b is six
  // bytes, hello!.
  const AnnouncedFile a{.id = "a"};
  const AnnouncedFile b{.id = "b", .size = 6, .sha256 = sha_of("hello!")};
  const std::vector<Step> a_done{{manifest({a})}, {put_at("a", 0, "hello")}};
  // b is announced and uploaded after a is done, so b's bytes replace the final file.
  std::vector<Step> taken_over = a_done;
  taken_over.insert(taken_over.end(), {{manifest({b})}, {put_at("b", 0, "hello!")}});
  // a is then announced and uploaded again, so the final file holds a's bytes once more.
  std::vector<Step> taken_back = taken_over;
  taken_back.insert(taken_back.end(), {{manifest({a})}, {put_at("a", 0, "hello")}});
  // b is only announced after a is done and never uploaded, so the final file still holds a's
  // bytes.
  std::vector<Step> announced_over = a_done;
  announced_over.push_back({manifest({b})});

  // One row set per step list, describing which id was displaced and what each route should
  // answer.
  struct Scenario {
    std::string name;
    std::vector<Step> before;
    AnnouncedFile displaced;
    std::string content;  ///< what the displaced id would upload
    std::string on_disk;  ///< the final file, the owner's
    // The expected offset answer for the other id, the one that currently holds the name.
    std::string owner_answer;
    std::string manifest_answer;  ///< empty: the manifest is refused while the owner is not done
  };
  // In AnnouncedOver the owner b has uploaded nothing, so it answers (false, 0), and announcing a
  // again is refused.
  const std::vector<Scenario> scenarios{
      {"TakenOver", taken_over, a, "hello", "hello!", offset_reply(true, 6), accepted({item("a", false, 0)})},
      {"TakenBack", taken_back, b, "hello!", "hello", offset_reply(true, 5), accepted({item("b", false, 0)})},
      {"AnnouncedOver", announced_over, a, "hello", "hello", offset_reply(false, 0), ""},
  };
  std::vector<ProtocolCase> rows;
  for (const auto& s : scenarios) {
    const std::string& id = s.displaced.id;
    // The owner is whichever of a and b is not the displaced id.
    const std::string owner = id == "a" ? "b" : "a";
    // Captures the owner's bytes by value, so the check can run after the scenario list is gone.
    const auto disk_unchanged = [on_disk = s.on_disk](const fs::path& media) {
      EXPECT_EQ(read_file(media / "rec1/clip.mp4"), on_disk);
    };
    // The displaced id reports nothing held, even though its bytes may once have completed the
    // file.
    rows.push_back({.name = s.name + "OffsetOfTheDisplacedIsNotDone", .before = s.before, .request = offset_of(id),
                    .content_type = kJsonType, .body = offset_reply(false, 0)});
    // Its upload is refused with 409, and the final file keeps the owner's bytes.
    rows.push_back({.name = s.name + "UploadOfTheDisplacedIs409", .before = s.before,
                    .request = put_at(id, 0, s.content), .status = 409, .events = Lines{}, .check = disk_unchanged});
    // An empty manifest_answer marks the case where re-announcing is refused because the owner is
    // not done.
    if (s.manifest_answer.empty()) {
      rows.push_back({.name = s.name + "ManifestOfTheDisplacedIs400", .before = s.before,
                      .request = manifest({s.displaced}), .status = 400, .events = Lines{}, .check = disk_unchanged});
    } else {
      // Announced again, it takes its name back and finds another file there.
      rows.push_back({.name = s.name + "ManifestOfTheDisplacedFindsTheOtherFile", .before = s.before,
                      .request = manifest({s.displaced}), .content_type = kJsonType, .body = s.manifest_answer,
                      .events = Lines{manifest_event(s.displaced)}, .check = disk_unchanged});
      // The displaced id is pending again, so complete is not ok and emits no event.
      rows.push_back({.name = s.name + "CompleteListsTheDisplaced", .before = s.before, .request = complete(),
                      .content_type = kJsonType, .body = R"({"ok":false,"pending":[")" + id + R"("]})",
                      .events = Lines{}});
    }
    // The owner's answer is the same however the displaced id was treated.
    rows.push_back({.name = s.name + "OwnerKeepsItsAnswer", .before = s.before, .request = offset_of(owner),
                    .content_type = kJsonType, .body = s.owner_answer});
  }
  return rows;
}

/// Whether `actual` is `expected` with its placeholders filled in.
bool matches(const std::string& expected, const std::string& actual, const fs::path& media) {
  // The regular expression is built one piece of `expected` at a time: a placeholder becomes a
  // pattern, and any other character is copied literally.
  std::string re;
  for (std::size_t i = 0; i < expected.size();) {
    // {count} becomes one or more digits. This is checked first so that its braces are not
    // escaped.
    if (expected.compare(i, kAnyCount.size(), kAnyCount) == 0) {
      re += "[0-9]+";
      i += kAnyCount.size();
      continue;
    }
    // {uuid} becomes the lower-case form of a version-4 UUID.
    if (expected.compare(i, 6, "{uuid}") == 0) {
      re += "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
      i += 6;
      continue;
    }
    // Without a placeholder at this position, only the current character is taken.
    std::string literal(1, expected[i]);
    // {media} is replaced by the media path, which is then escaped like any other text, so dots or
    // other special characters in the path match literally.
    if (expected.compare(i, 7, "{media}") == 0) {
      literal = media.string();
      i += 7;
    } else {
      ++i;
    }
    for (const char c : literal) {
      // Every regex special character is escaped, so the braces and dots of JSON match only
      // themselves. For example, `{"id":"{uuid}"}` becomes `\{"id":"[0-9a-f]{8}-...\}`.
      if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) re += '\\';
      re += c;
    }
  }
  // regex_match must cover the whole of `actual`, so extra text before or after the expected part
  // fails the match.
  return std::regex_match(actual, std::regex(re));
}

/// Progress events of one request: each count beyond the one before by more
/// than 4 MiB - 1, except the last, which reaches the size.
void check_progress_gaps(const Lines& events) {
  // Captures the received count and the size from each progress event, which must be in the exact
  // form progress_event writes.
  const std::regex progress(R"(transfer://progress \{"id":"[^"]*","received":([0-9]+),"size":([0-9]+)\})");
  std::optional<std::uint64_t> before;
  for (const auto& event : events) {
    std::smatch m;
    // Lines that are not progress events, such as manifest and done events, are skipped and do not
    // reset `before`.
    if (!std::regex_match(event, m, progress)) continue;
    const auto received = std::stoull(m[1]);
    if (before) {
      // 0x3FFFFF is 4 MiB - 1, so 4194304 followed by 8388608 passes with a gap of 4194304. A
      // smaller step passes only when the count equals the size.
      EXPECT_TRUE(received - *before > 0x3FFFFF || received == std::stoull(m[2])) << *before << " then " << received;
    }
    // Each count, including the last, becomes the base for the next comparison.
    before = received;
  }
}

}  // namespace

// The groups are joined in a fixed order. Since the names become test names, they must be unique
// across all groups.
std::vector<ProtocolCase> protocol_cases() {
  std::vector<ProtocolCase> all;
  // Each group is a copy taken from the initializer list, so its rows can be moved out of that
  // copy.
  for (auto group : {route_cases(), token_cases(), session_cases(), extraction_cases(), manifest_cases(),
                     upload_cases(), offset_and_complete_cases(), displaced_cases()}) {
    for (auto& c : group) all.push_back(std::move(c));
  }
  return all;
}

// Runs one case against its own receiver, so that no state or file from another case carries over.
void run_protocol_case(Transport& transport, const ProtocolCase& c) {
  ReceiverHarness h;
  h.start();
  // The disk is prepared after start but before any request, so the first manifest already sees
  // these files.
  if (c.disk) c.disk(h.media());
  // Each earlier step is sent with the harness token, and its status must match. ASSERT ends the
  // case at the first step that differs.
  for (const auto& step : c.before) {
    const auto answer = transport.exchange(h.port(), with_token(step.request, h.token()));
    ASSERT_EQ(answer.status, step.status) << step.request.method << " " << step.request.target << ": " << answer.body;
  }
  // Drops the events caused by earlier steps, so that only the request's own events are compared.
  h.events.take();
  const auto answer = transport.exchange(h.port(), with_token(c.request, h.token()));
  EXPECT_EQ(answer.status, c.status) << answer.body;
  // Compared on every case, so a row that leaves content_type empty expects the answer to match
  // that empty text.
  EXPECT_EQ(answer.header("content-type"), c.content_type);
  // Long bodies, such as those near the 2 MiB limit, are compared exactly without building a
  // regular expression, so placeholders have no effect there.
  if (answer.body.size() > 4096 || c.body.size() > 4096) {
    EXPECT_TRUE(answer.body == c.body) << "long body differs";
  } else {
    EXPECT_TRUE(matches(c.body, answer.body, h.media())) << "body: " << answer.body << "\nwanted: " << c.body;
  }
  // Only the headers the row lists are checked; any other header is ignored.
  for (const auto& [name, value] : c.headers) EXPECT_EQ(answer.header(name), value) << name;
  // Unset events are not checked, while an empty list requires that no event was emitted.
  if (c.events) {
    const auto got = h.events.take();
    // The counts must agree before the events are matched one by one in order.
    ASSERT_EQ(got.size(), c.events->size()) << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(matches((*c.events)[i], got[i], h.media())) << got[i] << "\nwanted: " << (*c.events)[i];
    }
    // Spacing is checked on the events received, on top of the match of each event.
    check_progress_gaps(got);
  }
  // The row's own file check runs last, after the request and its events.
  if (c.check) c.check(h.media());
}

}  // namespace kestrova::receiver::testing_support
