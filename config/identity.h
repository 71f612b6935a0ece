#pragma once
#include <string_view>

namespace kestrova::config {

inline constexpr std::string_view kProductName = "Kestrova Studio";
inline constexpr std::string_view kVersion = "0.3.0";
/// Also names the credential-store service and the data and cache folders.
inline constexpr std::string_view kIdentifier = "com.kestrova.studio";
inline constexpr std::string_view kPackageName = "kestrova-studio";
inline constexpr std::string_view kPackageDescription = "Kestrova Studio - 视频打点剪辑桌面工具";
inline constexpr std::string_view kPackageAuthor = "Kestrova Studio Team";

}  // namespace kestrova::config
