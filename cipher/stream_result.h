#pragma once

namespace lw {

// Result of a stream run.
enum StreamResult : int {
  Cancelled = -1,   // the cancel poll found the event set
  Done = 0,         // the whole source was processed and is durable
  WriteFailed = 1,  // a write to the result failed; the run has reported it
  Refused = 2,      // stopped before the result was opened (cannot create, wrong key, short body)
  EmptySource = 3,  // encryption only: nothing to encrypt, no file created
  ReadFailed = 4,   // reading the source failed; the run has reported it
  Damaged = 5,      // decryption only: the final pad count is impossible; reported
};

}  // namespace lw
