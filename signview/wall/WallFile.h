#pragma once
// A wall file: the signs of a wall, one INI section each, "[sign NAME]"
// (NAME: letters, digits, "-" and "_"). A section's keys are those of the
// settings file's section "PC" with the port named Port (Port, Columns,
// Line, Rows, Color: Columns, Line and Rows are item indexes of the
// display-type lists, as there) and the thirteen parameter-memory keys of
// kParameterKeys; a key that is absent gives its default. Port 0 listens
// on any free port. Other sections and keys are the user's and are kept
// when the file is written back (another key in a sign's section is most
// likely a misspelling, and ReadWall names it).
#include <optional>
#include <string>
#include <vector>

#include "SimulatorSettings.h"

class SettingsFile;

// The port key of a sign's section.
inline constexpr std::string_view kWallPortKey = "Port";

// One sign of the wall: its name, its section's name as the file spells
// it, and its settings.
struct WallSign {
  std::string name;
  std::string section;
  SimulatorSettings settings;
};

// Why a wall file is refused: the section and key at fault (key empty when
// the section as a whole is) and the reason.
struct WallRefusal {
  std::string section;
  std::string key;
  std::string why;

  // "[sign a] Port: …", "[sign a b]: …", or the reason alone when no
  // section is at fault.
  std::string Message() const;
};

// The signs of a loaded wall file, in the order of the file, or the first
// fault found: a section named "sign …" with a bad name, a value that is
// no integer or outside its list or range, a port used twice, no sign.
struct WallReading {
  std::vector<WallSign> signs;
  std::optional<WallRefusal> refusal;
  // One line for each key of a sign's section that no sign uses (a
  // misspelling such as "Colour"), in the order of the file; the wall
  // still starts.
  std::vector<std::string> warnings;
};
WallReading ReadWall(const SettingsFile& file);

// Reads the sign of section into settings (which start as the defaults);
// the first fault, or none.
std::optional<WallRefusal> ReadWallSign(const SettingsFile& file, const std::string& section,
                                        SimulatorSettings& settings);

// Puts a sign's settings into its section of file (saving is the caller's
// step): only the keys whose value differs from what the section says now,
// so a key that did not change keeps its form and an absent key whose
// default holds stays absent. The section's other keys stay. Returns
// whether a key was set.
bool WriteWallSign(SettingsFile& file, const std::string& section,
                   const SimulatorSettings& settings);

// A wall file of count signs on consecutive ports from firstPort, of mixed
// sizes, for a user to start from.
std::string WallExample(int count, int firstPort = 10001);
