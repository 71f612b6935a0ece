/*
 * Removes one secret by key. A bad argument or an empty key fails before the store is touched, and
 * a store error is reported with the delete prefix and the kind-specific detail.
 */
#include "commands/secure_store/credential_entry.h"
#include "commands/secure_store/secure_store_commands.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> secure_delete_token(ArgReader& args, CommandEnv& env) {
  auto key = args.text("key");
  if (!args.ok()) co_return args.failure();
  if (auto refused = refuse_empty_key(key)) co_return std::move(*refused);

  if (const auto error = env.secrets->remove(key)) {
    co_return Reply::failure("删除凭证失败: " + store_error_detail(*error));
  }
  co_return Reply::success();
}

}  // namespace kestrova::commands
