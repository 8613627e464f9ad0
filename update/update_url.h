// Where the update file lives on the maker's web server (host or host:port,
// the setting MakerHost gives).
#pragma once

#include <string>
#include <string_view>

namespace lw {

// The plain-HTTP address of the update file on host.
std::string UpdateFileUrl(std::string_view host);

}  // namespace lw
