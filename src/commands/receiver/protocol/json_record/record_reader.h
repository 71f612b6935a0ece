#pragma once
// Reads a JSON body into a record by the record's shape: its name and its
// fields in declared order. A record comes as an object (keys in any order,
// each exactly once, other keys ignored) or as an array of its values in
// field order. The first fault met is the one reported, with the path and
// position the phone expects.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/receiver/protocol/json_record/json_cursor.h"
#include "commands/receiver/protocol/json_record/read_fault.h"

namespace kestrova::receiver::json_record {

enum class FieldType { text, u64, files };

struct FieldShape {
  std::string_view name;
  FieldType type;
};

struct RecordShape {
  std::string_view name;
  std::span<const FieldShape> fields;
};

/// Each call reads one value at the reader's place and throws `ReadFault`
/// when the body does not hold it.
class RecordReader {
 public:
  /// Reads the value of field (or element) k into what is being filled.
  using Fill = std::function<void(std::size_t k)>;

  explicit RecordReader(std::string_view body) : c_(body) {}

  /// A record of `shape` (at most 8 fields); `fill(k)` is called to read the
  /// value of field k.
  void record(const RecordShape& shape, const Fill& fill);
  std::string text();
  std::uint64_t u64();
  /// An array; `fill(index)` is called to read each element.
  void sequence(const Fill& fill);
  /// Only white space may follow the top-level value; this fault has no path.
  void end();

 private:
  char value_start();
  template <class Read>
  decltype(auto) positioned(Read&& read);
  template <class Visit>
  void compound(char open, Visit&& visit);
  void close(char open);
  void record_elements(const RecordShape& shape, const Fill& fill);
  void record_entries(const RecordShape& shape, const Fill& fill);
  template <class Read>
  void value_of(const std::string& key, Read&& read);
  bool element(bool& first, std::size_t index, const Fill& fill);
  bool has_next_element(bool& first);
  std::optional<std::string> next_key(bool& first);
  ReadFault invalid_type_here(std::string_view wanted);

  JsonCursor c_;
  FaultPath path_;
};

}  // namespace kestrova::receiver::json_record
