// What the user is told after a check that offers nothing to download.
#pragma once

#include <optional>

#include "cipher/host.h"

namespace lw {

// The box for a connection error or a current program, owned by the main
// window; nothing for the other outcomes (the offer has its own dialog, a
// cancelled or unfinished check says nothing).
std::optional<MessageBoxSpec> OutcomeBox(int outcome);

}  // namespace lw
