#pragma once
// signview --render: renders the sign into a PNG or GIF file without a
// window, a port or real waiting (see RenderHelp for the options).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Runs the render for args (the program's arguments without its name).
// The engine's log lines go to out, messages to err. Returns the exit
// code: 0 written, 1 the file could not be written or no font file could be
// read, 2 bad usage or a recording that cannot be rendered.
int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
