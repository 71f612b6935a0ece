/*
 * Reads the progress pipe line by line until read_line yields nothing, and sends one event with
 * the video path for each line that gives a ratio.
 */
#include "commands/proxy/progress_reader.h"

#include "platform/line_reader.h"
#include "commands/proxy/progress_line.h"

namespace kestrova::commands {

boost::asio::awaitable<void> report_progress(boost::asio::readable_pipe progress, std::string video_path, double scale,
                                             EventSink& events) {
  std::string buffer;
  while (auto line = co_await read_line(progress, buffer)) {
    const auto ratio = progress_ratio(*line, scale);
    if (!ratio) continue;
    // A throwing sink is swallowed so that one failed send does not stop the lines after it.
    try {
      events.emit("preview-proxy-progress", {{"video_path", video_path}, {"ratio", *ratio}});
    } catch (...) {
    }
  }
}

}  // namespace kestrova::commands
