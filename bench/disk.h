// Disk information for the benchmark report: the file system that holds the
// scratch files - its mount point (the "drive root"), its block size (the
// cluster size) and its type name, all from statvfs and /proc/self/mountinfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lw {

class CClusterSize {
 public:
  CClusterSize() = default;
  virtual ~CClusterSize() = default;

  // Accepts an absolute path of an existing directory; anything else (empty,
  // relative, not a directory) is refused and the previous drive kept.
  bool SetDrive(const std::string& path);
  // Bytes per block of the drive's file system; 0 when unknown or no drive set.
  uint32_t GetClusterSize() const;
  const std::string& Drive() const { return m_drive; }

 private:
  std::string m_drive;
};

struct MountEntry {
  std::string mountPoint;
  std::string fsType;
};

// The mount that holds the absolute, symlink-free path, from mountinfo text:
// the longest mount point that is a whole-component prefix of path; of equal
// ones the last listed (it is mounted on top).
std::optional<MountEntry> FindMount(const std::string& mountinfo, const std::string& path);

// The same for an existing path on this system; nothing when unreadable.
std::optional<MountEntry> MountOf(const std::string& path);

}  // namespace lw
