#include "SignState.h"

#include <algorithm>

void SignState::Update(const EngineSnapshot& snapshot) {
  std::lock_guard lock(mutex_);
  shownPacket_ = std::max(shownPacket_, snapshot.packetTag);
  // The LEDs of a tick that changed none of them, right after the tick
  // before of the same engine (ticks of one engine count up by one), are
  // already here.
  const bool keepLeds = latest_ && !snapshot.ledsChanged && snapshot.tick == latest_->tick + 1 &&
                        latest_->ledsA.size() == snapshot.ledsA.size() &&
                        latest_->ledsB.size() == snapshot.ledsB.size();
  if (!keepLeds) {
    latest_ = snapshot;
    return;
  }
  // So are its text and variables when they did not change either.
  latest_->CopyAllButLeds(snapshot, snapshot.textChanged);
}

std::optional<EngineSnapshot> SignState::Latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

uint64_t SignState::ShownPacket() const {
  std::lock_guard lock(mutex_);
  return shownPacket_;
}

void SignState::AppendLog(const std::string& line) {
  std::lock_guard lock(mutex_);
  log_.emplace_back(++logCount_, line);
  while (log_.size() > logCapacity_) log_.pop_front();
}

std::vector<std::pair<uint64_t, std::string>> SignState::LogSince(uint64_t since) const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<uint64_t, std::string>> lines;
  for (const auto& entry : log_)
    if (entry.first > since) lines.push_back(entry);
  return lines;
}
