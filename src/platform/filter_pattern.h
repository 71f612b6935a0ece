#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

/// A shell pattern that matches names ending in "." + `extension` in any
/// mix of case ("mp4" gives "*.[mM][pP]4"): GTK matches filter patterns
/// case-sensitively, and cameras often write "A.MP4". `extension` holds
/// letters and digits only.
std::string case_insensitive_glob(std::string_view extension);

/// The file a save panel's answer stands for under a filter of
/// `extensions`: `path` itself when its name ends in "." and one of them
/// (any case, as the filter matches), else `path` + "." + the first one
/// ("/out/决赛" gives "/out/决赛.mp4"; "/out/a.mov" gives "/out/a.mov.mp4").
/// Without extensions, `path` itself.
std::string with_filter_extension(const std::string& path, const std::vector<std::string>& extensions);

}  // namespace kestrova
