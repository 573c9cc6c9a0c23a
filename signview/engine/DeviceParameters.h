#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

// The sign's emulated parameter memory. Lives with the sign's settings, is
// changed by packet commands on the main thread and kept in section
// "EEPROM" of the settings file.
struct DeviceParameters {
  uint8_t Adresa = 127;
  int32_t JasStatus = 0;
  int32_t JasCount = 50;
  int32_t Paging = 0;
  int32_t ActualText = 0;
  int32_t NumberText = 0;
  int32_t Init = 0;
  int32_t Clear = 76;  // 'L': clear the frame after every packet
  int32_t Control = 0;
  int32_t FlashOn = 10;
  int32_t FlashOff = 5;
  int32_t SumaOff = 0;
  int32_t OdpovedOff = 0;

  bool operator==(const DeviceParameters&) const = default;
};

// One field of the parameter memory: its key in the settings file (also
// its name in the HTTP view's state), how to read and write it as an
// integer, its default and the commands that change it.
struct ParameterKey {
  std::string_view key;
  int32_t (*get)(const DeviceParameters&);
  // Stores value; Adresa keeps its low 8 bits.
  void (*set)(DeviceParameters&, int32_t value);
  int32_t defaultValue;
  std::string_view changedBy;
};

namespace parameter_field {
template <auto Field>
constexpr int32_t Get(const DeviceParameters& p) {
  return static_cast<int32_t>(p.*Field);
}
template <auto Field>
constexpr void Set(DeviceParameters& p, int32_t value) {
  using Type = std::remove_reference_t<decltype(p.*Field)>;
  p.*Field = static_cast<Type>(value);
}
template <auto Field>
constexpr ParameterKey Key(std::string_view key, int32_t defaultValue, std::string_view changedBy) {
  return {key, &Get<Field>, &Set<Field>, defaultValue, changedBy};
}
}  // namespace parameter_field

// The thirteen fields, in the order the settings file keeps them.
// clang-format off
inline constexpr std::array<ParameterKey, 13> kParameterKeys{
    parameter_field::Key<&DeviceParameters::Adresa>    ("ADRESA",     127, "$R"),
    parameter_field::Key<&DeviceParameters::JasStatus> ("JASSTATUS",  0,   "$B, $R"),
    parameter_field::Key<&DeviceParameters::JasCount>  ("JASCOUNT",   50,  "$B, $R"),
    parameter_field::Key<&DeviceParameters::Paging>    ("PAGING",     0,   "$R"),
    parameter_field::Key<&DeviceParameters::ActualText>("ACTUALTEXT", 0,   "$R"),
    parameter_field::Key<&DeviceParameters::NumberText>("NUMBERTEXT", 0,   "$R"),
    parameter_field::Key<&DeviceParameters::Init>      ("INIT",       0,   "$R"),
    parameter_field::Key<&DeviceParameters::Clear>     ("CLEAR",      76,  "$A, $R"),
    parameter_field::Key<&DeviceParameters::Control>   ("CONTROL",    0,   "$R"),
    parameter_field::Key<&DeviceParameters::FlashOn>   ("FLASHON",    10,  "$G, $R"),
    parameter_field::Key<&DeviceParameters::FlashOff>  ("FLASHOFF",   5,   "$G, $R"),
    parameter_field::Key<&DeviceParameters::SumaOff>   ("SUMAOFF",    0,   "$R"),
    parameter_field::Key<&DeviceParameters::OdpovedOff>("ODPOVEDOFF", 0,   "$R"),
};
// clang-format on

// The table's defaults are the struct's: $R resets to DeviceParameters{}.
static_assert([] {
  const DeviceParameters defaults;
  for (const ParameterKey& k : kParameterKeys)
    if (k.get(defaults) != k.defaultValue) return false;
  return true;
}());
