#pragma once
// A refusal on its way out of the reader, and the path it names: where in
// the body the fault lies, from the top level down.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/receiver/protocol/request_records.h"

namespace kestrova::receiver::json_record {

/// One step of a path: a key as written, an array index, or "?" where an
/// object's next key was expected but none could be read.
struct PathSegment {
  enum Kind { key, index, unknown } kind;
  std::string name;
  std::size_t position = 0;
};

/// Data faults get their position from the first value reader they pass;
/// the path is the deepest point that saw the fault.
struct ReadFault {
  bool syntax = true;
  std::string message;
  std::optional<std::size_t> at;
  bool path_set = false;
  std::vector<PathSegment> path;
};

/// A value of the wrong shape, positioned later by the value that holds it.
inline ReadFault data_fault(std::string message) { return {false, std::move(message), std::nullopt}; }

/// The reader's current path. A fault is given the path of the innermost
/// step it passes on its way out; the steps above it leave it as it is.
class FaultPath {
 public:
  /// Runs `read` at the current depth: a fault from it names this path.
  template <class Read>
  decltype(auto) here(Read&& read) {
    try {
      return read();
    } catch (ReadFault& f) {
      mark(f);
      throw;
    }
  }

  /// Runs `read` one step deeper.
  template <class Read>
  decltype(auto) within(PathSegment step, Read&& read) {
    segments_.push_back(std::move(step));
    const Leave leave{segments_};
    return here(read);
  }

 private:
  struct Leave {
    std::vector<PathSegment>& segments;
    ~Leave() { segments.pop_back(); }
  };

  void mark(ReadFault& f) const {
    if (f.path_set) return;
    f.path = segments_;
    f.path_set = true;
  }

  std::vector<PathSegment> segments_;
};

/// The fault as the phone reads it: the path, the message, and the line and
/// column of `body` at which it was detected.
JsonFault describe(const ReadFault& fault, std::string_view body);

}  // namespace kestrova::receiver::json_record
