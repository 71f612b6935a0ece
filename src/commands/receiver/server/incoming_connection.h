#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string_view>

#include "commands/receiver/protocol/peer_standing.h"
#include "commands/receiver/server/served_connection.h"

namespace kestrova::receiver {

class ReceiverServer;

/// The HTTP/2 connection preface, which a client that knows the server speaks
/// HTTP/2 sends before anything else.
inline constexpr std::string_view kHttp2Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

/// An accepted connection until its first bytes tell which protocol it
/// speaks; then it goes on as an HTTP/1.1 or an HTTP/2 connection, which is
/// handed the bytes read so far.
class IncomingConnection : public ServedConnection, public std::enable_shared_from_this<IncomingConnection> {
 public:
  /// `socket` must run on a strand of its own; `standing` goes on with the
  /// connection this one becomes.
  IncomingConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<ReceiverServer> server,
                     std::shared_ptr<PeerStanding> standing);

  /// Leaves the open connections even when its work ended by an exception.
  ~IncomingConnection() override;

  void start();
  void stop() override;
  void make_room() override;

 private:
  /// Runs `action` on the connection this one became, or else ends this one.
  template <class Action>
  void end_or_pass_on(Action action);
  boost::asio::awaitable<void> sniff();
  void close();

  boost::asio::ip::tcp::socket socket_;
  const std::shared_ptr<ReceiverServer> server_;
  const std::shared_ptr<PeerStanding> standing_;
  /// The connection this one became; a stop that arrives late goes to it.
  std::weak_ptr<ServedConnection> successor_;
  const Clock::time_point accepted_at_;
  bool stopping_ = false;
};

}  // namespace kestrova::receiver
