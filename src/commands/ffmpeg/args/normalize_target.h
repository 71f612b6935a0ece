#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <variant>

namespace kestrova::commands {

/// The common output format of a multi-camera export.
struct NormalizeTarget {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t fpsNum = 0;
  std::uint32_t fpsDen = 0;
  bool ensureAudio = false;
};

/// Reads `target` as an object with the five keys (others ignored) or as an
/// array of exactly five values in the order width, height, fpsNum, fpsDen,
/// ensureAudio. A wrong shape gives the description for the host's argument
/// rejection. Values are not checked beyond their type.
std::variant<NormalizeTarget, std::string> read_normalize_target(const nlohmann::json& value);

}  // namespace kestrova::commands
