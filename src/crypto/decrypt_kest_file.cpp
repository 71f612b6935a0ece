#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <variant>

#include "crypto/crypto_commands.h"
#include "crypto/kest_container.h"
#include "crypto/mark_file_key.h"
#include "platform/os_error.h"

namespace kestrova::commands {
namespace {

/// The whole file, or the errno of the failed open or read.
std::variant<std::string, int> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  std::string data;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (got == 0) break;
    data.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return data;
}

}  // namespace

boost::asio::awaitable<Reply> decrypt_kest_file(ArgReader& args, CommandEnv& env) {
  auto filePath = args.text("filePath");
  if (!args.ok()) co_return args.failure();

  struct stat info{};
  if (::stat(filePath.c_str(), &info) != 0) co_return Reply::failure("文件不存在: " + filePath);

  std::variant<std::string, int> read;
  auto reader = [path = filePath] { return read_whole_file(path); };
  try {
    read = co_await env.runtime.run_blocking(std::move(reader));
  } catch (...) {
    co_return Reply::failure("读取文件失败: background task failed");
  }
  if (const int* error = std::get_if<int>(&read)) co_return Reply::failure("读取文件失败: " + os_error_text(*error));

  auto opened = crypto::decrypt_bytes(std::get<std::string>(read), crypto::build_mark_file_key());
  if (!opened.text) co_return Reply::failure(std::move(opened.error));
  co_return Reply::success(std::move(*opened.text));
}

}  // namespace kestrova::commands
