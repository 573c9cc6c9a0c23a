// One tick of the studio's sign (render/VirtualSign) natively (the engine's tick and
// the moving text's column steps of 100 ms), the figure the page's tick in
// the browser is held against (bench/studio.sh); and the work of signsend's
// preview for one key: a new sign for the text, its first tick and its
// picture and the explanation of its packet.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "ExplainingSign.h"
#include "Packet.h"
#include "PictureRender.h"
#include "render/VirtualSign.h"

namespace {

std::vector<uint8_t> BenchPacket() {
  std::ifstream file(STUDIO_BENCH_TEXT);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

VirtualSignSetup LargeSign() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return {{"240", "20", "4", true}, {}, {2026, 3, 5, 7, 8, 9}, {exe.parent_path().string()}};
}

void BM_StudioTick(benchmark::State& state) {
  EngineSnapshot last;
  VirtualSign sign(LargeSign(), [&](int64_t, const EngineSnapshot& s) { last = s; });
  sign.Deliver(0, BenchPacket());
  sign.RunUntil(2000);
  if (!sign.FontRead()) state.SkipWithError("no font file beside the benchmark");
  int64_t at = 2000;
  for (auto _ : state) {
    at += 100;
    sign.RunUntil(at);
    benchmark::DoNotOptimize(last.ledsA.data());
  }
}
BENCHMARK(BM_StudioTick)->Unit(benchmark::kMicrosecond);

// What a key costs a preview: the text's new sign, its first tick, its
// picture, the mistakes in its packet.
void BM_PreviewKey(benchmark::State& state) {
  const std::vector<uint8_t> packet = BenchPacket();
  for (auto _ : state) {
    EngineSnapshot last;
    VirtualSign sign(LargeSign(), [&](int64_t, const EngineSnapshot& s) { last = s; });
    sign.Deliver(0, packet);
    sign.RunUntil(1);
    const ClientPicture picture = RenderPicture(last, true);
    benchmark::DoNotOptimize(picture.pixels.data());
    explain::ExplainingSign explainer({240, 20, 4, true}, LargeSign().fontDirectories);
    if (!explainer.Start()) benchmark::DoNotOptimize(explainer.Explain(packet));
  }
}
BENCHMARK(BM_PreviewKey)->Unit(benchmark::kMillisecond);

}  // namespace
