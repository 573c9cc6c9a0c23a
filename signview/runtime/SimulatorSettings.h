#pragma once
// The simulator's settings: section "PC" (the main window's port edit,
// display type and colour switch), section "EEPROM" (the sign's parameter
// memory, keyed as kParameterKeys says), section "View" (the simulation
// window's zoom), section "Simulation" (where the operator put the
// simulation window) and section "Log" (the log's two switches,
// "ShowWarnings" and "ExplainPackets", and the size of its separate
// window); files of older versions lack the last three. This maps between a settings file and a
// plain struct; the main window and the simulation window map between the struct and their
// controls.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "DeviceParameters.h"
#include "DisplayTypeOptions.h"
#include "EnginePlatform.h"
#include "LogWindowSize.h"
#include "SignGeometry.h"

class SettingsFile;

// The items of the display-type lists are the sign's sizes (SignGeometry);
// the file stores the index of the chosen item, not the number.

inline constexpr int32_t kMaxZoom = 3;

struct SimulatorSettings {
  int32_t remote = 10001;  // the port edit's number
  int32_t columns = 0;     // item indexes; -1 or any other value outside
  int32_t line = 0;        // its list means nothing is chosen
  int32_t rows = 0;
  bool color = false;
  DeviceParameters eeprom;
  int32_t zoom = 1;  // the simulation window's LEDs enlarged 1 to kMaxZoom times
  // Where the simulation window's frame was last put (left, top on the
  // desktop), none until the operator moved it.
  std::optional<std::pair<int32_t, int32_t>> simulationPosition;
  // The log's lines after each packet the sign took: its warnings, and its
  // pieces ("Show warnings" and "Explain every packet" of the log box).
  bool showWarnings = true;
  bool explainPackets = false;
  // The size of the log's separate window, none until it was opened.
  std::optional<LogWindowSize> logWindowSize;

  bool operator==(const SimulatorSettings&) const = default;
};

// One display-type list: its key in section "PC", its items and the
// settings field holding the chosen item's index.
struct DisplayList {
  std::string_view key;
  std::span<const std::string_view> items;
  int32_t SimulatorSettings::*index;
};
// Columns, lines and rows, in the order of the file and of the window.
inline constexpr std::array<DisplayList, 3> kDisplayLists{{
    {"Columns", kColumnItems, &SimulatorSettings::columns},
    {"Line", kLineItems, &SimulatorSettings::line},
    {"Rows", kRowItems, &SimulatorSettings::rows},
}};

// Reads the sections from a loaded file; missing keys and texts that are
// no number give the defaults above; ADRESA keeps its low 8 bits; a zoom
// outside 1 to kMaxZoom is 1. The simulation window's position needs both
// of its keys.
SimulatorSettings ReadSimulatorSettings(const SettingsFile& file);

// Puts every key of sections "PC", "EEPROM" and "View" into file, in the
// file's key order (saving is the caller's step); section "Simulation" only
// once a position is known; each key of section "Log" when its switch is
// not at its default or the file has the key already. Keys the program
// does not know stay.
void WriteSimulatorSettings(SettingsFile& file, const SimulatorSettings& settings);

// The display choices that the stored item indexes select; an index outside
// its list gives an empty text, on which the engine does not start.
DisplayChoices ChoicesOf(const SimulatorSettings& settings);

// The first list whose stored index chooses no item, or none when every
// list has a choice (and an engine can start).
std::optional<DisplayList> UnchosenList(const SimulatorSettings& settings);

// The index of the item that reads as number in list, or -1 when none does.
int32_t IndexOfItem(const DisplayList& list, int number);

// Puts the display type that options chose into settings, as if chosen in
// the main window; what they leave open stays.
void ChooseDisplayType(const DisplayTypeOptions& options, SimulatorSettings& settings);
