#pragma once
// The values signview's options take, each kind read in one place for
// every mode: on/off and a size the sign comes in (from SignGeometry), and
// how a refusal of a value reads. Ports are read by common/PortNumber.
#include <optional>
#include <string>
#include <string_view>

#include "SignGeometry.h"

// "on", "yes" or "1" is on, "off", "no" or "0" off, in any case; anything
// else is neither.
std::optional<bool> ReadOnOff(std::string_view text);
inline constexpr std::string_view kOnOffText = "on or off";

// A number of items written in decimal (blanks around it and a sign
// allowed, as settings files write integers; no "$" or "0x"), or nothing.
std::optional<int> ReadSize(SizeItems items, std::string_view text);

// A refusal of an option's value: "--name 'value' is not what", the value
// cut short as messages quote inputs.
std::string NotA(std::string_view option, std::string_view value, std::string_view what);
