/*
 * Picks the message box the main window shows after a check: an error box for a connection error,
 * an information box for a current program, and nothing for any other outcome.
 */
#include "update/outcome_message.h"

#include "cipher/texts.h"
#include "update/check_outcome.h"
#include "update/texts.h"

namespace lw {

std::optional<MessageBoxSpec> OutcomeBox(int outcome) {
  switch (outcome) {
    case kCheckConnectionError:
      return MessageBoxSpec{text::kConnectionError, text::kCaptionError, BoxIcon::Error,
                            BoxButtons::Ok, BoxOwner::MainWindow};
    case kCheckCurrent:
      return MessageBoxSpec{text::kAlreadyLatest, text::kCaptionUpdate, BoxIcon::Information,
                            BoxButtons::Ok, BoxOwner::MainWindow};
    default:
      return std::nullopt;
  }
}

}  // namespace lw
