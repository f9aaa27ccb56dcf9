// The part of a song a composition decodes to play its cut: the cut with a margin on either
// side. Players start from the cut's start held as a float, and the mix may run a buffer or two
// past the cut's end before the composition's timer stops the song or starts it over, so what is
// played is always within what is held and sounds as the whole song would.
#pragma once

#include <algorithm>

#include "engine/audio/AudioDecoder.h"

namespace orvel {

inline constexpr double kSongCutMarginBefore = 1.0;
inline constexpr double kSongCutMarginAfter = 2.0;

// start and end in seconds of the song; an end before the start is taken as the start.
inline engine::AudioRange songCutRange(double start, double end) {
  return {std::max(0.0, start - kSongCutMarginBefore), std::max(start, end) + kSongCutMarginAfter};
}

}  // namespace orvel
