// The download address comes from an unauthenticated download, so only a web
// address is ever handed to the desktop's handler: never a local file, a
// program or another scheme that a handler could act on.
#pragma once

#include <string_view>

namespace lw {

// True for "http://" or "https://" (any letter case) followed by a host, with
// no blank or control byte anywhere.
bool IsWebAddress(std::string_view address);

}  // namespace lw
