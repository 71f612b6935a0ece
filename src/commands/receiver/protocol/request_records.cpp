// The shapes of the two JSON request records and their decoding. How a body
// is read, and every text of its refusals, lives in json_record/.

#include "commands/receiver/protocol/request_records.h"

#include <array>

#include "commands/receiver/protocol/json_record/read_fault.h"
#include "commands/receiver/protocol/json_record/record_reader.h"

namespace kestrova::receiver {
namespace {

using json_record::FieldShape;
using json_record::FieldType;
using json_record::RecordReader;
using json_record::RecordShape;

// A key's position in these arrays is the field index handed to the record callbacks.
// read_file_field's cases follow kFileFields' order, so reordering one array means reordering that
// switch too.
constexpr std::array<FieldShape, 1> kSessionFields{{{"token", FieldType::text}}};
constexpr std::array<FieldShape, 1> kManifestFields{{{"files", FieldType::files}}};
constexpr std::array<FieldShape, 6> kFileFields{{{"id", FieldType::text},
                                                {"kind", FieldType::text},
                                                {"file_uuid", FieldType::text},
                                                {"name", FieldType::text},
                                                {"size", FieldType::u64},
                                                {"sha256", FieldType::text}}};
constexpr RecordShape kSession{"SessionReq", kSessionFields};
constexpr RecordShape kManifest{"ManifestReq", kManifestFields};
constexpr RecordShape kFile{"ManifestFile", kFileFields};

// Indexes 0 to 4 pick their fields; index 5, or any index above it, falls to the default case and
// reads sha256.
void read_file_field(RecordReader& r, ManifestFile& file, std::size_t field) {
  switch (field) {
    case 0: file.id = r.text(); break;
    case 1: file.kind = r.text(); break;
    case 2: file.file_uuid = r.text(); break;
    case 3: file.name = r.text(); break;
    case 4: file.size = r.u64(); break;
    default: file.sha256 = r.text(); break;
  }
}

/// Reads the whole body into a Record with `read`; only white space may follow it.
template <class Record, class Read>
Decoded<Record> decode(std::string_view body, Read&& read) {
  RecordReader r(body);
  Record out;
  try {
    read(r, out);
    r.end();
  } catch (const json_record::ReadFault& f) {
    // A ReadFault from the record or from the trailing check becomes the JsonFault the caller
    // answers with. Exceptions of other types are not caught here.
    return json_record::describe(f, body);
  }
  return out;
}

}  // namespace

Decoded<SessionReq> decode_session_req(std::string_view body) {
  return decode<SessionReq>(body, [](RecordReader& r, SessionReq& out) {
    // The session shape has one field, so the index is not needed.
    r.record(kSession, [&](std::size_t) { out.token = r.text(); });
  });
}

Decoded<ManifestReq> decode_manifest_req(std::string_view body) {
  return decode<ManifestReq>(body, [](RecordReader& r, ManifestReq& out) {
    r.record(kManifest, [&](std::size_t) {
      // Clearing first means the list holds only the entries read by this call.
      out.files.clear();
      r.sequence([&](std::size_t) {
        // The entry is appended before its record is read so that read_file_field can fill
        // out.files.back(). A fault partway through leaves a partial entry, but the whole result
        // is then dropped.
        out.files.emplace_back();
        r.record(kFile, [&](std::size_t field) { read_file_field(r, out.files.back(), field); });
      });
    });
  });
}

}  // namespace kestrova::receiver
