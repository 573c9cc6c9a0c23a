#pragma once
// A program's settings file in the Windows INI layout (sections in
// brackets, key=value lines), read once at start and written once at close.
// Keys the program does not know are kept as they are.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IniText.h"

class SettingsFile {
public:
  // The settings file fileName ("signview.INI") of a program whose
  // executable lies in exeDir. It lives next to the executable, as in a
  // build folder. It lives in the user's configuration folder instead
  // ($XDG_CONFIG_HOME/lumidot, by default ~/.config/lumidot), and is read
  // from there first, when exeDir cannot be written or when the program is
  // installed: exeDir is <prefix>/bin with <prefix>/share/lumidot beside it
  // (/usr/bin of the package, which root could write).
  static SettingsFile ForProgram(const std::string& exeDir, const std::string& fileName);
  // A settings file at exactly this path (tests, tools).
  static SettingsFile AtPath(const std::string& path);

  SettingsFile(SettingsFile&&) noexcept;
  SettingsFile& operator=(SettingsFile&&) noexcept;
  ~SettingsFile();

  // Reads the file, all of it whatever bytes it holds (a NUL byte counts as
  // a line break). A missing file is no error: every key then gives its
  // default. Returns false only when a file exists but cannot be read.
  // Also removes temporary files that a killed save left beside Path().
  bool Load();

  // After Load: one line for the program's log when the file read is not a
  // text INI file (binary bytes, or lines that are no INI lines), which is
  // then never overwritten; nothing otherwise.
  const std::optional<std::string>& LoadNote() const;
  // After Load: the same fault by line, for a reader that refuses such a
  // file rather than read it as far as it goes (a file larger than the
  // 16 MiB read counts as one, at the line that reaches the limit).
  const std::optional<IniFault>& LoadFault() const;

  // The value of key in section, or fallback when the key is missing. Of a
  // key given twice the first value counts, as in Windows profile files.
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& fallback) const;
  // An integer: decimal, or hexadecimal with "$", "0x" or "0X"; a missing
  // key, an empty value or any other text gives fallback.
  int32_t GetInteger(const std::string& section, const std::string& key, int32_t fallback) const;
  // A boolean, read as an integer with the fallback 0 or 1; any value other
  // than 0 is true.
  bool GetBool(const std::string& section, const std::string& key, bool fallback) const;

  // The sections, and the keys of section, in the order of the file (new
  // ones last), as written there.
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;

  // Sets a value; a line break or another control byte (tab aside) in value
  // is stored as a blank, since a value is one line of a text file.
  void SetString(const std::string& section, const std::string& key, const std::string& value);
  void SetInteger(const std::string& section, const std::string& key, int32_t value);  // decimal
  void SetBool(const std::string& section, const std::string& key, bool value);        // "1"/"0"

  // Writes the file so that a crash, a kill or a power loss never leaves it
  // damaged or empty, nor a temporary file beside it: a new file, flushed
  // to disk, then renamed over the old one. Creates the configuration
  // folder when the file lives there (ForProgram); any other missing
  // folder is an error. A symbolic link is written through: the link stays
  // and the file it leads to gets the new contents. A file that holds these
  // very bytes already is left alone. A file at Path() that is not a text INI file is left as it is
  // and the settings go to Path() + ".new" instead (SaveNote then says so).
  // Returns "Unable to write to <file>" when the file cannot be written, a
  // read-only one (mode 0444) included, else nothing.
  std::optional<std::string> Save();

  // The text that Save would write now.
  std::string Text() const;

  // After a Save that succeeded: one line for the program's log when the
  // settings went to Path() + ".new" beside a file that is not a text INI
  // file; nothing otherwise.
  const std::optional<std::string>& SaveNote() const;

  // The file that Save writes (and Load reads, unless ReadPath differs).
  const std::string& Path() const;
  // The file that Load reads.
  const std::string& ReadPath() const;

  // A line for the program's log when the file lives in the user's
  // configuration folder and has not been written there yet (the first
  // start of an installed program): it names the file. Nothing otherwise,
  // and nothing after a successful Save.
  std::optional<std::string> FirstUseNote() const;

private:
  SettingsFile();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
