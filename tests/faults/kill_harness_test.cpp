// Crash safety: lockweave-cli is killed with SIGKILL at random moments of
// encryption and decryption, in place and to a separate result, on a small
// file and on a file of several work buffers. After every kill the source
// must be exactly what it was or (in place) exactly the complete result; a
// separate result may be a partial file beside the intact source; a
// SOURCE.tmpN left over from the killed run is allowed and counted.
//
// LW_KILLS sets the number of kills (default 100); LW_KILL_SEED the seed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cipher/cipher_core.h"
#include "cli_process.h"
#include "container_check.h"

namespace lw::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kSmallSize = 1024;
// More than two work buffers, and not a whole number of blocks.
constexpr size_t kLargeSize = 60 * 1024 * 1024 + 123;
static_assert(kLargeSize > 2 * kBufferSize);

struct Scenario {
  const char* name;
  bool encrypt;
  bool inPlace;
  size_t size;
};

constexpr Scenario kScenarios[] = {
    {"encrypt in place, small", true, true, kSmallSize},
    {"encrypt in place, large", true, true, kLargeSize},
    {"encrypt to result, small", true, false, kSmallSize},
    {"encrypt to result, large", true, false, kLargeSize},
    {"decrypt in place, small", false, true, kSmallSize},
    {"decrypt in place, large", false, true, kLargeSize},
    {"decrypt to result, small", false, false, kSmallSize},
    {"decrypt to result, large", false, false, kLargeSize},
};

struct Figures {
  int kills = 0;
  int finishedBeforeKill = 0;
  int lost = 0;
  int sourceUnchanged = 0;
  int sourceReplaced = 0;
  int temporariesLeft = 0;
  int partialResults = 0;
};

class KillHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    keyFile = dir / "key.pas";
    WriteKeyFile(keyFile);
  }

  std::vector<std::string> Args(const Scenario& s) const {
    std::vector<std::string> args = {s.encrypt ? "encrypt" : "decrypt", Source()};
    if (!s.inPlace) args.push_back(Result());
    args.insert(args.end(), {"--password-file", keyFile, "--force"});
    return args;
  }
  std::string Source() const { return dir / "file"; }
  std::string Result() const { return dir / "result"; }

  // The plain text and its container for a size, made once through the program itself.
  const std::pair<Bytes, Bytes>& Material(size_t size) {
    auto found = material.find(size);
    if (found != material.end()) return found->second;
    Bytes plain = RandomBytes(size, static_cast<uint32_t>(size));
    WriteFile(Source(), plain);
    const CliOutcome made = RunCli({.args = {"encrypt", Source(), "--password-file", keyFile}});
    EXPECT_EQ(made.exitStatus, 0) << made.err;
    Bytes container = ReadFile(Source());
    return material.emplace(size, std::make_pair(std::move(plain), std::move(container)))
        .first->second;
  }

  void Reset(const Scenario& s) {
    const auto& [plain, container] = Material(s.size);
    std::remove(Result().c_str());
    for (const std::string& name : dir.List()) {
      if (name.rfind("file.tmp", 0) == 0) std::remove((dir / name).c_str());
    }
    WriteFile(Source(), s.encrypt ? plain : container);
  }

  // A full run's wall time, so kills can be spread over it.
  double MeasureSeconds(const Scenario& s) {
    Reset(s);
    const auto start = Clock::now();
    const CliOutcome outcome = RunCli({.args = Args(s)});
    EXPECT_EQ(outcome.exitStatus, 0) << s.name << ": " << outcome.err;
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // What the kill left behind; false when the user's data is lost.
  bool Judge(const Scenario& s, Figures& f) {
    const auto& [plain, container] = Material(s.size);
    const Bytes& original = s.encrypt ? plain : container;
    if (!FileExists(Source())) return false;
    const Bytes now = ReadFile(Source());
    bool sourceOk = now == original;
    if (sourceOk) {
      ++f.sourceUnchanged;
    } else if (s.inPlace) {
      const bool complete =
          s.encrypt ? OpenContainer(now, FaultKey()) == std::optional<Bytes>(plain) : now == plain;
      if (!complete) return false;
      ++f.sourceReplaced;
      sourceOk = true;
    } else {
      return false;
    }
    f.temporariesLeft += CountTemporaries(Source());
    if (!s.inPlace && FileExists(Result())) {
      const Bytes result = ReadFile(Result());
      const bool complete = s.encrypt ? OpenContainer(result, FaultKey()) == std::optional(plain)
                                      : result == plain;
      if (!complete) {
        ++f.partialResults;
        const bool partial = s.encrypt ? IsPartialContainerOf(result, plain, FaultKey())
                                       : IsPartialPlainOf(result, plain);
        EXPECT_TRUE(partial) << s.name << ": the result is not even a partial result";
      }
    }
    return sourceOk;
  }

  TempDir dir;
  std::string keyFile;
  std::map<size_t, std::pair<Bytes, Bytes>> material;
};

TEST_F(KillHarness, SourceSurvivesSigkillAtAnyMoment) {
  const char* killsText = std::getenv("LW_KILLS");
  const char* seedText = std::getenv("LW_KILL_SEED");
  const int wantedKills = killsText != nullptr ? std::atoi(killsText) : 100;
  const uint32_t seed = seedText != nullptr ? static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10))
                                            : static_cast<uint32_t>(std::random_device{}());
  std::mt19937 random(seed);
  RecordProperty("seed", std::to_string(seed));

  std::vector<double> seconds;
  for (const Scenario& s : kScenarios) seconds.push_back(MeasureSeconds(s));

  Figures f;
  std::vector<int> killsPerScenario(std::size(kScenarios));
  for (size_t round = 0; f.kills < wantedKills; ++round) {
    const size_t index = round % std::size(kScenarios);
    const Scenario& s = kScenarios[index];
    Reset(s);
    // The measured time includes the program's start and exit; most kills
    // should land while it works.
    std::uniform_real_distribution<double> moment(0.0, 0.9 * seconds[index]);
    const auto delay = std::chrono::duration<double>(moment(random));
    const pid_t pid = SpawnCli({.args = Args(s)});
    std::this_thread::sleep_for(delay);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ++f.finishedBeforeKill;  // the run beat the kill: no kill counted
    } else {
      ::kill(pid, SIGKILL);
      const CliOutcome outcome = WaitCli(pid);
      if (outcome.signal == SIGKILL) {
        ++f.kills;
        ++killsPerScenario[index];
      } else {
        ++f.finishedBeforeKill;
      }
    }
    if (!Judge(s, f)) {
      ++f.lost;
      ADD_FAILURE() << s.name << ": the file was lost after a kill at "
                    << delay.count() * 1000.0 << " ms (seed " << seed << ")";
    }
  }

  std::printf("kill harness (seed %u): %d kills survived, %d files lost; %d runs finished "
              "before their kill\n",
              seed, f.kills - f.lost, f.lost, f.finishedBeforeKill);
  std::printf("  source unchanged %d, source replaced by its complete result %d, temporary "
              "files left %d, partial results %d\n",
              f.sourceUnchanged, f.sourceReplaced, f.temporariesLeft, f.partialResults);
  for (size_t i = 0; i < std::size(kScenarios); ++i) {
    std::printf("  %-26s %3d kills, full run %.0f ms\n", kScenarios[i].name, killsPerScenario[i],
                seconds[i] * 1000.0);
  }
  RecordProperty("kills", f.kills);
  RecordProperty("lost", f.lost);
  EXPECT_EQ(f.lost, 0);
}

}  // namespace
}  // namespace lw::test
