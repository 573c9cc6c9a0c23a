/*
 * Reads and writes SimulatorSettings against a SettingsFile by walking tables: kDisplayLists and
 * kParameterKeys give each key the field or accessor it maps to, and kLogSwitches does the same
 * for section "Log" through pointers to bool members. Reading starts from a default struct, so a
 * key the file lacks keeps its default. Writing puts back every field, but "Simulation" and "Log"
 * keys only when there is something to store. ChoicesOf, UnchosenList and ChooseDisplayType
 * translate between the stored item indexes and the lists' items.
 */
#include "SimulatorSettings.h"

#include <algorithm>
#include <limits>
#include <string>

#include "SettingsFile.h"

namespace {
const std::string kPC = "PC";
const std::string kEeprom = "EEPROM";
const std::string kView = "View";
const std::string kSimulation = "Simulation";
const std::string kLog = "Log";

// The switches of section "Log", with their defaults.
struct LogSwitch {
  const char* key;
  bool SimulatorSettings::*field;
};
const LogSwitch kLogSwitches[] = {{"ShowWarnings", &SimulatorSettings::showWarnings},
                                  {"ExplainPackets", &SimulatorSettings::explainPackets}};

// An index chooses an item only from 0 to the list's size minus one; with three items, -1 and 3
// both choose none.
bool Chosen(const DisplayList& list, const SimulatorSettings& s) {
  const int32_t index = s.*list.index;
  return index >= 0 && static_cast<std::size_t>(index) < list.items.size();
}

// Nothing chosen gives an empty text.
std::string ItemText(const DisplayList& list, const SimulatorSettings& s) {
  if (!Chosen(list, s)) return {};
  return std::string(list.items[static_cast<std::size_t>(s.*list.index)]);
}

// Copies a table's string_view key into the std::string the file's calls are given.
std::string Key(std::string_view key) { return std::string(key); }
}  // namespace

SimulatorSettings ReadSimulatorSettings(const SettingsFile& file) {
  SimulatorSettings s;
  s.remote = file.GetInteger(kPC, "Remote", s.remote);
  for (const DisplayList& list : kDisplayLists)
    s.*list.index = file.GetInteger(kPC, Key(list.key), s.*list.index);
  s.color = file.GetBool(kPC, "Color", s.color);
  for (const ParameterKey& p : kParameterKeys)
    p.set(s.eeprom, file.GetInteger(kEeprom, Key(p.key), p.defaultValue));
  const int32_t zoom = file.GetInteger(kView, "Zoom", s.zoom);
  // A zoom outside the range leaves the default: 0 or 4 both read as 1.
  if (zoom >= 1 && zoom <= kMaxZoom) s.zoom = zoom;
  // A key that is missing or no number reads as its fallback, which no
  // position on a desktop is.
  constexpr int32_t kNone = std::numeric_limits<int32_t>::min();
  const int32_t left = file.GetInteger(kSimulation, "Left", kNone);
  const int32_t top = file.GetInteger(kSimulation, "Top", kNone);
  // One key without the other gives no position at all.
  if (left != kNone && top != kNone) s.simulationPosition = std::pair{left, top};
  for (const LogSwitch& sw : kLogSwitches) s.*sw.field = file.GetBool(kLog, sw.key, s.*sw.field);
  s.logWindowSize = ReadLogWindowSize(file);
  return s;
}

void WriteSimulatorSettings(SettingsFile& file, const SimulatorSettings& s) {
  file.SetInteger(kPC, "Remote", s.remote);
  for (const DisplayList& list : kDisplayLists) file.SetInteger(kPC, Key(list.key), s.*list.index);
  file.SetBool(kPC, "Color", s.color);
  for (const ParameterKey& p : kParameterKeys)
    file.SetInteger(kEeprom, Key(p.key), p.get(s.eeprom));
  file.SetInteger(kView, "Zoom", s.zoom);
  if (s.simulationPosition) {
    file.SetInteger(kSimulation, "Left", s.simulationPosition->first);
    file.SetInteger(kSimulation, "Top", s.simulationPosition->second);
  }
  // A default-built struct supplies each switch's default to compare against.
  const SimulatorSettings defaults;
  for (const LogSwitch& sw : kLogSwitches) {
    // A value no boolean reads as, so a key the file lacks is told apart.
    const bool inFile = file.GetString(kLog, sw.key, "\n") != "\n";
    // A file without the key, whose switch is still at its default, stays without it.
    if (inFile || s.*sw.field != defaults.*sw.field) file.SetBool(kLog, sw.key, s.*sw.field);
  }
  WriteLogWindowSize(file, s.logWindowSize);
}

DisplayChoices ChoicesOf(const SimulatorSettings& s) {
  // kDisplayLists is ordered columns, line, rows, matching the three texts.
  return {ItemText(kDisplayLists[0], s), ItemText(kDisplayLists[1], s),
          ItemText(kDisplayLists[2], s), s.color};
}

std::optional<DisplayList> UnchosenList(const SimulatorSettings& s) {
  for (const DisplayList& list : kDisplayLists)
    if (!Chosen(list, s)) return list;
  return std::nullopt;
}

int32_t IndexOfItem(const DisplayList& list, int number) {
  const auto index = IndexOfSize(list.items, number);
  // -1 is outside every list, so Chosen reads it as nothing chosen.
  return index ? static_cast<int32_t>(*index) : -1;
}

void ChooseDisplayType(const DisplayTypeOptions& o, SimulatorSettings& s) {
  // Indexed in step with kDisplayLists, so entry i is the option for list i.
  const std::optional<int> DisplayTypeOptions::*chosen[] = {
      &DisplayTypeOptions::columns, &DisplayTypeOptions::lines, &DisplayTypeOptions::rows};
  for (std::size_t i = 0; i < kDisplayLists.size(); ++i)
    if (const auto& number = o.*chosen[i])
      s.*kDisplayLists[i].index = IndexOfItem(kDisplayLists[i], *number);
  if (o.color) s.color = *o.color;
}
