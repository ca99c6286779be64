// The audio-clip readers: the JSON form from text, and the WAV and Ogg headers from a file
// (the first byte picks which), never a crash, a hang or a length that is not a finite number.
#include "fuzz/fuzz_common.h"
#include "platform/scene/audio_clip.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kinds[] = {"clip.json", "clip.wav", "clip.ogg"};
  const auto file = hl::fuzz::WriteScratch(kinds[data[0] % 3], hl::fuzz::Text(data + 1, size - 1));
  hl::Problems problems;
  auto clip = hl::LoadAudioClip(file, problems);
  if (clip && (!std::isfinite(clip->length) || clip->length < 0 || !problems.empty())) __builtin_trap();
  return 0;
}
