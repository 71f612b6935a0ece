/*
 * Builds the notice page that a new web process shows after the page's process ended, as a single
 * HTML string. It holds an inline copy of the theme, a heading chosen by the cause, the text about
 * lost work, and one link to the root of the page origin labelled kReloadLabel. The page lives at
 * the page origin plus "/process-ended".
 */
#include "host/process_ended_page.h"

#include "config/csp.h"

namespace kestrova {

std::string process_ended_uri() { return std::string(config::kPageOrigin) + "/process-ended"; }

std::string_view process_ended_heading(ProcessEnd why) {
  // Only OutOfMemory gets its own heading; Crashed, and any other value, gets the general one.
  return why == ProcessEnd::OutOfMemory ? "页面进程占用内存过多，已被系统结束。" : "页面进程意外退出。";
}

std::string_view process_ended_detail() {
  return "窗口中未保存的工作（已添加的视频、打点和剪辑计划）已丢失，重新加载后需要再次导入。已导出的文件和从手机接收的视频不受影响。";
}

std::string process_ended_page(ProcessEnd why) {
  // The page's own theme, written out: its stylesheet lives in the process that ended.
  std::string html = R"(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>Kestrova Studio</title><style>
html, body { margin: 0; height: 100%; background: #111827; color: #e5e7eb;
  font-family: "Noto Sans CJK SC", "Noto Sans", sans-serif; }
main { max-width: 520px; margin: 0 auto; padding-top: 22vh; }
h1 { font-size: 20px; margin: 0 0 12px; }
p { color: #9ca3af; font-size: 14px; line-height: 1.6; margin: 0 0 24px; }
a.reload { display: inline-block; padding: 8px 20px; border-radius: 6px; background: #3b82f6; color: #fff;
  font-size: 14px; text-decoration: none; }
a.reload:hover { background: #2563eb; }
</style></head><body><main class="process-ended">
<h1>)";
  html += process_ended_heading(why);
  html += "</h1>\n<p>";
  html += process_ended_detail();
  html += "</p>\n<a class=\"reload\" href=\"";
  html += std::string(config::kPageOrigin) + "/";
  html += "\">";
  html += kReloadLabel;
  html += "</a>\n</main></body></html>\n";
  return html;
}

}  // namespace kestrova
