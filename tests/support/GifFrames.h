#pragma once
// GIF files decoded into whole pictures, for tests: the program's own
// decoder (signview --render --expect reads GIFs with it).
#include "GifDecode.h"
