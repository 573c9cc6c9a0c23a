/*
 * Turns the render command line into a written PNG or GIF. The parsed options and the read-only
 * settings give the display type, and a packet source feeds RunSign. That source is either a
 * recording, checked whole beforehand, or the packets given on the command line. The tick callback
 * keeps the last snapshot for a PNG, or adds each tick's picture to a GIF. After the run, a font
 * that could not be read ends with 1 before anything is written. Otherwise the bytes are written
 * whole, then the optional --shown JSON, then the optional --expect check, whose result becomes
 * the exit code.
 */
#include "RenderCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <variant>

#include "CivilTime.h"
#include "ExpectGolden.h"
#include "FontFiles.h"
#include "GifAnimation.h"
#include "PictureRender.h"
#include "PngImage.h"
#include "ProgramFolders.h"
#include "RecordingPackets.h"
#include "RenderOptions.h"
#include "SafeReplace.h"
#include "SettingsStore.h"
#include "SignPages.h"
#include "SignRun.h"
#include "SimulatorSettings.h"

namespace {

// Prints the reason and the hint to the help, and gives 2, the exit code for bad usage and for a
// recording that cannot be rendered.
int Usage(std::FILE* err, const std::string& why) {
  std::fprintf(err, "signview: %s\nTry 'signview --render --help'.\n", why.c_str());
  return 2;
}

}  // namespace

int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const auto parsed = ParseRenderOptions(args);
  if (const auto* exit = std::get_if<RenderExit>(&parsed)) {
    // Help (code 0) goes to out and a refusal to err; a newline is added when the text lacks one,
    // as Refuse's texts do.
    std::fputs(exit->text.c_str(), exit->code == 0 ? out : err);
    if (!exit->text.empty() && exit->text.back() != '\n')
      std::fputc('\n', exit->code == 0 ? out : err);
    return exit->code;
  }
  const RenderOptions& o = std::get<RenderOptions>(parsed);

  // The display type and parameters: the settings file, then the options.
  // The same loader as the running sign's, which never writes here.
  const auto store = SignviewSettingsStore(o.settings, FileSettingsStore::Use::kReadOnly);
  SimulatorSettings settings;
  // Load gives the unreadable path on failure; the render still goes on with the default settings.
  if (auto unreadable = store->Load(settings))
    std::fprintf(err, "signview: %s cannot be read; using the defaults\n", unreadable->c_str());
  for (const std::string& note : store->Notes()) std::fprintf(err, "signview: %s\n", note.c_str());
  const std::string readPath = store->ReadPath();
  ChooseDisplayType(o, settings);
  const DisplayChoices choices = ChoicesOf(settings);
  // Any of the three sizes left empty after options and file means there is no display type,
  // refused as usage with 2.
  if (choices.columns.empty() || choices.lines.empty() || choices.rows.empty())
    return Usage(err, "the settings file " + readPath +
                          " chooses no display type; give --columns, --lines and --rows");

  if (!o.quiet) {
    // Where the display type came from: the options, the settings file,
    // or the defaults when there is no such file.
    const bool fromOptions = o.columns || o.lines || o.rows || o.color;
    // fromFile is true when at least one of the four display options was not given, so the file or
    // the defaults supplied it. For example, --columns 96 alone prints "(the options and the
    // settings file …)".
    const bool fromFile = !(o.columns && o.lines && o.rows && o.color);
    // Whether the settings file exists decides between naming it and saying the defaults were
    // used.
    const std::string fileSays = ::access(readPath.c_str(), F_OK) == 0
                                     ? "the settings file " + readPath
                                     : "the defaults; there is no settings file " + readPath;
    std::fprintf(err, "signview: %s columns, %s lines, %s %s, colour %s (%s%s%s)\n",
                 choices.columns.c_str(), choices.lines.c_str(), choices.rows.c_str(),
                 choices.rows == "1" ? "row" : "rows", choices.color ? "on" : "off",
                 fromOptions ? "the options" : "", fromOptions && fromFile ? " and " : "",
                 fromFile ? fileSays.c_str() : "");
  }

  SignRunSetup setup;
  setup.sign.choices = choices;
  setup.sign.parameters = settings.eeprom;
  // Without --clock the sign starts at the local time now, so the picture can depend on when the
  // render runs.
  setup.sign.clockStart = o.clock ? *o.clock : LocalTimeNow();
  setup.sign.fontDirectories = ProgramFontDirectories();
  setup.ticks = o.ticks;
  setup.animation = o.format == RenderFormat::Gif;
  // The parser has already refused --packets together with --text or --hex, so exactly one of the
  // two sources is set here.
  if (!o.packetsFile.empty()) {
    // The whole file is checked before the sign runs, so a recording that
    // cannot be rendered shows before any output.
    RecordingSurvey survey;
    const auto skipped = [&](const RecordingProblem& p) {
      std::fprintf(err, "signview: %s line %zu: %s; skipped\n", o.packetsFile.c_str(), p.line,
                   p.what.c_str());
    };
    if (auto refusal = SurveyRecording(o.packetsFile, o.sign, skipped, survey))
      return Usage(err, "--packets: " + *refusal);
    // Reports each gap RecordedTimes shortened. A gap of 5400000 ms prints as 5400.000 s shown as
    // 3600 s (5400000 / 1000 = 5400, 5400000 % 1000 = 0, padded to 000).
    setup
        .packets = RecordingPacketSource(o.packetsFile, o.sign, [&](std::size_t line, int64_t gap) {
      std::fprintf(
          err,
          "signview: %s line %zu: the %lld.%03lld s since the packet before are shown as %lld s\n",
          o.packetsFile.c_str(), line, static_cast<long long>(gap / 1000),
          static_cast<long long>(gap % 1000), static_cast<long long>(kLongestGapMs / 1000));
    });
  } else {
    // The command-line packets arrive one per 100 ms tick, the first at 0.
    setup.packets = PacketsEvery100Ms(o.packets);
  }

  // Every tick becomes a picture of the phase it showed: the last one for a
  // PNG, each one (for 100 ms) for a GIF.
  std::optional<EngineSnapshot> last;
  SignGeometry geometry;  // of the last tick, for --expect
  geometry.scale = o.scale;
  std::optional<GifAnimation> gif;
  bool pictureRefused = false;
  std::optional<EngineSnapshot> lastShown;  // for --shown, whatever the format
  // Geometry is overwritten on every tick, so after the run it holds the last tick's sizes for
  // ExpectGolden.
  const auto onTick = [&](int64_t, const EngineSnapshot& snapshot) {
    geometry.columns = snapshot.columns;
    geometry.lines = snapshot.lines;
    geometry.rows = snapshot.rows;
    if (!o.shown.empty()) lastShown = snapshot;
    if (o.format == RenderFormat::Png) {
      last = snapshot;
      return;
    }
    // A flashPhase of 1 draws phase A; each tick becomes one frame of kTickMs.
    ClientPicture picture = RenderPicture(snapshot, snapshot.flashPhase == 1);
    if (o.scale > 1) picture = ScalePicture(picture, o.scale);
    // A picture of zero width adds no frame; if every picture is empty, gif is never made and the
    // GIF branch below fails.
    if (picture.width <= 0) return;
    if (!gif) gif.emplace(picture.width, picture.height);
    // One refused frame spoils the whole animation; this is checked only after the run.
    if (!gif->Add(picture, static_cast<int>(kTickMs))) pictureRefused = true;
  };
  const auto onLog = [out](const std::string& line) { std::fprintf(out, "%s\n", line.c_str()); };
  const SignRunResult result = RunSign(setup, onTick, onLog);
  // Flushed so the engine's log lines are out before any error message that follows.
  std::fflush(out);
  if (!result.fontRead) {
    // FontFileName may give nothing for the line count; the message then names the --lines value
    // itself.
    const char* font = FontFileName(std::atoi(choices.lines.c_str()));
    std::fprintf(
        err, "signview: %s\n",
        UnreadableFontText(font ? font : choices.lines, setup.sign.fontDirectories).c_str());
    return 1;
  }

  std::vector<uint8_t> bytes;
  if (o.format == RenderFormat::Png) {
    // No tick at all, or a last tick with no columns, leaves nothing to write, so the exit code is
    // 1.
    if (!last || last->columns <= 0) {
      std::fprintf(err, "signview: the sign showed nothing to write into %s\n", o.out.c_str());
      return 1;
    }
    // --phase wins; without it the last tick's own phase is drawn.
    const bool phaseA = o.phaseA.value_or(last->flashPhase == 1);
    const QByteArray png = EncodePng(ScalePicture(RenderPicture(*last, phaseA), o.scale));
    bytes.assign(png.begin(), png.end());
  } else {
    std::optional<std::vector<uint8_t>> encoded;
    if (gif && !pictureRefused) encoded = gif->Finish();
    if (!encoded) {
      std::fprintf(err, "signview: no animation could be made for %s\n", o.out.c_str());
      return 1;
    }
    bytes = std::move(*encoded);
  }
  // The same bytes are written to OUT and then handed to ExpectGolden, which compares them without
  // reading OUT back.
  const std::string_view whole(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const auto error = WriteFileWhole(o.out, whole)) {
    std::fprintf(err, "signview: cannot write %s: %s\n", o.out.c_str(), error->c_str());
    return 1;
  }
  if (!o.shown.empty()) {
    // No snapshot and a JSON that could not be made give the same message and exit code 1, after
    // OUT has already been written.
    const auto json =
        lastShown ? ShownJsonOf(*lastShown, setup.sign.fontDirectories) : std::nullopt;
    if (!json) {
      std::fprintf(err, "signview: the sign showed nothing to write into %s\n", o.shown.c_str());
      return 1;
    }
    if (const auto error = WriteFileWhole(o.shown, *json + "\n")) {
      std::fprintf(err, "signview: cannot write %s: %s\n", o.shown.c_str(), error->c_str());
      return 1;
    }
  }
  // ExpectGolden's return value is the exit code: 0 when equal, otherwise what it reports.
  if (!o.expect.empty())
    return ExpectGolden(o.out, std::string(whole), o.expect, o.format == RenderFormat::Gif,
                        geometry, err);
  return 0;
}
