#include "SettingsFile.h"

// The files are read and written as plain bytes (the programs' texts are
// 8-bit), so SimpleIni's wide-character converters are not wanted; Debian
// ships the header without the generic one anyway.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "IniText.h"
#include "IntegerText.h"
#include "SafeReplace.h"

namespace fs = std::filesystem;

struct SettingsFile::Impl {
  // Section and key names compare without regard to case, as in Windows
  // profile files; values are kept byte for byte, without quoting and
  // without splitting lists. A key given twice keeps both lines (a section
  // of another program may hold them); the first one is read, as Windows
  // reads it, and a value set replaces them by one line in the first one's
  // place (the comments above the later lines go with them).
  CSimpleIniA ini{/*a_bIsUtf8=*/false, /*a_bMultiKey=*/true, /*a_bMultiLine=*/false};
  std::string path;
  std::string readPath;
  // Comment lines at the end of the file, which the writer would drop.
  std::string trailingComments;
  std::optional<std::string> loadNote;
  std::optional<IniFault> loadFault;
  std::optional<std::string> saveNote;
  bool firstUse = false;        // in the configuration folder, not written there yet
  bool inConfigFolder = false;  // the folder is made by the first save

  Impl() { ini.SetSpaces(false); }  // "key=value", as Windows writes them
};

namespace {

// The user's configuration folder for the Lumidot tools:
// $XDG_CONFIG_HOME/lumidot, or ~/.config/lumidot when that is unset or not
// an absolute path.
fs::path ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / "lumidot";
  const char* home = std::getenv("HOME");
  std::string homeDir = home != nullptr && home[0] != '\0' ? home : "";
  if (homeDir.empty()) {
    if (const passwd* entry = getpwuid(getuid())) homeDir = entry->pw_dir;
  }
  return fs::path(homeDir) / ".config" / "lumidot";
}

// Whether a settings file can be kept in folder: it is an existing folder
// that this process may write (access(2) asks the kernel, which also knows
// read-only mounts), and the file there, if any, may be replaced too.
bool CanKeepFileIn(const fs::path& folder, const std::string& fileName) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  if (access(folder.c_str(), W_OK | X_OK) != 0) return false;
  return MayReplaceFile(folder / fileName);
}

// Whether folder holds installed programs: it is <prefix>/bin, and the
// programs' data folder <prefix>/share/lumidot lies beside it. A build
// folder has no such neighbour.
bool IsInstalledProgramFolder(const fs::path& folder) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(folder, ec);
  if (ec || real.filename() != "bin") return false;
  return fs::is_directory(real.parent_path() / "share" / "lumidot", ec);
}

// A settings file is a few hundred bytes; a larger one than this is read
// only up to here, and is no settings file of ours.
constexpr std::size_t kMostBytesRead = 16u << 20;

// The bytes of the file at path, at most kMostBytesRead of them, whatever
// they are; nothing when it cannot be read. whole tells whether that was
// all of it.
std::optional<std::string> ReadBytes(const std::string& path, bool& whole) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  whole = false;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return std::nullopt;
    }
    if (got == 0) {
      whole = true;
      break;
    }
    const std::size_t room = kMostBytesRead - bytes.size();
    bytes.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    if (static_cast<std::size_t>(got) > room) break;
  }
  close(fd);
  return bytes;
}

// Why the bytes read from a file are no text INI file, or nothing.
std::optional<std::string> ProblemOf(const std::string& bytes, bool whole) {
  if (!whole) return "it is larger than " + std::to_string(kMostBytesRead >> 20) + " MiB";
  return IniTextProblem(bytes);
}

// Why the file now at path may not be rewritten by a save, or nothing when
// it may (or when there is none). A file that cannot be read cannot be
// checked, so it is not rewritten either.
std::optional<std::string> ProblemOfFileAt(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  bool whole = false;
  const std::optional<std::string> bytes = ReadBytes(path, whole);
  if (!bytes) return std::string("it cannot be read");
  return ProblemOf(*bytes, whole);
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

}  // namespace

SettingsFile::SettingsFile() : impl_(std::make_unique<Impl>()) {}
SettingsFile::SettingsFile(SettingsFile&&) noexcept = default;
SettingsFile& SettingsFile::operator=(SettingsFile&&) noexcept = default;
SettingsFile::~SettingsFile() = default;

SettingsFile SettingsFile::ForProgram(const std::string& exeDir, const std::string& fileName) {
  const fs::path besideProgram = fs::path(exeDir) / fileName;
  if (!IsInstalledProgramFolder(exeDir) && CanKeepFileIn(exeDir, fileName))
    return AtPath(besideProgram.string());

  std::error_code ec;
  SettingsFile settings = AtPath((ConfigFolder() / fileName).string());
  settings.impl_->inConfigFolder = true;
  settings.impl_->firstUse = !fs::exists(settings.impl_->path, ec);
  // Until the first save in the configuration folder, the copy that came
  // with the program (if any) gives the values.
  if (settings.impl_->firstUse && fs::exists(besideProgram, ec)) {
    settings.impl_->readPath = besideProgram.string();
  }
  return settings;
}

SettingsFile SettingsFile::AtPath(const std::string& path) {
  SettingsFile settings;
  settings.impl_->path = path;
  settings.impl_->readPath = path;
  return settings;
}

bool SettingsFile::Load() {
  impl_->ini.Reset();
  impl_->ini.SetUnicode(false);  // until a byte order mark says otherwise
  impl_->loadNote.reset();
  impl_->loadFault.reset();
  impl_->trailingComments.clear();
  // Temporary files of a save that was killed half way go at the start
  // (beside the file a symbolic link leads to: the save writes there).
  const fs::path written = LinkTarget(impl_->path).value_or(impl_->path);
  RemoveStaleTemporaryFiles(FolderOf(written), written.filename().string());

  std::error_code ec;
  const fs::file_status status = fs::status(impl_->readPath, ec);
  // A missing file only means "all defaults"; anything else that is not a
  // readable file is an error.
  if (status.type() == fs::file_type::not_found) return true;
  if (status.type() != fs::file_type::regular) return false;
  bool whole = false;
  const std::optional<std::string> bytes = ReadBytes(impl_->readPath, whole);
  if (!bytes) return false;
  if (const std::optional<std::string> problem = ProblemOf(*bytes, whole)) {
    impl_->loadNote = "The settings file " + impl_->readPath + " is not a text INI file (" +
                      *problem + "); its settings are read as far as they go, and it is never " +
                      "overwritten";
    impl_->loadFault =
        whole ? IniTextFault(*bytes)
              : IniFault{IniLineAt(*bytes, bytes->size()),
                         "reaches the limit of " + std::to_string(kMostBytesRead >> 20) +
                             " MiB: the file is larger than a settings file can be"};
  }
  const std::string text = ReadableIniText(*bytes);
  impl_->trailingComments = TrailingComments(text);
  return impl_->ini.LoadData(text.data(), text.size()) >= 0;
}

std::string SettingsFile::GetString(const std::string& section, const std::string& key,
                                    const std::string& fallback) const {
  const char* value = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  return value != nullptr ? std::string(value) : fallback;
}

int32_t SettingsFile::GetInteger(const std::string& section, const std::string& key,
                                 int32_t fallback) const {
  const char* value = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (value == nullptr) return fallback;
  return ParseInteger(value).value_or(fallback);
}

bool SettingsFile::GetBool(const std::string& section, const std::string& key,
                           bool fallback) const {
  return GetInteger(section, key, fallback ? 1 : 0) != 0;
}

std::vector<std::string> SettingsFile::Sections() const {
  CSimpleIniA::TNamesDepend names;
  impl_->ini.GetAllSections(names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> sections;
  for (const auto& name : names) sections.emplace_back(name.pItem);
  return sections;
}

std::vector<std::string> SettingsFile::Keys(const std::string& section) const {
  CSimpleIniA::TNamesDepend names;
  impl_->ini.GetAllKeys(section.c_str(), names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> keys;
  for (const auto& name : names) keys.emplace_back(name.pItem);
  return keys;
}

void SettingsFile::SetString(const std::string& section, const std::string& key,
                             const std::string& value) {
  // A value is one line of text: a line break inside it would end the
  // value there and turn the rest into lines of its own, and another control
  // byte would make the file read as a binary one at the next start.
  std::string oneLine = value;
  for (char& c : oneLine) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) c = ' ';
  }
  impl_->ini.SetValue(section.c_str(), key.c_str(), oneLine.c_str(), nullptr,
                      /*a_bForceReplace=*/true);
}

void SettingsFile::SetInteger(const std::string& section, const std::string& key, int32_t value) {
  SetString(section, key, std::to_string(value));
}

void SettingsFile::SetBool(const std::string& section, const std::string& key, bool value) {
  SetString(section, key, value ? "1" : "0");
}

std::string SettingsFile::Text() const {
  std::string data;
  // A byte order mark that opened the file read opens the new one too.
  impl_->ini.Save(data, /*a_bAddSignature=*/true);
  if (!impl_->trailingComments.empty()) {
    if (!data.empty() && data.back() != '\n') data += '\n';
    data += impl_->trailingComments;
  }
  return data;
}

std::optional<std::string> SettingsFile::Save() {
  impl_->saveNote.reset();
  const std::string data = Text();

  // A file that is no text INI file would lose bytes in the rewrite: it
  // stays as it is, and the settings go beside it.
  const std::optional<std::string> problem = ProblemOfFileAt(impl_->path);
  const std::string target = problem ? impl_->path + ".new" : impl_->path;
  if (impl_->inConfigFolder) {
    std::error_code ec;
    fs::create_directories(FolderOf(impl_->path), ec);  // a failure shows in the write
  }
  if (!MayReplaceFile(target)) return "Unable to write to " + target;
  // A file that already holds these very bytes is left as it is: most
  // closes change nothing, and replacing the file waits for the disk twice
  // (which on a busy disk takes seconds).
  struct stat st {};
  bool whole = false;
  std::optional<std::string> present;
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) present = ReadBytes(target, whole);
  const bool unchanged = present && whole && *present == data;
  if (!unchanged && !ReplaceFileSafely(target, data)) return "Unable to write to " + target;
  if (problem) {
    impl_->saveNote = "The settings were saved to " + target + ", beside " + impl_->path +
                      ", which is not a text INI file (" + *problem + ") and is left as it is";
  } else {
    // From now on this file holds the settings, whichever copy was read.
    impl_->readPath = impl_->path;
    impl_->firstUse = false;
  }
  return std::nullopt;
}

const std::optional<std::string>& SettingsFile::LoadNote() const { return impl_->loadNote; }
const std::optional<IniFault>& SettingsFile::LoadFault() const { return impl_->loadFault; }
const std::optional<std::string>& SettingsFile::SaveNote() const { return impl_->saveNote; }

const std::string& SettingsFile::Path() const { return impl_->path; }
const std::string& SettingsFile::ReadPath() const { return impl_->readPath; }

std::optional<std::string> SettingsFile::FirstUseNote() const {
  if (!impl_->firstUse) return std::nullopt;
  return "The settings are kept in " + impl_->path + " (written when the program ends)";
}
