// Serves one file through the media server for the benchmark: prints the
// file's URL, then serves until stdin closes.
#include <iostream>
#include <string>

#include "host/media_server/media_server.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] != '/') {
    std::cerr << "usage: serve_file /absolute/path\n";
    return 2;
  }
  kestrova::Runtime runtime;
  kestrova::MediaServer server(runtime);
  const std::string path = argv[1];
  if (auto error = server.allow(path, path)) {
    std::cerr << *error << "\n";
    return 1;
  }
  std::string encoded;
  for (unsigned char c : path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      encoded += static_cast<char>(c);
    } else {
      encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  std::cout << server.base_url() << encoded << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
}
