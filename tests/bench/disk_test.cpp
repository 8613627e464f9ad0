/*
 * Tests the disk probing used by the benchmark: CClusterSize choosing a drive and querying its
 * block size, FindMount picking the covering mount out of mountinfo text, MountOf on the running
 * system, and ChooseBenchDirectory falling back from the program directory to cache directories.
 * Every test works inside its own TempDir, so the real file system is touched only there and at
 * "/".
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "bench/bench_dir.h"
#include "bench/disk.h"
#include "tests/support/files.h"

namespace lw {
namespace {

using test::TempDir;

// Before any SetDrive the size is 0. Empty, relative, ".", a regular file and a missing path are
// all refused, and each refusal leaves the drive set earlier in place.
TEST(ClusterSize, SetDriveAcceptsAbsoluteDirectoriesOnly) {
  TempDir dir;
  test::WriteFile(dir / "file", {1});
  CClusterSize probe;
  EXPECT_EQ(probe.GetClusterSize(), 0u) << "no drive yet";

  ASSERT_TRUE(probe.SetDrive(dir.path()));
  for (const std::string& refused :
       {std::string(), std::string("relative/dir"), std::string("."), dir / "file",
        dir / "missing"}) {
    EXPECT_FALSE(probe.SetDrive(refused)) << refused;
    EXPECT_EQ(probe.Drive(), dir.path()) << "kept after refusing " << refused;
  }
  EXPECT_TRUE(probe.SetDrive("/"));
  EXPECT_EQ(probe.Drive(), "/");
}

TEST(ClusterSize, BlockSizeOfTheDriveOrZero) {
  TempDir dir;
  const std::string sub = dir / "sub";
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  CClusterSize probe;
  ASSERT_TRUE(probe.SetDrive(sub));
  struct statvfs info {};
  ASSERT_EQ(::statvfs(sub.c_str(), &info), 0);
  // The expected value is statvfs's f_bsize for the same path, so the probe must report the file
  // system's block size.
  EXPECT_EQ(probe.GetClusterSize(), info.f_bsize);
  EXPECT_GT(probe.GetClusterSize(), 0u);
  // The query runs afresh each time: a drive that went away gives 0.
  ASSERT_EQ(::rmdir(sub.c_str()), 0);
  EXPECT_EQ(probe.GetClusterSize(), 0u);
}

// Each line has a variable number of optional fields (shared:, master:) before the " - "
// separator, so the file system type must be found after that separator; "\040" is the mountinfo
// escape for a space. "/workspace/x" falls to "/" because "/work" matches only whole path
// components, "/data" is mounted twice and the later btrfs line wins, and the malformed line is
// skipped.
TEST(FindMount, LongestWholeComponentPrefixLastMountWins) {
  const std::string mountinfo =
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "40 28 0:40 / /work rw,relatime shared:5 master:2 - xfs /dev/vdb rw\n"
      "41 28 0:41 / /mnt/my\\040disk rw - vfat /dev/sdb1 rw\n"
      "42 28 0:42 / /data rw - tmpfs tmpfs rw\n"
      "43 42 0:43 /sub /data rw - btrfs /dev/vdc rw,subvol=/sub\n"
      "garbage line\n";
  const struct {
    const char* path;
    const char* mountPoint;
    const char* fsType;
  } kCases[] = {
      {"/home/user/bin", "/", "ext4"},
      {"/work", "/work", "xfs"},
      {"/work/main/build", "/work", "xfs"},
      {"/workspace/x", "/", "ext4"},
      {"/mnt/my disk/lockweave", "/mnt/my disk", "vfat"},
      {"/data/x", "/data", "btrfs"},
      {"/proc/self", "/proc", "proc"},
  };
  for (const auto& c : kCases) {
    const auto mount = FindMount(mountinfo, c.path);
    ASSERT_TRUE(mount.has_value()) << c.path;
    EXPECT_EQ(mount->mountPoint, c.mountPoint) << c.path;
    EXPECT_EQ(mount->fsType, c.fsType) << c.path;
  }
  // Empty text, or text whose only mount does not cover the path, gives no mount.
  EXPECT_FALSE(FindMount("", "/home").has_value());
  EXPECT_FALSE(FindMount("40 28 0:40 / /work rw - xfs /dev/vdb rw\n", "/home").has_value());
}

// The temporary path may pass through symbolic links, so the mount point is checked as a prefix of
// the realpath of the directory; a missing path yields nothing.
TEST(FindMount, ThisSystemHoldsTheTemporaryDirectory) {
  TempDir dir;
  const auto mount = MountOf(dir.path());
  ASSERT_TRUE(mount.has_value());
  EXPECT_FALSE(mount->fsType.empty());
  char resolved[4096];
  ASSERT_NE(::realpath(dir.path().c_str(), resolved), nullptr);
  EXPECT_EQ(std::string(resolved).rfind(mount->mountPoint, 0), 0u) << mount->mountPoint;
  EXPECT_FALSE(MountOf(dir / "missing").has_value());
}

// Arguments are the program directory, the XDG cache home and the home directory. An existing
// program directory is returned with a single trailing slash, whether or not one was given;
// otherwise a "lockweave" folder is made under the cache home.
TEST(BenchDirectory, ProgramDirectoryWhenWritableElseTheCache) {
  TempDir dir;
  const std::string missing = dir / "not-there";
  const std::string xdg = dir / "xdg";
  const std::string home = dir / "home";

  EXPECT_EQ(ChooseBenchDirectory(dir.path(), xdg.c_str(), home.c_str()), dir.path() + "/");
  EXPECT_EQ(ChooseBenchDirectory(dir.path() + "/", nullptr, nullptr), dir.path() + "/");

  EXPECT_EQ(ChooseBenchDirectory(missing, xdg.c_str(), home.c_str()), xdg + "/lockweave/");
  EXPECT_TRUE(test::FileExists(xdg + "/lockweave"));
  // A relative XDG_CACHE_HOME does not count; the home cache is made as needed.
  EXPECT_EQ(ChooseBenchDirectory(missing, "relative", home.c_str()), home + "/.cache/lockweave/");
  struct stat info {};
  ASSERT_EQ(::stat((home + "/.cache/lockweave").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The home cache folder is created with mode 0700, together with the ".cache" folder above it.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // With no cache home and no home, or with a relative home, no directory is found and the result
  // is empty.
  EXPECT_EQ(ChooseBenchDirectory(missing, nullptr, nullptr), "");
  EXPECT_EQ(ChooseBenchDirectory("", nullptr, "relative"), "");
}

}  // namespace
}  // namespace lw
