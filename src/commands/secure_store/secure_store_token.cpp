#include "commands/secure_store/credential_entry.h"
#include "commands/secure_store/secure_store_commands.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> secure_store_token(ArgReader& args, CommandEnv& env) {
  auto key = args.text("key");
  auto value = args.text("value");
  if (!args.ok()) co_return args.failure();
  if (auto refused = refuse_empty_key(key)) co_return std::move(*refused);

  // The store answers over D-Bus; this worker waits for it, as the runtime allows for.
  if (const auto error = env.secrets->store(key, value)) {
    co_return Reply::failure("写入凭证失败: " + store_error_detail(*error));
  }
  co_return Reply::success();
}

}  // namespace kestrova::commands
