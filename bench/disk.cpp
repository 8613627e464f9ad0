/*
 * Finds the file system that holds a path, and its block size. MountOf resolves the path with
 * realpath and reads /proc/self/mountinfo whole. FindMount parses each line with ParseLine, keeps
 * those whose mount point Holds the path, and returns the longest. CClusterSize separately stores
 * one directory and asks statvfs about it on each GetClusterSize call.
 */
#include "disk.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace lw {

namespace {

constexpr const char kMountInfoPath[] = "/proc/self/mountinfo";
constexpr size_t kMountPointField = 4;  // after ID, parent ID, major:minor, root

// mountinfo writes space, tab, newline and backslash as three octal digits.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash followed by three octal digits becomes one byte, so "/mnt/my\040disk" gives
    // "/mnt/my disk"; anything else is copied as it is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string octal = field.substr(i + 1, 3);
      if (octal.size() == 3 && octal.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(octal, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool ParseLine(const std::string& line, MountEntry& entry) {
  std::istringstream fields(line);
  std::vector<std::string> words;
  for (std::string word; fields >> word;) words.push_back(word);
  if (words.size() <= kMountPointField) return false;
  // Optional fields end at a lone "-"; the file-system type follows it.
  size_t separator = kMountPointField + 2;
  while (separator < words.size() && words[separator] != "-") ++separator;
  // Word 5 holds the mount options, so the search for "-" starts at index 6; a line with no "-",
  // or with nothing after it, is rejected.
  if (separator + 1 >= words.size()) return false;
  entry.mountPoint = Unescape(words[kMountPointField]);
  entry.fsType = Unescape(words[separator + 1]);
  return !entry.mountPoint.empty() && entry.mountPoint.front() == '/';
}

bool Holds(const std::string& mountPoint, const std::string& path) {
  // Only whole components match: "/home" holds "/home" and "/home/u" but not "/homework"; the root
  // holds every path.
  if (mountPoint == "/") return true;
  return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

bool CClusterSize::SetDrive(const std::string& path) {
  struct stat info {};
  if (path.empty() || path.front() != '/' || ::stat(path.c_str(), &info) != 0 ||
      !S_ISDIR(info.st_mode)) {
    return false;
  }
  m_drive = path;
  return true;
}

uint32_t CClusterSize::GetClusterSize() const {
  struct statvfs info {};
  if (m_drive.empty() || ::statvfs(m_drive.c_str(), &info) != 0) return 0;
  // f_bsize is reported as the cluster size; any statvfs failure gives 0.
  return static_cast<uint32_t>(info.f_bsize);
}

std::optional<MountEntry> FindMount(const std::string& mountinfo, const std::string& path) {
  std::optional<MountEntry> best;
  std::istringstream lines(mountinfo);
  for (std::string line; std::getline(lines, line);) {
    MountEntry entry;
    if (!ParseLine(line, entry) || !Holds(entry.mountPoint, path)) continue;
    // With ">=", a later line of equal length replaces an earlier one.
    if (!best || entry.mountPoint.size() >= best->mountPoint.size()) best = entry;
  }
  return best;
}

std::optional<MountEntry> MountOf(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  std::ifstream file(kMountInfoPath);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return FindMount(text.str(), resolved);
}

}  // namespace lw
