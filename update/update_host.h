// Where the update file lives: the maker's web server, host or host:port.
#pragma once

#include <string>
#include <string_view>

namespace lw {

// LOCKWEAVE_HOST from the environment when set and not empty, else the
// build's setting.
std::string UpdateServerHost();

// The plain-HTTP address of the update file on host.
std::string UpdateFileUrl(std::string_view host);

}  // namespace lw
