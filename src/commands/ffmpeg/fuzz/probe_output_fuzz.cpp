// Fuzz target for the ffprobe JSON mapping: whatever a damaged or unexpected
// file makes ffprobe print, the mapping answers with a record or an error
// text, and a record always turns into the page's JSON.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/ffmpeg/probe/video_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrova::commands;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const auto mapped = map_probe_output(input);
  if (!mapped) {
    if (mapped.error.empty()) __builtin_trap();
    return 0;
  }
  const VideoMetadata& m = *mapped.value;
  if (m.rFpsDen == 0 || m.avgFpsDen == 0) __builtin_trap();  // the page divides by them
  // Strict dump: a text that is not UTF-8 would throw here.
  const nlohmann::json json = to_json(m);
  if (json.size() != 18) __builtin_trap();
  (void)json.dump();
  return 0;
}
