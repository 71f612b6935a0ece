/*
 * Checks is_software_gl against renderer strings as drivers report them, and paint_settings_to_add
 * against which variables the user already set. The second test stands in a std::set for the
 * environment. It expects the settings in the order of kCpuPaintSettings.
 */
#include "host/paint_mode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kestrova {
namespace {

TEST(PaintMode, TellsSoftwareGlFromAGpu) {
  struct Case {
    std::optional<std::string_view> renderer;
    bool software;
  };
  // Matching is by case-insensitive substring, so the zink string counts through its "llvmpipe"
  // part, and "LLVMPIPE" counts after lowercasing. "SVGA3D… LLVM" and "D3D12 (NVIDIA…)" contain
  // none of the five software names, so both count as hardware.
  const std::vector<Case> cases{
      // What Mesa reports under Xvfb, in a VM without 3D and over remote desktops.
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"LLVMPIPE (LLVM 17.0.6, 128 bits)", true},
      // No GL, or a driver that names nothing.
      {std::nullopt, true},
      {"", true},
      {"  ", true},
      // Real GPUs, also when reached through a virtual machine.
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (Mesa Intel(R) Xe Graphics (TGL GT2))", false},
      {"SVGA3D; build: RELEASE;  LLVM;", false},
      {"D3D12 (NVIDIA GeForce GTX 1650)", false},
      {"Apple M1 (G13G B0)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_software_gl(c.renderer), c.software) << c.renderer.value_or("(no GL)");
}

TEST(PaintMode, AddsOnlyWhatTheUserLeftUnset) {
  const EnvSetting cpu{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"};
  const EnvSetting sink{"WEBKIT_GST_DISABLE_GL_SINK", "1"};
  struct Case {
    std::optional<std::string_view> renderer;
    std::set<std::string> user_set;
    std::vector<EnvSetting> added;
  };
  // Setting an unrelated WEBKIT_ variable removes nothing from the list, and on a hardware GL the
  // list is empty whatever the user has set.
  const std::vector<Case> cases{
      {"llvmpipe (LLVM 15.0.6, 256 bits)", {}, {cpu, sink}},
      {std::nullopt, {}, {cpu, sink}},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", {"WEBKIT_SKIA_ENABLE_CPU_RENDERING"}, {sink}},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", {"WEBKIT_GST_DISABLE_GL_SINK"}, {cpu}},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "WEBKIT_GST_DISABLE_GL_SINK"}, {}},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", {"WEBKIT_DISABLE_COMPOSITING_MODE"}, {cpu, sink}},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", {}, {}},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", {"WEBKIT_GST_DISABLE_GL_SINK"}, {}},
  };
  for (const auto& c : cases) {
    const auto added = paint_settings_to_add(c.renderer, [&](std::string_view name) {
      // Each name is copied into a std::string to look it up in the set.
      return c.user_set.contains(std::string(name));
    });
    // Comparing whole vectors also checks the order, with cpu before sink as in kCpuPaintSettings.
    EXPECT_EQ(added, c.added) << c.renderer.value_or("(no GL)") << " with " << c.user_set.size() << " set";
  }
}

}  // namespace
}  // namespace kestrova
