#include "SafeReplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixSize = 6;

// ".<fileName>." followed by six random letters or digits.
std::string TemporaryName(const std::string& fileName) {
  unsigned char random[kSuffixSize]{};
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // No entropy to be had: the process id and the clock still differ
    // from one writer to the next, and a clash only means another try.
    const auto seed =
        static_cast<unsigned long>(getpid()) * 2654435761ul ^ static_cast<unsigned long>(clock());
    for (std::size_t i = 0; i < kSuffixSize; ++i) random[i] = (seed >> (5 * i)) & 0xFF;
  }
  std::string name = "." + fileName + ".";
  for (unsigned char r : random) name += kNameLetters[r % kNameLetters.size()];
  return name;
}

bool IsTemporaryName(const std::string& name, const std::string& fileName) {
  const std::string prefix = "." + fileName + ".";
  if (name.size() != prefix.size() + kSuffixSize || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  return name.find_first_not_of(kNameLetters, prefix.size()) == std::string::npos;
}

// Writes all of data to fd; false on any error (the disk full included).
bool WriteAll(int fd, std::string_view data) {
  const char* next = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t written = write(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

// Flushes a folder's entries to disk, so a rename inside it survives a
// power loss. Some file systems cannot sync a folder; the file itself is
// already safe then, so that is no error.
void SyncFolder(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A new file being written: its descriptor (locked) and its name in the
// folder, empty while it has none.
struct NewFile {
  int fd = -1;
  fs::path name;
};

// An unnamed file in folder, or fd -1 when the file system has none.
NewFile OpenUnnamed(const fs::path& folder) {
  NewFile file;
  file.fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (file.fd >= 0) flock(file.fd, LOCK_EX);  // before it ever has a name
  return file;
}

// A new file under a temporary name in folder, or fd -1.
NewFile OpenNamed(const fs::path& folder, const std::string& fileName) {
  NewFile file;
  for (int attempt = 0; attempt < 100; ++attempt) {
    file.name = folder / TemporaryName(fileName);
    file.fd = open(file.name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (file.fd >= 0) {
      // Locked at once; a cleaner that came in between removes the name,
      // which the rename then finds missing.
      flock(file.fd, LOCK_EX);
      return file;
    }
    if (errno != EEXIST) break;
  }
  file.name.clear();
  return file;
}

// Gives an unnamed file a temporary name in folder.
bool GiveName(NewFile& file, const fs::path& folder, const std::string& fileName) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = folder / TemporaryName(fileName);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      file.name = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

enum class Outcome { Replaced, Failed, TryNamed, TryAgain };

Outcome WriteOnce(const fs::path& path, const fs::path& folder, std::string_view data,
                  NewFileKind kind, Flush flush, std::optional<mode_t> keepMode) {
  const std::string fileName = path.filename().string();
  NewFile file = kind == NewFileKind::Unnamed ? OpenUnnamed(folder) : OpenNamed(folder, fileName);
  if (file.fd < 0) return kind == NewFileKind::Unnamed ? Outcome::TryNamed : Outcome::Failed;

  bool written = (!keepMode || fchmod(file.fd, *keepMode) == 0) && WriteAll(file.fd, data) &&
                 (flush == Flush::None || fsync(file.fd) == 0);
  Outcome failure = Outcome::Failed;
  if (written && file.name.empty() && !GiveName(file, folder, fileName)) {
    written = false;
    failure = Outcome::TryNamed;  // e.g. no /proc: write it under a name instead
  }
  if (written && rename(file.name.c_str(), path.c_str()) == 0) {
    close(file.fd);  // only now: the lock guarded the name until the rename
    return Outcome::Replaced;
  }
  const int error = errno;
  if (written && error == ENOENT) failure = Outcome::TryAgain;  // a cleaner took the name
  if (!file.name.empty()) unlink(file.name.c_str());
  close(file.fd);
  errno = error;
  return failure;
}

}  // namespace

std::optional<fs::path> LinkTarget(const fs::path& path) {
  fs::path target = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    std::error_code ec;
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return target;
    // A relative link is read from the link's own folder.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return std::nullopt;
}

bool ReplaceFileSafely(const fs::path& requested, std::string_view data, NewFileKind kind,
                       Flush flush) {
  // Through a symbolic link the file it leads to gets the new contents,
  // beside itself (a rename only replaces a name in its own folder).
  const std::optional<fs::path> target = LinkTarget(requested);
  if (!target) {
    errno = ELOOP;
    return false;
  }
  const fs::path& path = *target;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  struct stat where {};
  if (stat(folder.c_str(), &where) != 0) return false;  // errno says why (ENOENT)
  if (!S_ISDIR(where.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  RemoveStaleTemporaryFiles(folder, path.filename().string());

  // The old file's permission bits; a new file gets 0666 less the umask,
  // which the kernel applies when it is made.
  std::optional<mode_t> keepMode;
  struct stat old {};
  if (stat(path.c_str(), &old) == 0) keepMode = old.st_mode & 07777;

  for (int attempt = 0; attempt < 3; ++attempt) {
    switch (WriteOnce(path, folder, data, kind, flush, keepMode)) {
      case Outcome::Replaced:
        if (flush == Flush::ToDisk) SyncFolder(folder);
        return true;
      case Outcome::Failed: return false;
      case Outcome::TryNamed: kind = NewFileKind::Named; break;
      case Outcome::TryAgain: break;
    }
  }
  return false;
}

std::optional<std::string> WriteFileWhole(const fs::path& path, std::string_view data,
                                          Flush flush) {
  if (ReplaceFileSafely(path, data, NewFileKind::Unnamed, flush)) return std::nullopt;
  return std::string(std::strerror(errno));
}

void RemoveStaleTemporaryFiles(const fs::path& folder, const std::string& fileName) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path();
    if (!IsTemporaryName(name.filename().string(), fileName)) continue;
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    // Unlocked: its writer is gone. Still the same file under that name:
    // nobody made a new one there meanwhile.
    struct stat opened {
    }, named{};
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(name.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      unlink(name.c_str());
    }
    close(fd);
  }
}

bool MayReplaceFile(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
  // Anything but a plain file (a folder, a device, a pipe) is never replaced.
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  close(fd);
  return true;
}
