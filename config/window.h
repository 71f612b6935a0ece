#pragma once
#include <string_view>

namespace kestrova::config {

/// The one window, created at start-up; the system places it (not centred).
struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
  bool file_drop;
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .page = "index.html",
    .title = "Kestrova Studio",
    .width = 1280,
    .height = 800,
    .min_width = 960,
    .min_height = 620,
    .file_drop = true,
};

/// The default window icon: 32 x 32 pixels, RGBA, row by row.
inline constexpr int kWindowIconSize = 32;

}  // namespace kestrova::config
