#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrova::receiver {

/// Whether `component` can name exactly one entry directly inside a folder:
/// not empty, not "." or "..", and without "/", "\" or NUL. A NUL would cut
/// the path short at the system call, so "..\0x" would act on the parent.
bool is_plain_component(std::string_view component);

/// `folder` joined with `component`, or nothing when the component is not
/// plain. Every path the receiver builds from what the phone sent goes
/// through here.
std::optional<std::filesystem::path> child_path(const std::filesystem::path& folder, std::string_view component);

}  // namespace kestrova::receiver
