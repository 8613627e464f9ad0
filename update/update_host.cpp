/*
 * Chooses the update server, taking an environment override first, and builds the update file's
 * plain-HTTP address on a host.
 */
#include "update/update_host.h"

#include <cstdlib>

namespace lw {

std::string UpdateServerHost() {
  const char* overridden = std::getenv("LOCKWEAVE_HOST");
  if (overridden != nullptr && *overridden != '\0') return overridden;
  return LOCKWEAVE_DEFAULT_HOST;
}

std::string UpdateFileUrl(std::string_view host) {
  return "http://" + std::string(host) + "/lockweave/latestversion.txt";
}

}  // namespace lw
