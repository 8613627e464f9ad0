// Outcome codes of one update check.
#pragma once

namespace lw {

enum CheckOutcome : int {
  kCheckNoOutcome = 0,        // the check has not finished
  kCheckConnectionError = 1,  // nothing usable arrived, or a field is missing or empty
  kCheckCurrent = 2,          // the program is current
  kCheckNewer = 3,            // a newer version exists; the offer text is ready
  kCheckCancelled = 4,        // the user cancelled
};

}  // namespace lw
