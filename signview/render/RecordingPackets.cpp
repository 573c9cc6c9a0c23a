/*
 * Reads recordings of sign packets in two ways. SurveyRecording reads a whole recording once to
 * count packets and gather sign names, and returns an error text when the recording is unusable or
 * the chosen sign does not fit it. RecordingPacketSource returns a function that reads on to the
 * next packet of the chosen sign on each call and gives it with its time from RecordedTimes. Sign
 * names are compared without regard to case, through Folded, and an empty sign means every packet.
 */
#include "RecordingPackets.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>

#include "Excerpt.h"

namespace {

// At most this many distinct names are kept for messages; any further name only sets moreSigns.
constexpr std::size_t kNamedSigns = 10;

std::string Folded(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string SignList(const RecordingSurvey& survey) {
  std::string list;
  for (const std::string& name : survey.signs)
    list += (list.empty() ? "" : ", ") + (name.empty() ? std::string("(no name)") : Excerpt(name));
  return survey.moreSigns ? list + ", …" : list;
}

}  // namespace

std::optional<std::string> SurveyRecording(const std::string& path, const std::string& sign,
                                           const RecordingReader::ProblemHandler& onProblem,
                                           RecordingSurvey& survey) {
  // Resetting survey keeps the counts of an earlier survey from carrying over.
  survey = {};
  std::ifstream in;
  std::string error;
  if (!OpenRecordingFile(path, in, &error)) return error;
  RecordingReader reader(in);
  const std::string chosen = Folded(sign);
  std::vector<std::string> folded;  // the names in survey.signs, folded
  std::size_t all = 0;
  while (const auto p = reader.Next(onProblem)) {
    ++all;
    const std::string name = Folded(p->sign);
    // Names are deduplicated after folding, keeping the spelling seen first: "Front" followed by
    // "FRONT" is listed once, as "Front".
    if (std::find(folded.begin(), folded.end(), name) == folded.end()) {
      if (folded.size() < kNamedSigns) {
        folded.push_back(name);
        survey.signs.push_back(p->sign);
      } else {
        survey.moreSigns = true;
      }
    }
    if (sign.empty() || name == chosen) ++survey.packets;
  }
  if (reader.Stopped())
    return path + ": stopped reading at line " + std::to_string(reader.Line()) + " after " +
           std::to_string(reader.BadLines()) + " lines that are no packet";
  if (all == 0) return path + " holds no packet";
  // The test counts only the kept names, which still covers the case where moreSigns is set, since
  // 10 names are then kept.
  const bool severalSigns = survey.signs.size() > 1;
  if (sign.empty() && severalSigns)
    return path + " holds the packets of several signs (" + SignList(survey) +
           "); pick one with --sign NAME";
  if (!sign.empty() && survey.packets == 0) {
    // A single sign with an empty name means the recording's lines name no sign at all.
    if (!severalSigns && survey.signs.front().empty())
      return "--sign " + Excerpt(sign) + ": " + path +
             " is no wall's recording (its lines name no sign)";
    return "--sign " + Excerpt(sign) + ": " + path +
           " holds no packet of that sign (its signs: " + SignList(survey) + ")";
  }
  return std::nullopt;
}

PacketSource RecordingPacketSource(
    const std::string& path, const std::string& sign,
    std::function<void(std::size_t line, int64_t gapMs)> onShortened) {
  struct State {
    std::ifstream in;
    std::optional<RecordingReader> reader;
    std::string chosen;
    RecordedTimes times;
    std::function<void(std::size_t, int64_t)> onShortened;
  };
  auto state = std::make_shared<State>();
  // When the file cannot be opened, reader stays empty and the source returns nothing on its first
  // call, without any message.
  if (OpenRecordingFile(path, state->in, nullptr)) state->reader.emplace(state->in);
  state->chosen = Folded(sign);
  state->onShortened = std::move(onShortened);
  // The lambda holds state through a shared_ptr captured by value, so the stream and reader live
  // as long as the function and its copies.
  return [state]() -> std::optional<TimedPacket> {
    if (!state->reader) return std::nullopt;
    while (auto p = state->reader->Next()) {
      if (!state->chosen.empty() && Folded(p->sign) != state->chosen) continue;
      int64_t gap = 0;
      const int64_t at = state->times.Next(p->ms, &gap);
      // A positive gap from RecordedTimes is passed to onShortened, with the line of the packet
      // just read.
      if (gap > 0 && state->onShortened) state->onShortened(state->reader->Line(), gap);
      return TimedPacket{at, std::move(p->bytes)};
    }
    return std::nullopt;
  };
}
