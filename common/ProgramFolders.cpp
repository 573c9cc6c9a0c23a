/*
 * Finds the running executable's folder from /proc/self/exe and builds the font search folders
 * from it.
 */
#include "ProgramFolders.h"

#include <unistd.h>

#include <climits>

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  // readlink adds no terminator, so exactly n bytes become the string.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<std::size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

std::vector<std::string> ProgramFontDirectories() {
  const std::string exeDir = ExecutableDirectory();
  return {exeDir, exeDir + "/../share/lumidot/fonts", LUMIDOT_FONT_INSTALL_DIR};
}
