#pragma once
#include <curl/curl.h>

#include <string>
#include <string_view>

namespace kestrova {

/// The text a person is shown for a failed transfer: the common causes in
/// plain Chinese (no such server, no connection, an untrusted or broken secure
/// connection, a connection cut off), anything rarer as "网络错误" with
/// libcurl's own wording in brackets, which is what a support request needs.
std::string curl_failure_text(CURLcode code, std::string_view curl_detail);

}  // namespace kestrova
