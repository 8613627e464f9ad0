#pragma once

namespace lw {

// lockweave-cli check-update: the update check without a display.
int RunCheckUpdate(int argc, char** argv);

}  // namespace lw
