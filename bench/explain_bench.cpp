// What explaining one packet costs (the shell explains the packets the
// engine takes, and /packets.json the last hundred on request): a short
// text, a screenful of text with codes, a command, each with its warning
// lines and its JSON.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ExplainFormat.h"
#include "ExplainJson.h"
#include "ExplainPacket.h"

namespace {

std::vector<uint8_t> Frame(const std::string& payload) {
  const std::string bytes = std::string{'\x02', '\xFF'} + payload + '\x03';
  return {bytes.begin(), bytes.end()};
}

const std::vector<uint8_t>& Packet(int64_t which) {
  static const std::vector<uint8_t> packets[] = {
      Frame("Hello"),
      [] {
        const std::string words = "$C1The quick $C2brown fox $C3jumps over $C1the lazy dog $c ";
        std::string text;
        while (text.size() + words.size() < 1000) text += words;
        return Frame(text);
      }(),
      Frame(std::string("$G\x0A\x32", 4)),
  };
  return packets[which];
}

void BM_ExplainPacket(benchmark::State& state) {
  const std::vector<uint8_t>& packet = Packet(state.range(0));
  for (auto _ : state) {
    explain::Explanation x = explain::ExplainPacket(packet, {});
    benchmark::DoNotOptimize(x.pieces.data());
  }
  state.SetLabel(std::to_string(packet.size()) + " bytes");
}

void BM_ExplainAndFormat(benchmark::State& state) {
  const std::vector<uint8_t>& packet = Packet(state.range(0));
  for (auto _ : state) {
    const explain::Explanation x = explain::ExplainPacket(packet, {});
    auto lines = explain::WarningLines(x);
    std::string json =
        explain::PacketJson(x, packet, {1, "2026-03-05T07:08:09.123", "127.0.0.1:1"});
    benchmark::DoNotOptimize(lines.data());
    benchmark::DoNotOptimize(json.data());
  }
  state.SetLabel(std::to_string(packet.size()) + " bytes, warning lines and JSON");
}

BENCHMARK(BM_ExplainPacket)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExplainAndFormat)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
