#pragma once
// Where a program of this project finds its data files.
#include <string>
#include <vector>

// The folder that holds the running executable ("." when it cannot be
// found out).
std::string ExecutableDirectory();

// The folders searched, in order, for signview's font files: beside the
// program (a build folder), <prefix>/share/lumidot/fonts of wherever the
// program was installed, then that folder of the build's own prefix.
std::vector<std::string> ProgramFontDirectories();
