#pragma once
// What the kill tests' writer (saver_child) writes in its "replace" mode.
#include <string>
#include <vector>

// The contents the "replace" mode writes, in turn: version v has
// "Remote=v" and v × 3000 bytes of padding.
inline std::vector<std::string> SaverReplaceVersions() {
  std::vector<std::string> versions;
  for (int v = 0; v < 4; ++v)
    versions.push_back("[PC]\nRemote=" + std::to_string(v) + "\n" +
                       std::string(static_cast<std::size_t>(v) * 3000, 'x') + "\n");
  return versions;
}
