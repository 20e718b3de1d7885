#pragma once
// The display rotation of a stream (its display matrix), as the clockwise
// turn that makes the coded picture upright, and the turn itself applied to a
// BGR picture. Only whole quarter turns are honoured; mirrored matrices and
// other angles are taken as no turn.
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

namespace stillreel {

// 0, 90, 180 or 270.
int ClockwiseTurn(const AVStream& stream);
// The displayed size of a coded width x height picture after the turn.
void TurnedSize(int turn, int64_t width, int64_t height, int64_t& shownWidth, int64_t& shownHeight);

struct BgrView {
  const uint8_t* data;
  int64_t width, height, stride;  // top row first
};

// Writes the turned picture into a bottom-up DIB pixel block with rows of
// dibStride bytes (the block must hold the turned size).
void WriteTurnedBottomUp(const BgrView& source, int turn, uint8_t* dibBits, int64_t dibStride);

}  // namespace stillreel
