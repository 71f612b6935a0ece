#include "commands/secure_store/credential_entry.h"
#include "commands/secure_store/secure_store_commands.h"
#include "text/utf8.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> secure_load_token(ArgReader& args, CommandEnv& env) {
  auto key = args.text("key");
  if (!args.ok()) co_return args.failure();
  if (auto refused = refuse_empty_key(key)) co_return std::move(*refused);

  auto found = env.secrets->load(key);
  if (found.error) co_return Reply::failure("读取凭证失败: " + store_error_detail(*found.error));
  if (!found.secret) co_return Reply::success();
  // Another program may have written the entry with bytes that are not text.
  if (find_utf8_error(*found.secret)) co_return Reply::failure("读取凭证失败: Data is not UTF-8 encoded");
  co_return Reply::success(std::move(*found.secret));
}

}  // namespace kestrova::commands
