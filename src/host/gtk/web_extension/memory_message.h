#pragma once

namespace kestrova::gtk {

/// The message the window sends to the web process when the page has no
/// more use for what its players held: the web process gives back the free
/// pages of its heaps.
inline constexpr const char* kGiveBackMemoryMessage = "kestrova-give-back-memory";

/// The folder beside the executable from which the web process loads its extension.
inline constexpr const char* kWebExtensionsFolder = "web-extensions";

}  // namespace kestrova::gtk
