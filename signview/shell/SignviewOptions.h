#pragma once
// signview's command line. Without options signview opens its windows;
// the options run it without a window, for automated tests, build servers
// and remote looks at the sign.
#include <optional>
#include <variant>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "DisplayTypeOptions.h"

struct SimulatorSettings;

// The display type (--columns, --lines, --rows, --color) and the rest.
struct SignviewOptions : DisplayTypeOptions {
  bool headless = false;
  bool terminal = false;        // draw the sign in the terminal every tick
  std::optional<int> port;      // the packet port
  QString snapshot;             // PNG written after every tick, when set
  std::optional<int> httpPort;  // the HTTP view's port (0: any free port)
  QString httpBind = "127.0.0.1";
  std::optional<QDateTime> clock;  // the sign's clock starts here
  QString settings;                // the settings file, when not the usual one
  QString record;                  // the recording of every packet taken, when set
  QString wall;                    // the wall file of many signs, when set (with headless)
};

// What the command line asks for: a run with these options, or an end
// right away with a text for standard output (--help, --version) or, with
// a non-zero code, for standard error.
struct CommandLineExit {
  int code = 0;
  QString text;
};
using CommandLine = std::variant<SignviewOptions, CommandLineExit>;

// arguments include the program name first, as QCoreApplication gives them.
CommandLine ParseSignviewOptions(const QStringList& arguments);

// Puts the display-type, colour and port options into settings, as if
// chosen in the main window.
void ApplyOptions(const SignviewOptions& options, SimulatorSettings& settings);
