#pragma once
// What the kernel says of this process's IPv4 TCP sockets, for tests that
// check which sockets exist and which descriptor holds one.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kestrova::testing_support {

/// One line of /proc/net/tcp. State "0A" listens, "01" is established.
struct TcpSocket {
  std::string state;
  unsigned long local_port = 0;
  unsigned long remote_port = 0;
  std::string inode;
};

inline std::vector<TcpSocket> tcp_sockets() {
  const auto port_of = [](const std::string& address) { return std::stoul(address.substr(address.find(':') + 1), nullptr, 16); };
  std::vector<TcpSocket> sockets;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    sockets.push_back({state, port_of(local), port_of(remote), inode});
  }
  return sockets;
}

/// This process's descriptor of the socket with `inode`, if it holds one.
inline std::optional<int> descriptor_of_socket(const std::string& inode) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec).string() == "socket:[" + inode + "]") {
      return std::stoi(entry.path().filename().string());
    }
  }
  return std::nullopt;
}

}  // namespace kestrova::testing_support
