// Which log line the wall page shows under a sign as its last status: the
// last one its writer called a status, whatever its text looks like.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "WallHttpView.h"

namespace {

// Checks LastStatusLine against batches of log lines, each paired with its kind. Each StatusCase
// names a batch and the status it expects. The parameterized test splits the batch into the two
// lists the function takes. The expected answer is the text of the last kStatus entry, or no value
// when the batch holds none.
struct StatusCase {
  const char* name;
  std::vector<std::pair<LogKind, const char*>> batch;
  std::optional<const char*> status;
};

class StatusLineTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineTest, TakesTheLastLineOfTheStatusKind) {
  QStringList lines;
  QList<LogKind> kinds;
  // Lines and kinds are filled in step, so index i of both lists describes the same batch entry.
  for (const auto& [kind, text] : GetParam().batch) {
    lines.push_back(QString::fromUtf8(text));
    kinds.push_back(kind);
  }
  const std::optional<QString> status = LastStatusLine(lines, kinds);
  // Presence is compared first and ASSERT stops on a mismatch, so the dereferences below only run
  // when both sides hold a value.
  ASSERT_EQ(status.has_value(), GetParam().status.has_value());
  if (status) {
    EXPECT_EQ(*status, QString::fromUtf8(*GetParam().status));
  }
}

// The cases cover these batches: a status followed by a warning and a piece (the status still
// wins), two statuses (the later wins), a status after an empty dump, kinds that contradict their
// text, and batches with no status at all. The last lambda names each instantiation after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Batches, StatusLineTest,
    testing::Values(StatusCase{"APacketsLinesThenItsWarnings",
                               {{LogKind::kTimeStamp, "12.12.2026  19:41:24 -> Read String [Hex]:"},
                                {LogKind::kDump, "02H,FFH,48H,65H,03H,"},
                                {LogKind::kStatus, "Write Data"},
                                {LogKind::kWarning, "  ! unknown-code: \"$q\" is no code"},
                                {LogKind::kPiece, "    [0] 02: start byte"}},
                               "Write Data"},
                    StatusCase{"TheLaterOfTwoPackets",
                               {{LogKind::kStatus, "Write Data"},
                                {LogKind::kStatus, "Flashing Parameters - $G"}},
                               "Flashing Parameters - $G"},
                    StatusCase{"TheIdleConnection",
                               {{LogKind::kTimeStamp, "12.12.2026  19:41:24 -> Read String [Hex]:"},
                                {LogKind::kDump, ""},
                                {LogKind::kStatus,
                                 "Connection closed after 10 s without data; no packet was taken"}},
                               "Connection closed after 10 s without data; no packet was taken"},
                    // Text alone could not tell these apart from the other kinds.
                    StatusCase{"AStatusThatLooksLikeADump", {{LogKind::kStatus, "ABH,"}}, "ABH,"},
                    StatusCase{"ADumpThatLooksLikeText",
                               {{LogKind::kStatus, "Write Data"}, {LogKind::kDump, "ABC,"}},
                               "Write Data"},
                    StatusCase{"NotesAndWarningsAreNoStatus",
                               {{LogKind::kNote, "Listening on port 2000"},
                                {LogKind::kWarning, "Font file sign.fnt is damaged: short"}},
                               std::nullopt},
                    StatusCase{"AnEmptyBatch", {}, std::nullopt}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

}  // namespace
