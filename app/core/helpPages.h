#pragma once
// The maker's web pages the help popup and the about box open.
#include <string>

namespace glimora {

// The one place the site's address is named.
inline constexpr const char* makerSiteAddress = "https://www.vantorell.com";

inline constexpr const char* userGuidePage = "/guides/glimora/";
inline constexpr const char* newVersionPage = "/glimora/download/";
inline constexpr const char* supportPage = "/glimora/support/";
inline constexpr const char* productPage = "/glimora/";

inline std::string makerPageAddress(const char* page) { return std::string(makerSiteAddress) + page; }

}  // namespace glimora
