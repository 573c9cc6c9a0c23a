// The one table of the sizes a sign comes in: what an index means, and the
// sizes as every refusal names them.
#include <gtest/gtest.h>

#include "SignGeometry.h"

namespace {

TEST(SignGeometry, AnIndexIsTheSizesPlaceInItsList) {
  struct Case {
    SizeItems items;
    int number;
    std::optional<std::size_t> index;
  };
  for (const Case& c : {Case{kColumnItems, 96, 0}, Case{kColumnItems, 240, 5},
                        Case{kColumnItems, 100, std::nullopt}, Case{kLineItems, 16, 1},
                        Case{kLineItems, 0, std::nullopt}, Case{kRowItems, 4, 3},
                        Case{kRowItems, 5, std::nullopt}, Case{kRowItems, -1, std::nullopt}})
    EXPECT_EQ(IndexOfSize(c.items, c.number), c.index) << c.number;
}

TEST(SignGeometry, SizesAreNamedAsARunOrAList) {
  EXPECT_EQ(SizesText(kColumnItems), "96, 120, 128, 144, 192 or 240");
  EXPECT_EQ(SizesText(kLineItems), "10, 16 or 20");
  EXPECT_EQ(SizesText(kRowItems), "1 to 4");
  static constexpr std::string_view kTwo[] = {"7", "9"};
  EXPECT_EQ(SizesText(kTwo), "7 or 9");
}

}  // namespace
