#pragma once
// A sound as scene data sees it: its name and length. Read from audio/<name>.json
// ({"length": 1.2}), or from the header of a .wav (RIFF PCM or float) or .ogg (Vorbis or
// Opus) file without decoding the samples.
#include "platform/scene/problems.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hl {

struct AudioClip {
  static constexpr const char* kAssetKind = "AudioClip";
  std::string name;     // the file's stem
  float length = 0.0f;  // seconds
};

std::shared_ptr<const AudioClip> LoadAudioClip(const std::filesystem::path& file, Problems& problems);

}  // namespace hl
