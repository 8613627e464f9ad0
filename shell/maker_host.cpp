/*
 * Finds the maker's host, from the environment or else the build default, and forms its home page
 * address from it.
 */
#include "maker_host.h"

#include <cstdlib>

namespace lw {

std::string MakerHost() {
  const char* overridden = std::getenv(kMakerHostVariable);
  if (overridden != nullptr && *overridden != '\0') return overridden;
  return LOCKWEAVE_DEFAULT_HOST;
}

std::string WebSiteUrl(std::string_view host) {
  return "http://" + std::string(host) + "/lockweave/Index.html";
}

}  // namespace lw
