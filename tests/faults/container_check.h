// Independent judgement of what a run left on disk: whether a file is the
// complete container of a given plain text under a key, or at worst a
// partial one, and the fixed key of the fault tests.
#pragma once

#include <optional>
#include <string>

#include "jobs/password.h"
#include "tests/support/files.h"

namespace lw::test {

// The key every fault test encrypts with, and a password file that holds it.
KeyBytes FaultKey();
void WriteKeyFile(const std::string& path);

// The plain text inside a well-formed container, or nothing when the header,
// size or pad count is wrong. Uses the engine's round keys: call it only
// while no job runs in this process.
std::optional<Bytes> OpenContainer(const Bytes& container, const KeyBytes& key);

// A result cut short by a crash or a failed write: its header decrypts
// correctly (when there is one) and its whole blocks decrypt to a prefix of
// plain (the final block may carry its pad count past the end).
bool IsPartialContainerOf(const Bytes& file, const Bytes& plain, const KeyBytes& key);

// A decrypted result cut short: a prefix of plain, at most one block longer.
bool IsPartialPlainOf(const Bytes& file, const Bytes& plain);

// SOURCE.tmpN files beside source.
int CountTemporaries(const std::string& source);

}  // namespace lw::test
