#pragma once
// Whether two paths a user gave lead to one file, before either is written.
#include <string>

// True when a and b name the same file: the same file on disk when both
// exist (through a symbolic or hard link, "./x" and "x" alike), else the
// same place once ".", ".." and the symbolic links of the existing part are
// resolved (a file that a program will make).
bool IsSameFile(const std::string& a, const std::string& b);
