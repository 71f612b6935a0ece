#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrova {

/// True for a GL that draws with the CPU (Mesa's llvmpipe, softpipe and
/// swrast, Windows' basic render driver under WSL) and for no GL at all
/// (nothing). A renderer that runs on another machine's GPU (virgl, VMware's
/// SVGA3D) counts as hardware.
bool is_software_gl(std::optional<std::string_view> renderer);

struct EnvSetting {
  std::string_view name;
  std::string_view value;
  bool operator==(const EnvSetting&) const = default;
};

/// WebKit's settings for painting with the CPU and for handing video frames
/// over without GL. Mesa's software rasterizer (22.3 in Debian 12) now and
/// then crashes the web process (a segfault in swrast_dri.so) when WebKit's
/// compositor, its Skia GPU painters and GStreamer's GL video sink draw from
/// several threads at once, most often with four videos playing, and leaves
/// grid tiles black after seeks while paused. With these, the compositor is
/// the one thread that uses GL.
inline constexpr std::array<EnvSetting, 2> kCpuPaintSettings{{
    {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"},
    {"WEBKIT_GST_DISABLE_GL_SINK", "1"},
}};

/// What to add to the environment the web processes inherit: nothing on a
/// hardware GL; on a software GL (or none) each of kCpuPaintSettings that
/// `is_set` does not report. A variable the user set keeps its value, "0"
/// included, so either mode can be forced.
std::vector<EnvSetting> paint_settings_to_add(std::optional<std::string_view> renderer,
                                              const std::function<bool(std::string_view name)>& is_set);

}  // namespace kestrova
