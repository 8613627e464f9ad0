// The maker's web server: a setting, host or host:port. The build sets a
// default (the LOCKWEAVE_HOST build option); LOCKWEAVE_HOST in the
// environment, when set and not empty, overrides it.
#pragma once

#include <string>
#include <string_view>

namespace lw {

inline constexpr const char kMakerHostVariable[] = "LOCKWEAVE_HOST";

std::string MakerHost();

// The maker's home page on host: http://HOST/lockweave/Index.html.
std::string WebSiteUrl(std::string_view host);

}  // namespace lw
