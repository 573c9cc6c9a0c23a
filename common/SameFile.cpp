/*
 * Compares two user-given paths as files: by identity when both exist, else by their resolved
 * absolute places.
 */
#include "SameFile.h"

#include <filesystem>

namespace fs = std::filesystem;

bool IsSameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  const bool aExists = fs::exists(a, ec);
  const bool bExists = fs::exists(b, ec);
  if (aExists && bExists) return fs::equivalent(a, b, ec) && !ec;
  // One existing and one missing path are never the same file.
  if (aExists != bExists) return false;
  const fs::path aPlace = fs::weakly_canonical(fs::absolute(a, ec), ec);
  if (ec) return false;
  const fs::path bPlace = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ec && aPlace == bPlace;
}
