#pragma once
#include <string>
#include <string_view>

namespace kestrova {

/// Why the page's process ended, as far as the window can tell.
enum class ProcessEnd { Crashed, OutOfMemory };

/// The texts of the notice, shared by the page below and the window's own
/// notice (gtk/process_ended_notice_gtk.h).
std::string_view process_ended_heading(ProcessEnd why);
/// That the unsaved work of the window is gone (it lived in that process).
std::string_view process_ended_detail();
inline constexpr std::string_view kReloadLabel = "重新加载";

/// Where the window shows the built-in page below. On the page's origin, so
/// the navigation lock lets it in and its one link back to the page out.
std::string process_ended_uri();

/// The window's page after the page's process has ended: it says so, says
/// that the unsaved work of the window is gone, and offers a plain link that
/// loads the page again. No script, nothing loaded from anywhere.
std::string process_ended_page(ProcessEnd why);

}  // namespace kestrova
