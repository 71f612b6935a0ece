/*
 * Checks that each mapped group of curl codes yields its plain Chinese text, whether or not curl
 * supplied a detail. Codes outside those groups keep curl's wording instead.
 */
#include "platform/curl_errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrova {
namespace {

TEST(CurlErrors, CommonCausesReadAsPlainChineseAndRareOnesKeepCurlsWords) {
  struct Case {
    CURLcode code;
    const char* detail;
    const char* text;
  };
  // The last two cases share a code: with a detail, the detail is quoted; without one, libcurl's
  // own description "Weird server reply" fills the brackets.
  const std::vector<Case> cases{
      {CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: api.kestrova.example", "找不到服务器，请检查网络连接"},
      {CURLE_COULDNT_CONNECT, "Failed to connect to 127.0.0.1 port 443", "无法连接服务器，请检查网络连接"},
      {CURLE_PEER_FAILED_VERIFICATION, "SSL certificate problem: unable to get local issuer certificate",
       "服务器证书无法验证，连接已中止"},
      {CURLE_SSL_CONNECT_ERROR, "OpenSSL SSL_connect: SSL_ERROR_SYSCALL", "安全连接失败"},
      {CURLE_RECV_ERROR, "Recv failure: Connection reset by peer", "连接中断，请重试"},
      {CURLE_GOT_NOTHING, "", "连接中断，请重试"},
      {CURLE_WEIRD_SERVER_REPLY, "Unsupported HTTP version in response", "网络错误（Unsupported HTTP version in response）"},
      {CURLE_WEIRD_SERVER_REPLY, "", "网络错误（Weird server reply）"},
  };
  // Streaming `c.code` names the failing case by its numeric curl code.
  for (const auto& c : cases) EXPECT_EQ(curl_failure_text(c.code, c.detail), c.text) << c.code;
}

}  // namespace
}  // namespace kestrova
