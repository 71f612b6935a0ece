/*
 * Keeps a path beginning with '/' as it is and puts "./" before any other, so an empty path
 * becomes "./".
 */
#include "commands/ffmpeg/args/local_path.h"

namespace kestrova::commands {

std::string local_path_arg(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return "./" + std::string(path);
}

}  // namespace kestrova::commands
