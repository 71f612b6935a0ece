#include "host/paint_mode.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kestrova {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool is_software_gl(std::optional<std::string_view> renderer) {
  if (!renderer) return true;
  // As the drivers spell themselves in GL_RENDERER: "llvmpipe (LLVM 15.0.6, 256 bits)",
  // "softpipe", "Software Rasterizer" (Mesa's classic swrast), "D3D12 (Microsoft
  // Basic Render Driver)"; zink names the Vulkan device it runs on, so zink on
  // lavapipe shows "llvmpipe" too.
  constexpr std::array<std::string_view, 5> kSoftware{"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                      "microsoft basic render driver"};
  const std::string text = lower(*renderer);
  if (text.find_first_not_of(" \t") == std::string::npos) return true;
  return std::ranges::any_of(kSoftware, [&](std::string_view name) { return text.find(name) != std::string::npos; });
}

std::vector<EnvSetting> paint_settings_to_add(std::optional<std::string_view> renderer,
                                              const std::function<bool(std::string_view name)>& is_set) {
  std::vector<EnvSetting> out;
  if (!is_software_gl(renderer)) return out;
  for (const auto& setting : kCpuPaintSettings) {
    if (!is_set(setting.name)) out.push_back(setting);
  }
  return out;
}

}  // namespace kestrova
