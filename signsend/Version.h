#pragma once
// The sender's version, as --version prints it: the project's version.
#include "LumidotVersion.h"

inline constexpr const char* kSignsendVersion = kLumidotVersion;
