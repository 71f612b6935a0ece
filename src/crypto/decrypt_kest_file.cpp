/*
 * Returns the text of the file at filePath by way of decrypt_bytes. A path that stat cannot find
 * fails at once. The read runs on the runtime's blocking pool and is capped at kMarkFileLimit; a
 * read error or an oversized file fails before decryption, and a decryption error is returned as
 * it is.
 */
#include <sys/stat.h>

#include "crypto/crypto_commands.h"
#include "crypto/kest_container.h"
#include "crypto/mark_file_key.h"
#include "platform/bounded_read.h"
#include "platform/os_error.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> decrypt_kest_file(ArgReader& args, CommandEnv& env) {
  auto filePath = args.text("filePath");
  if (!args.ok()) co_return args.failure();

  struct stat info{};
  if (::stat(filePath.c_str(), &info) != 0) co_return Reply::failure("文件不存在: " + filePath);

  BoundedRead read;
  // The path is copied into the lambda, so the background task holds its own string.
  auto reader = [path = filePath] { return read_bounded(path, kMarkFileLimit); };
  try {
    read = co_await env.runtime.run_blocking(std::move(reader));
  } catch (...) {
    co_return Reply::failure("读取文件失败: background task failed");
  }
  if (read.error) co_return Reply::failure("读取文件失败: " + os_error_text(read.error));
  if (read.too_large) co_return Reply::failure("读取文件失败: " + too_large_text(kMarkFileLimit));

  auto opened = crypto::decrypt_bytes(read.bytes, crypto::build_mark_file_key());
  if (!opened.text) co_return Reply::failure(std::move(opened.error));
  co_return Reply::success(std::move(*opened.text));
}

}  // namespace kestrova::commands
