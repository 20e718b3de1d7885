#pragma once
// FitLetterbox and LetterboxRect: the one rule for placing a picture inside a
// target with its aspect ratio kept, shared with the video core (which fits
// its cells by it) in common/standalone.h.
#include "common/standalone.h"
