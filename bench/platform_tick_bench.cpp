// One engine tick on the program's own platform, wired as a sign runtime
// wires it (QtPlatform with the log, the mailbox, the packet history and
// the log's explainer; only the 100 ms sleep left out), at 240 × 20 × 4
// in colour: a tick that took no packet, and a tick that took a packet the
// intake kept in the history, whose report the explainer turns into log
// lines. Runs on the main thread of a Qt application, where the platform's
// hand-offs run at once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "LogSink.h"
#include "PacketExplainer.h"
#include "PacketMailbox.h"
#include "QtPlatform.h"
#include "SignState.h"
#include "SimulatorSettings.h"
#include "Tsiml.h"
#include "engine/SignBodies.h"

namespace {

// The runtime's platform without its pause between ticks.
class NoSleepPlatform : public QtPlatform {
public:
  using QtPlatform::QtPlatform;
  void Sleep(int) override {}
};

std::vector<uint8_t> Frame(const std::string& payload) {
  const std::string bytes = std::string{'\x02', '\xFF'} + payload + '\x03';
  return {bytes.begin(), bytes.end()};
}

// 0: no packet; 1: "Hello" every tick; 2: about 1000 bytes of text in
// three colours, more than the display holds (a text-cut warning), every
// tick.
std::vector<uint8_t> PacketOf(int64_t which) {
  if (which == 1) return Frame("Hello");
  const std::string words = "$C1The quick $C2brown fox $C3jumps over $C1the lazy dog 0123456789 ";
  std::string text;
  while (text.size() + words.size() < 1000) text += words;
  return Frame(text);
}

void BM_PlatformTick(benchmark::State& state) {
  SimulatorSettings settings;
  settings.columns = 5;  // 240
  settings.line = 2;     // 20
  settings.rows = 3;     // 4
  settings.color = true;
  PacketMailbox mailbox;
  LogSink log;
  SignBodies threads;
  SignState sign;
  PacketExplainer explainer(sign.Packets());
  NoSleepPlatform platform(settings, mailbox, log, threads, sign, explainer);
  auto engine = std::make_shared<Tsiml>(platform);
  if (!engine->Begin() || engine->LoadedFontPath.empty()) {
    state.SkipWithError("the engine did not start with the shipped font files");
    return;
  }
  // A screenful of text on the sign to begin with, as after a long packet.
  const std::vector<uint8_t> screenful = PacketOf(2);
  mailbox.Publish(screenful);
  engine->Tick();

  const int64_t which = state.range(0);
  const std::vector<uint8_t> packet = which == 0 ? std::vector<uint8_t>{} : PacketOf(which);
  uint64_t number = 1;
  for (auto _ : state) {
    if (which != 0) {
      // What the intake does per packet: publish it and keep it.
      HistoryPacket kept;
      kept.number = ++number;
      kept.bytes = QByteArray(reinterpret_cast<const char*>(packet.data()), std::ssize(packet));
      sign.Packets().Add(std::move(kept), mailbox.Publish(packet, number));
    }
    engine->Tick();
    benchmark::ClobberMemory();
  }
  engine->End();
  state.SetLabel(which == 0   ? "240x20x4 no packet"
                 : which == 1 ? "240x20x4 packet \"Hello\" every tick"
                              : "240x20x4 packet of 1000 bytes every tick");
}

BENCHMARK(BM_PlatformTick)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
