// The live sign's last minute (SignHistory) and its animations: what a
// tick costs the history when the sign is static and when it changes, how
// many bytes a minute holds, and how long /animation.gif takes to make.
// The ticks are a real engine's, on a virtual clock: 240 × 20 × 4 in
// colour, a moving text in the first row, the clock, a flashing word and
// the date below it (the text of bench/render.sh).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HistoryAnimation.h"
#include "Packet.h"
#include "SignHistory.h"
#include "SignRun.h"

namespace {

struct Tick {
  int64_t atMs;
  EngineSnapshot snapshot;
};

// The two signs measured: everything at once (the text of bench/render.sh),
// and a flashing word alone, with the flash lengths of a new settings file
// (1 s on, 0.5 s off).
const std::string kTexts[] = {
    "$C3$MLumidot signs: a moving text crosses the whole sign at forty columns a second$CR"
    "$C1Row two, the clock $H0$CR$C2Row three $F1flashing$F0$CR$C3Row four, $N0",
    "$C2Row one $F1flashing$F0",
};

// A minute and a half of a sign's ticks, made once.
const std::vector<Tick>& Ticks(int text = 0) {
  static std::vector<Tick> ticks[2];
  if (!ticks[text].empty()) return ticks[text];
  SignRunSetup setup;
  setup.sign.choices = {"240", "20", "4", true};
  setup.sign.clockStart = {2026, 3, 5, 7, 8, 9};
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) setup.sign.fontDirectories = {exe.parent_path().string()};
  const std::string& t = kTexts[text];
  setup.packets = PacketsEvery100Ms(
      {BuildPacket(std::span(reinterpret_cast<const uint8_t*>(t.data()), t.size()))});
  setup.ticks = 900;
  setup.animation = true;
  RunSign(setup, [&](int64_t atMs, const EngineSnapshot& s) { ticks[text].push_back({atMs, s}); });
  return ticks[text];
}

// The history after the whole run.
const SignHistory& Minute(int text = 0) {
  static SignHistory history[2];
  static bool filled[2] = {};
  if (!filled[text]) {
    for (const Tick& tick : Ticks(text)) history[text].AddAt(tick.snapshot, tick.atMs);
    filled[text] = true;
  }
  return history[text];
}

int64_t EndMs() { return Ticks().back().atMs + kTickMs; }

// A tick that shows what the tick before showed: the static sign's cost.
void BM_HistoryAddStatic(benchmark::State& state) {
  SignHistory history;
  const EngineSnapshot& snapshot = Ticks().back().snapshot;
  int64_t t = 0;
  for (auto _ : state) history.AddAt(snapshot, t += kTickMs);
  state.counters["pictures"] = static_cast<double>(history.Pictures());
  state.counters["bytes"] = static_cast<double>(history.Bytes());
}
BENCHMARK(BM_HistoryAddStatic);

// The ticks of the run one after another, round and round: a new picture
// (a new first row) nearly every tick, the oldest dropped.
void BM_HistoryAddChanging(benchmark::State& state) {
  SignHistory history;
  const auto& ticks = Ticks();
  std::size_t i = 0;
  int64_t t = 0;
  for (auto _ : state) {
    history.AddAt(ticks[i].snapshot, t += kTickMs);
    i = (i + 1) % ticks.size();
  }
  state.counters["pictures"] = static_cast<double>(history.Pictures());
  state.counters["bytes"] = static_cast<double>(history.Bytes());
}
BENCHMARK(BM_HistoryAddChanging);

// What a minute of the sign holds (0: everything at once, 1: a flashing
// word), and the most it may hold.
void BM_HistoryMinute(benchmark::State& state) {
  const SignHistory& history = Minute(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(history.Bytes());
  state.counters["pictures"] = static_cast<double>(history.Pictures());
  state.counters["bytes"] = static_cast<double>(history.Bytes());
  state.counters["max_bytes"] = static_cast<double>(SignHistory::MaxBytes(240, 20, 4));
}
BENCHMARK(BM_HistoryMinute)->Arg(0)->Arg(1);

// /animation.gif?seconds=N&scale=S of that minute.
void BM_AnimationGif(benchmark::State& state) {
  const auto pictures = Minute().RecentAt(state.range(0) * 1000, EndMs());
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto gif = HistoryGif(pictures, static_cast<int>(state.range(1)));
    bytes = gif ? gif->size() : 0;
  }
  state.counters["pictures"] = static_cast<double>(pictures.size());
  state.counters["gif_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AnimationGif)
    ->Args({10, 1})
    ->Args({60, 1})
    ->Args({10, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
