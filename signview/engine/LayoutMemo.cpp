/*
 * Records what one layout pass read so that a later tick can skip a pass: BeginPass clears the
 * clock readings, ClockRead notes each time or date the pass read, EndPass keeps the text and
 * variables only when the pass can be repeated, and Repeats compares a later tick's inputs with
 * them.
 */
#include "LayoutMemo.h"

#include <cstring>

namespace {
bool SameTime(const LocalDateTime& a, const LocalDateTime& b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}
bool SameDate(const LocalDateTime& a, const LocalDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}
}  // namespace

void LayoutMemo::BeginPass() {
  valid_ = false;
  readTime_ = readDate_ = false;
  clockSteady_ = true;
}

void LayoutMemo::ClockRead(int kind, const LocalDateTime& now) {
  const bool first = !readTime_ && !readDate_;
  // The first reading of a pass only sets clock_; any later reading whose time or date differs
  // from the one before marks the clock unsteady. For example, 12:00:00 then 12:00:01 is unsteady.
  // Both time and date are compared, whichever kind was read.
  if (!first && !(SameTime(clock_, now) && SameDate(clock_, now))) clockSteady_ = false;
  clock_ = now;
  (kind == 0 ? readTime_ : readDate_) = true;
}

void LayoutMemo::EndPass(std::span<const uint8_t> text, std::span<const uint8_t> variables,
                         uint64_t section, bool touchedSection) {
  // Only passes with their whole input kept here, that left a moving
  // section's area alone and read a steady clock can be repeated.
  valid_ = !touchedSection && clockSteady_ && text.size() == kTextBytes &&
           variables.size() == kVariableBytes;
  if (!valid_) return;
  section_ = section;
  std::memcpy(text_, text.data(), kTextBytes);
  std::memcpy(variables_, variables.data(), kVariableBytes);
}

bool LayoutMemo::Repeats(std::span<const uint8_t> text, std::span<const uint8_t> variables,
                         uint64_t section, const std::function<LocalDateTime()>& now) const {
  if (!valid_ || section != section_ || text.size() != kTextBytes ||
      variables.size() != kVariableBytes)
    return false;
  if (std::memcmp(text_, text.data(), kTextBytes) != 0 ||
      std::memcmp(variables_, variables.data(), kVariableBytes) != 0)
    return false;
  // A pass that read no clock depends only on the text, the variables and the section, so now is
  // never called.
  if (!readTime_ && !readDate_) return true;
  const LocalDateTime at = now();
  return (!readTime_ || SameTime(clock_, at)) && (!readDate_ || SameDate(clock_, at));
}
