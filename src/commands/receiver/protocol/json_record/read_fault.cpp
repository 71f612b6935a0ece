/*
 * Turns a ReadFault into the text the phone reads: its path rendered as keys, dots and bracketed
 * indexes, and its byte offset turned into a line and column.
 */
#include "commands/receiver/protocol/json_record/read_fault.h"

#include "commands/receiver/protocol/json_record/refusal_texts.h"

namespace kestrova::receiver::json_record {
namespace {

/// "files[2].size"; a path of "?" steps only is not written.
std::string render_path(const std::vector<PathSegment>& path) {
  // An empty path also counts as only "?" steps and renders as nothing.
  bool only_unknown = true;
  for (const auto& s : path) only_unknown = only_unknown && s.kind == PathSegment::unknown;
  if (only_unknown) return {};
  std::string out;
  bool first = true;
  for (const auto& s : path) {
    if (s.kind != PathSegment::index && !first) out += '.';
    if (s.kind == PathSegment::key) out += s.name;
    if (s.kind == PathSegment::index) {
      out += '[';
      out += std::to_string(s.position);
      out += ']';
    }
    if (s.kind == PathSegment::unknown) out += '?';
    first = false;
  }
  return out;
}

}  // namespace

JsonFault describe(const ReadFault& fault, std::string_view body) {
  const std::size_t at = fault.at.value_or(0);
  std::size_t line = 1, column = 0;
  for (std::size_t k = 0; k < at && k < body.size(); ++k) {
    if (body[k] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return {fault.syntax, refusal_detail(render_path(fault.path), fault.message, line, column)};
}

}  // namespace kestrova::receiver::json_record
