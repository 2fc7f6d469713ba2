// The vendor web site's pages that the program fetches: the user-registration privacy policy
// in English and Japanese and its logo. Built in; a catalog's site/ folder may replace them
// (site/en/index.html, site/jp/index.html, site/qv-logo_QV_0.6.png). Any thread.
#pragma once

#include <string>
#include <string_view>

namespace zem::service {

inline constexpr std::string_view kPolicyMarker = "content=\"QV user-reg privacy policy\"";
inline constexpr std::string_view kLogoName = "qv-logo_QV_0.6.png";

enum class PolicyLanguage { English, Japanese };

std::string_view BuiltInPolicyPage(PolicyLanguage language);
// Our own small logo, drawn and encoded once.
const std::string& BuiltInLogoPng();

}  // namespace zem::service
