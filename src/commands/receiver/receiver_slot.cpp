#include "commands/receiver/receiver_slot.h"

#include <boost/asio/ip/tcp.hpp>

#include <filesystem>
#include <system_error>

#include "commands/receiver/pairing/receiver_info.h"
#include "commands/receiver/protocol/router.h"
#include "commands/receiver/state/transfer_state.h"
#include "commands/receiver/state/uuid_v4.h"
#include "platform/close_on_exec_socket.h"

namespace kestrova::receiver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

ReceiverSlot process_receiver_slot;

namespace {

Reply answer(const ReceiverInfo& info) { return Reply::success_ordered(to_json(info)); }

}  // namespace

Reply start_receiver(CommandEnv& env, const ReceiverOptions& options) {
  std::lock_guard lock(process_receiver_slot.lock);
  // Its page went away while the call was on its way: the receiver would run
  // with no dialog, and nobody would stop it. Checked under the lock that the
  // page's end takes to stop the receiver, after ending its turn.
  if (env.caller.gone()) return Reply::failure("未启动接收: 发起接收的页面已关闭");
  if (process_receiver_slot.running) return answer(build_info(process_receiver_slot.running->port, process_receiver_slot.running->token));

  if (!env.dirs) return Reply::failure("appDataDir 不可用: 无法确定用户主目录");
  const std::filesystem::path media_dir = env.dirs->data / "media";
  std::error_code made;
  std::filesystem::create_directories(media_dir, made);
  if (made) return Reply::failure("创建 media 目录失败: " + made.message());

  auto token = random_uuid_v4();
  if (!token) throw std::runtime_error("系统随机数不可用");
  auto transfer = std::make_shared<TransferState>(*token, media_dir, &env.events);
  auto router = build_router(transfer, env.runtime);

  tcp::acceptor acceptor(env.runtime.network_executor());
  // The web view starts its processes with every descriptor not closed on
  // exec: one that inherited the listener would keep the port taking
  // connections that nobody serves, long after the receiver stopped.
  boost::system::error_code ec = listen_closed_on_exec(acceptor, tcp::endpoint(options.listen_address, 0), 128, true);
  if (ec) return Reply::failure("监听端口失败: " + ec.message());
  const tcp::endpoint bound = acceptor.local_endpoint(ec);
  if (ec) return Reply::failure("读取端口失败: " + ec.message());

  auto server = ReceiverServer::start(env.runtime.network_executor(), std::move(acceptor), std::move(router), options.limits);
  const ReceiverInfo info = build_info(bound.port(), *token);
  process_receiver_slot.running = RunningReceiver{*token, bound.port(), std::move(server)};
  return answer(info);
}

std::shared_ptr<ReceiverServer> stop_receiver() {
  std::lock_guard lock(process_receiver_slot.lock);
  if (!process_receiver_slot.running) return nullptr;
  auto server = std::move(process_receiver_slot.running->server_task);
  process_receiver_slot.running.reset();
  server->stop();
  return server;
}

}  // namespace kestrova::receiver
