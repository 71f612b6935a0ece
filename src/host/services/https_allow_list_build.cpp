/*
 * Builds this build's allow-list from the two API host names given in the config.
 */
#include "api_endpoints.h"
#include "host/services/https_allow_list.h"

namespace kestrova {

HttpsAllowList build_https_allow_list() {
  return {{std::string(config::kApiHostPrimary), std::string(config::kApiHostSecondary)}};
}

}  // namespace kestrova
