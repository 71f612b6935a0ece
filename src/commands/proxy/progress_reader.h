#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/readable_pipe.hpp>

#include <string>

#include "command/event_sink.h"

namespace kestrova::commands {

/// Reads ffmpeg's progress output to its end and sends "preview-proxy-progress"
/// {video_path, ratio} for every out_time_us line; a failed send is ignored.
/// Meant to run as a task of its own that nobody waits for.
boost::asio::awaitable<void> report_progress(boost::asio::readable_pipe progress, std::string video_path, double scale,
                                             EventSink& events);

}  // namespace kestrova::commands
