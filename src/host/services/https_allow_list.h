#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

/// The hosts the page may reach through the host's HTTPS client.
struct HttpsAllowList {
  std::vector<std::string> hosts;  ///< lower-case DNS names
};

/// The allow-list of this build (the two API hosts of the remote service).
HttpsAllowList build_https_allow_list();

/// `url` in the normalised form that is then fetched, when it is https://
/// to one of the hosts (compared without regard to case), carries no user
/// name, password or login options, and names no port other than 443;
/// nothing otherwise. The check parses with libcurl's own URL parser, so
/// what is checked is exactly what libcurl would connect to.
std::optional<std::string> allowed_https_url(std::string_view url, const HttpsAllowList& allow);

}  // namespace kestrova
