#pragma once
// The sizes a sign comes in, in one table: its LED columns, LED lines per
// row and rows, each a list of numbers in the order of the window's
// display-type lists. An index into a list is what settings and wall files
// store (Columns=0 is 96 columns); the number is what options, --render,
// --explain and /state.json name. A new size is one more item here.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::array<std::string_view, 6> kColumnItems{"96",  "120", "128",
                                                              "144", "192", "240"};
inline constexpr std::array<std::string_view, 3> kLineItems{"10", "16", "20"};
inline constexpr std::array<std::string_view, 4> kRowItems{"1", "2", "3", "4"};

using SizeItems = std::span<const std::string_view>;

// The index of the item that is number in items, or none.
std::optional<std::size_t> IndexOfSize(SizeItems items, int number);

// The numbers as a refusal names them: "1 to 4" for a run of numbers, else
// "96, 120, 128, 144, 192 or 240".
std::string SizesText(SizeItems items);
