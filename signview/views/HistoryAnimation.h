#pragma once
// Animated GIFs of what a sign showed lately, from its history of LED
// states (SignHistory): /animation.gif and the simulation window's "Save
// last 10 seconds as GIF…".
#include <cstdint>
#include <optional>
#include <vector>

#include "SignHistory.h"

// The GIF of pictures (oldest first, of one geometry, as
// SignHistory::Recent gives them): each as the simulation window shows it,
// enlarged scale times (1 or less: as it is), for as long as it showed.
// The pictures follow each other without gaps, looping for ever; a picture
// shown for less than two hundredths is merged into a neighbour as
// GifAnimation says, and the last one (the sign now) always ends the
// animation. Nothing when pictures is empty.
std::optional<std::vector<uint8_t>> HistoryGif(const std::vector<SignHistory::Picture>& pictures,
                                               int scale);
