/*
 * Registers the four display-type options with an OptionReader and later reads them back into
 * optional fields. Each size is checked against its list from SignGeometry, and the colour is
 * checked as on or off. AddDisplayTypeOptions runs before the reader's Read, and
 * ReadDisplayTypeOptions runs after it with the ids the first call returned.
 */
#include "DisplayTypeOptions.h"

#include "OptionValues.h"
#include "SignGeometry.h"

DisplayTypeIds AddDisplayTypeOptions(OptionReader& reader) {
  return {
      reader.Value("--columns", "n", "LED columns: " + SizesText(kColumnItems) + "."),
      reader.Value("--lines", "n", "LED lines per row: " + SizesText(kLineItems) + "."),
      reader.Value("--rows", "n", "Sign rows: " + SizesText(kRowItems) + "."),
      reader.Value("--color", "on|off", "Colour codes honoured: " + std::string(kOnOffText) + ".")};
}

std::variant<DisplayTypeOptions, std::string> ReadDisplayTypeOptions(const OptionReader& reader,
                                                                     const DisplayTypeIds& ids) {
  DisplayTypeOptions o;
  // The table binds each size option to its list and, by reference, to the field it fills, so one
  // loop reads all three. The first bad value ends the read, with columns checked before lines and
  // rows.
  const struct {
    OptionReader::Id option;
    SizeItems items;
    std::optional<int>& into;
  } sizes[] = {{ids.columns, kColumnItems, o.columns},
               {ids.lines, kLineItems, o.lines},
               {ids.rows, kRowItems, o.rows}};
  for (const auto& size : sizes) {
    const std::optional<std::string> value = reader.LastValue(size.option);
    if (!value) continue;
    // Only the last value given counts, because it comes from LastValue: "--columns 96 --columns
    // 97" is refused for 97.
    size.into = ReadSize(size.items, *value);
    if (!size.into) return NotA(reader.Name(size.option), *value, SizesText(size.items));
  }
  if (const std::optional<std::string> value = reader.LastValue(ids.color)) {
    o.color = ReadOnOff(*value);
    if (!o.color) return NotA(reader.Name(ids.color), *value, kOnOffText);
  }
  return o;
}
