// Port numbers as every command line, window and file takes them: one
// reader for a port, one for a port or 0 (any free port).
#include <gtest/gtest.h>

#include "PortNumber.h"

namespace {

TEST(PortNumber, APortIsFrom1To65535AndZeroOnlyWhereItMeansAnyFreePort) {
  struct Case {
    const char* text;
    std::optional<uint16_t> port;
    std::optional<uint16_t> portOrAny;
  };
  const Case cases[] = {
      {"10001", 10001, 10001},
      {"1", 1, 1},
      {"65535", 65535, 65535},
      {"0x2711", 10001, 10001},
      {"$FFFF", 65535, 65535},
      {" 80 ", 80, 80},
      {"0", std::nullopt, 0},
      {"0x0", std::nullopt, 0},
      {"-0", std::nullopt, 0},
      {"65536", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {"4294967297", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"http", std::nullopt, std::nullopt},
      {"80x", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParsePort(c.text), c.port) << "'" << c.text << "'";
    EXPECT_EQ(ParsePortOrAny(c.text), c.portOrAny) << "'" << c.text << "'";
  }
}

}  // namespace
