# The remote account and game-session service: its two API hosts (the only
# hosts the host's HTTPS client will reach) and the REST base address of the
# page, which must lie on one of them. The defaults are reserved names that
# resolve nowhere; a release build names the real service.
set(KESTROVA_API_HOST_PRIMARY "api.kestrova.example" CACHE STRING "First API host the page may reach over HTTPS")
set(KESTROVA_API_HOST_SECONDARY "api2.kestrova.example" CACHE STRING "Second API host the page may reach over HTTPS")
set(KESTROVA_API_BASE_URL "https://api.kestrova.example/api/v1" CACHE STRING
  "REST base address of the page: https:// on one of the API hosts, path ending in /api/v1")

set(label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
foreach(host IN ITEMS "${KESTROVA_API_HOST_PRIMARY}" "${KESTROVA_API_HOST_SECONDARY}")
  if(NOT host MATCHES "^${label}(\\.${label})+$")
    message(FATAL_ERROR "API host \"${host}\" must be a lower-case DNS name")
  endif()
endforeach()
if(NOT KESTROVA_API_BASE_URL MATCHES "^https://([^/:@]+)(/[^?#]*)?/api/v1$")
  message(FATAL_ERROR "KESTROVA_API_BASE_URL must be https://<API host>/.../api/v1")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL KESTROVA_API_HOST_PRIMARY AND NOT CMAKE_MATCH_1 STREQUAL KESTROVA_API_HOST_SECONDARY)
  message(FATAL_ERROR "KESTROVA_API_BASE_URL must lie on one of the two API hosts")
endif()
unset(label)
