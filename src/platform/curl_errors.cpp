/*
 * Turns a libcurl result code into the text a person sees. Codes in the listed groups get fixed
 * Chinese wording. Any other code gets a generic prefix around curl's own detail, or around
 * `curl_easy_strerror` when that detail is empty, so the brackets always hold something.
 */
#include "platform/curl_errors.h"

namespace kestrova {

std::string curl_failure_text(CURLcode code, std::string_view curl_detail) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "找不到服务器，请检查网络连接";
    case CURLE_COULDNT_CONNECT:
      return "无法连接服务器，请检查网络连接";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "服务器证书无法验证，连接已中止";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return "安全连接失败";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return "连接中断，请重试";
    default:
      break;
  }
  const std::string detail = curl_detail.empty() ? curl_easy_strerror(code) : std::string(curl_detail);
  return "网络错误（" + detail + "）";
}

}  // namespace kestrova
