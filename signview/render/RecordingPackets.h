#pragma once
// The packets of a recording for a run of an offline sign, read from the
// file as the run needs them: a recording of any size takes the memory of
// one line. A render reads the file twice: once to check it (lines that
// are no packet, the signs of a wall's recording), then as the run goes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PacketRecording.h"
#include "SignRun.h"

// What the first reading found.
struct RecordingSurvey {
  std::size_t packets = 0;         // packets of the chosen sign (of any, without one)
  std::vector<std::string> signs;  // the signs' names, first seen first (at most 10)
  bool moreSigns = false;          // more than those 10
};

// Reads the recording at path to the end, handing every line that is no
// packet to onProblem. sign: the sign whose packets count (empty: every
// packet; names are told apart without regard to case, as a wall's are).
// Nothing when the run can go on; else why not: the file cannot be read,
// holds no packet (of the sign), has kMostBadRecordingLines lines that are
// no packet, or holds several signs' packets and no sign was chosen.
std::optional<std::string> SurveyRecording(const std::string& path, const std::string& sign,
                                           const RecordingReader::ProblemHandler& onProblem,
                                           RecordingSurvey& survey);

// The packets of sign (empty: every packet) of the recording at path, at
// the times RecordedTimes gives them; onShortened hears of each gap that
// was shortened, with its line and the recorded gap. Lines that are no
// packet are skipped without a word (SurveyRecording named them).
PacketSource RecordingPacketSource(
    const std::string& path, const std::string& sign,
    std::function<void(std::size_t line, int64_t gapMs)> onShortened);
