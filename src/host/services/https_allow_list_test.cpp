/*
 * Feeds allowed_https_url a table of URLs against a list of two hosts and checks only whether each
 * one is admitted.
 */
#include "host/services/https_allow_list.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(HttpsAllowList, AdmitsOnlyHttpsToTheApiHosts) {
  const HttpsAllowList allow{{"api.kestrova.example", "api2.kestrova.example"}};
  struct Case {
    const char* url;
    bool allowed;
  };
  // A host written in mixed case and an explicit :443 are admitted. The "@", "#@" and "\\@" forms
  // each test that the host libcurl parses is what gets checked, not an allowed name that appears
  // elsewhere in the text.
  const std::vector<Case> cases{
      {"https://api.kestrova.example/api/v1/recordings?page=1", true},
      {"https://api2.kestrova.example/", true},
      {"https://API.Kestrova.Example/api/v1", true},
      {"https://api.kestrova.example:443/api/v1", true},
      {"http://api.kestrova.example/api/v1", false},
      {"wss://api.kestrova.example/", false},
      {"api.kestrova.example/api/v1", false},
      {"https://evil.example/api/v1", false},
      {"https://api.kestrova.example.evil.example/", false},
      {"https://evil-api.kestrova.example/", false},
      {"https://api.kestrova.example./", false},
      {"https://api.kestrova.example:8443/", false},
      {"https://api.kestrova.example@evil.example/", false},
      {"https://user:pw@api.kestrova.example/", false},
      {"https://evil.example#@api.kestrova.example/", false},
      {"https://evil.example\\@api.kestrova.example/", false},
      {"https://127.0.0.1/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(allowed_https_url(c.url, allow).has_value(), c.allowed) << c.url;
}

}  // namespace
}  // namespace kestrova
