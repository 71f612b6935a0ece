#include "commands/receiver/protocol/json_record/record_reader.h"

#include <array>

#include "commands/receiver/protocol/json_record/ignored_value.h"
#include "commands/receiver/protocol/json_record/json_numbers.h"
#include "commands/receiver/protocol/json_record/json_strings.h"
#include "commands/receiver/protocol/json_record/refusal_texts.h"

namespace kestrova::receiver::json_record {

// ---- the steps the readers below share ------------------------------------

/// A data fault that no value inside this one has positioned yet is
/// detected where this value gave up: after it, or at its bracket.
template <class Read>
decltype(auto) RecordReader::positioned(Read&& read) {
  try {
    return read();
  } catch (ReadFault& f) {
    c_.fix(f);
    throw;
  }
}

/// Takes the opening bracket, runs the visit, then always the closing step,
/// as the reader it mirrors does: a fault of the visit wins over a fault of
/// the closing bracket.
template <class Visit>
void RecordReader::compound(char open, Visit&& visit) {
  c_.eat();
  std::optional<ReadFault> failed;
  try {
    visit();
  } catch (ReadFault& f) {
    failed = std::move(f);
  }
  try {
    close(open);
  } catch (ReadFault& f) {
    if (!failed) failed = std::move(f);
  }
  if (failed) throw std::move(*failed);
}

/// The colon belongs to the object; what follows it to the key.
template <class Read>
void RecordReader::value_of(const std::string& key, Read&& read) {
  c_.colon();
  path_.within({PathSegment::key, key}, read);
}

// ---- values ------------------------------------------------------------------

void RecordReader::record(const RecordShape& shape, const Fill& fill) {
  const char first = value_start();
  positioned([&] {
    if (first == '[') {
      compound('[', [&] { record_elements(shape, fill); });
    } else if (first == '{') {
      compound('{', [&] { record_entries(shape, fill); });
    } else {
      throw invalid_type_here(wanted_struct(shape.name));
    }
  });
}

std::string RecordReader::text() {
  if (value_start() != '"') throw invalid_type_here(kWantedText);
  c_.eat();
  return read_string(c_);
}

std::uint64_t RecordReader::u64() {
  const char first = value_start();
  return positioned([&] {
    if (first != '-' && !is_digit(first)) throw invalid_type_here(kWantedU64);
    const JsonNumber n = read_number(c_);
    if (n.kind == JsonNumber::u64) return n.u;
    if (n.kind == JsonNumber::i64) throw data_fault(invalid_value(found_number(n), kWantedU64));
    throw data_fault(invalid_type(found_number(n), kWantedU64));
  });
}

void RecordReader::sequence(const Fill& fill) {
  const char first = value_start();
  positioned([&] {
    if (first != '[') throw invalid_type_here(kWantedSequence);
    compound('[', [&] {
      bool first_element = true;
      for (std::size_t index = 0; element(first_element, index, fill); ++index) {
      }
    });
  });
}

void RecordReader::end() {
  if (c_.whitespace()) throw c_.peek_error(kTrailingCharacters);
}

/// Moves to the first byte of the value that must stand here.
char RecordReader::value_start() {
  const auto peek = c_.whitespace();
  if (!peek) throw c_.peek_error(kEofInValue);
  return *peek;
}

void RecordReader::close(char open) {
  const auto peek = c_.whitespace();
  if (!peek) throw c_.peek_error(eof_inside(open));
  if (*peek == (open == '[' ? ']' : '}')) {
    c_.eat();
    return;
  }
  if (*peek == ',') {
    // An object names the comma itself; an array looks past it for its end.
    if (open == '{') throw c_.peek_error(kTrailingComma);
    c_.eat();
    const auto after = c_.whitespace();
    if (after && *after == ']') throw c_.peek_error(kTrailingComma);
  }
  throw c_.peek_error(kTrailingCharacters);
}

void RecordReader::record_elements(const RecordShape& shape, const Fill& fill) {
  bool first = true;
  for (std::size_t k = 0; k < shape.fields.size(); ++k) {
    if (!element(first, k, fill)) {
      throw data_fault(invalid_length(k, wanted_struct_elements(shape.name, shape.fields.size())));
    }
  }
}

void RecordReader::record_entries(const RecordShape& shape, const Fill& fill) {
  std::array<bool, 8> seen{};
  bool first = true;
  while (auto key = next_key(first)) {
    std::size_t field = shape.fields.size();
    for (std::size_t k = 0; k < shape.fields.size(); ++k) {
      if (shape.fields[k].name == *key) field = k;
    }
    if (field == shape.fields.size()) {
      value_of(*key, [&] { skip_value(c_); });
      continue;
    }
    if (seen[field]) throw data_fault(duplicate_field(shape.fields[field].name));
    value_of(*key, [&] { fill(field); });
    seen[field] = true;
  }
  for (std::size_t k = 0; k < shape.fields.size(); ++k) {
    if (!seen[k]) throw data_fault(missing_field(shape.fields[k].name));
  }
}

/// One element of an array; a fault between elements belongs to the array,
/// a fault inside one to that element.
bool RecordReader::element(bool& first, std::size_t index, const Fill& fill) {
  if (!path_.here([&] { return has_next_element(first); })) return false;
  path_.within({PathSegment::index, {}, index}, [&] { fill(index); });
  return true;
}

bool RecordReader::has_next_element(bool& first) {
  const auto peek = c_.whitespace();
  if (!peek) throw c_.peek_error(kEofInList);
  if (*peek == ']') return false;
  if (first) {
    first = false;
    return true;
  }
  if (*peek != ',') throw c_.peek_error(kExpectedCommaOrListEnd);
  c_.eat();
  const auto after = c_.whitespace();
  if (!after) throw c_.peek_error(kEofInValue);
  if (*after == ']') throw c_.peek_error(kTrailingComma);
  return true;
}

/// The next key of an object; a fault here has no key yet, so its path
/// ends in "?".
std::optional<std::string> RecordReader::next_key(bool& first) {
  return path_.within({PathSegment::unknown}, [&]() -> std::optional<std::string> {
    auto peek = c_.whitespace();
    if (peek && *peek == '}') return std::nullopt;
    if (peek && *peek == ',' && !first) {
      c_.eat();
      peek = c_.whitespace();
    } else if (peek) {
      if (!first) throw c_.peek_error(kExpectedCommaOrObjectEnd);
      first = false;
    } else {
      throw c_.peek_error(kEofInObject);
    }
    if (!peek) throw c_.peek_error(kEofInValue);
    if (*peek == '"') {
      c_.eat();
      return read_string(c_);
    }
    if (*peek == '}') throw c_.peek_error(kTrailingComma);
    throw c_.peek_error(kKeyMustBeString);
  });
}

/// Names what stands where another kind of value was wanted; scalars are
/// read to their end first, arrays and objects are named at their bracket.
ReadFault RecordReader::invalid_type_here(std::string_view wanted) {
  std::string found;
  switch (const char first = c_.peek_or_null()) {
    case 'n':
      c_.literal();
      found = kFoundNull;
      break;
    case 't':
    case 'f':
      c_.literal();
      found = found_boolean(first == 't');
      break;
    case '"':
      c_.eat();
      found = found_string(read_string(c_));
      break;
    case '[': found = kFoundSequence; break;
    case '{': found = kFoundMap; break;
    default:
      if (first != '-' && !is_digit(first)) return c_.peek_error(kExpectedValue);
      found = found_number(read_number(c_));
  }
  ReadFault f = data_fault(invalid_type(found, wanted));
  c_.fix(f);
  return f;
}

}  // namespace kestrova::receiver::json_record
