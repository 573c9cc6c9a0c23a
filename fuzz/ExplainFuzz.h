#pragma once
// The packet explainer under the packet fuzzer: called once for every
// packet the fuzzer hands to the engine, right after the engine took it.
#include <cstdint>
#include <span>

class Tsiml;

// Runs the engine's recorded layout pass for the packet it just took (as
// the first tick after a packet does), then explains packet with that
// pass's report: pieces, warnings, log lines and JSON.
void ExplainTakenPacket(Tsiml& engine, std::span<const uint8_t> packet);
