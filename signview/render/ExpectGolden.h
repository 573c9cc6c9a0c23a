#pragma once
// signview --render … --expect GOLDEN: the file just written held against
// a golden file of the same kind, pixel for pixel (a GIF frame by frame,
// each frame's duration too). When they differ, one line on err names how
// (sizes, the first differing frame, how many LEDs differ and in which
// rows) and OUT.diff.png shows OUT's picture (of that frame) with the
// differing LEDs marked.
#include <cstdio>
#include <string>

#include "PictureDiff.h"

// The golden file read at most (bigger ones are refused, named so).
inline constexpr long kMaxGoldenBytes = 64L * 1024 * 1024;

// OUT.png for OUT.png, OUT.diff.png for OUT.gif: where the marked picture
// goes.
std::string DiffPath(const std::string& out);

// out is the file written (its bytes as written), gif whether both are
// GIFs. Returns the exit code: 0 equal, 1 different or not comparable.
int ExpectGolden(const std::string& out, const std::string& outBytes, const std::string& golden,
                 bool gif, const SignGeometry& sign, std::FILE* err);
