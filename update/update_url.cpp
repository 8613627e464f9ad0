/*
 * Builds the update file's plain-HTTP address on a given host.
 */
#include "update/update_url.h"

namespace lw {

std::string UpdateFileUrl(std::string_view host) {
  return "http://" + std::string(host) + "/lockweave/latestversion.txt";
}

}  // namespace lw
