/*
 * Works out how long an audio clip lasts and stores that with its name; no audio is decoded.
 * LoadAudioClip chooses by file extension: a .json file states the length, a .wav file gives data
 * bytes over bytes per second, and an .ogg file gives its last sample position over the sample
 * rate. WavLength and OggLength share ReadAt for positioned reads and set `error` when they return
 * false, which LoadAudioClip reports against the file.
 */
#include "platform/scene/audio_clip.h"

#include "platform/scene/assets.h"
#include "platform/scene/data_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace hl {
namespace {

uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const unsigned char* p) {
  // The top byte is widened before the shift because a value of 128 or more shifted by 24 does not
  // fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const unsigned char* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

bool ReadAt(std::ifstream& in, uint64_t offset, unsigned char* buf, size_t n) {
  // An earlier short read leaves the fail bit set, which would make the seek fail too.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(n));
  return static_cast<size_t>(in.gcount()) == n;
}

// Walks the RIFF chunks for "fmt " and "data"; the samples are never read.
bool WavLength(std::ifstream& in, uint64_t fileSize, float& length, std::string& error) {
  unsigned char h[12];
  if (!ReadAt(in, 0, h, 12) || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFormat = false, haveData = false;
  uint32_t channels = 0, rate = 0, byteRate = 0;
  uint64_t dataSize = 0;
  uint64_t pos = 12;
  while (pos + 8 <= fileSize && !(haveFormat && haveData)) {
    unsigned char c[8];
    if (!ReadAt(in, pos, c, 8)) break;
    // Held in 64 bits so that adding a size near 4 GiB to the position does not wrap.
    uint64_t size = Le32(c + 4);
    uint64_t body = pos + 8;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      unsigned char f[16];
      if (size < 16 || !ReadAt(in, body, f, 16)) {
        error = "the \"fmt \" chunk is too short";
        return false;
      }
      channels = Le16(f + 2);
      rate = Le32(f + 4);
      byteRate = Le32(f + 8);
      haveFormat = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      // Streamed files leave the size at 0 or 0xFFFFFFFF: the rest of the file is data.
      uint64_t rest = fileSize - body;
      // A size beyond the end is cut to what is there: in a 1044-byte file with the body at 44, a
      // claimed 5000 becomes 1000.
      dataSize = (size == 0 || size > rest) ? rest : size;
      haveData = true;
    }
    // RIFF chunks are padded to an even length, so a 5-byte body takes up 6 bytes.
    pos = body + size + (size & 1);
  }
  if (!haveFormat || !haveData) {
    error = haveFormat ? "no \"data\" chunk" : "no \"fmt \" chunk";
    return false;
  }
  // byteRate is the divisor below, so zero must be refused here.
  if (channels == 0 || rate == 0 || byteRate == 0) {
    error =
        fmt::format("the format says {} channel(s), {} Hz, {} bytes per second", channels, rate, byteRate);
    return false;
  }
  // For example, 88200 bytes at 176400 bytes per second last 0.5 seconds.
  length = static_cast<float>(static_cast<double>(dataSize) / byteRate);
  return true;
}

constexpr size_t kOggHeader = 27;

// The first page holds the codec's identification header (rate); the last page's granule
// position is the stream's length in samples.
bool OggLength(std::ifstream& in, uint64_t fileSize, float& length, std::string& error) {
  // Room for the fixed header plus the largest segment table, whose length is a single byte.
  unsigned char h[kOggHeader + 255];
  if (!ReadAt(in, 0, h, kOggHeader) || std::memcmp(h, "OggS", 4) != 0) {
    error = "not an Ogg file";
    return false;
  }
  // Identifies the logical stream, so that the search at the end accepts only pages belonging to
  // it.
  uint32_t serial = Le32(h + 14);
  unsigned segments = h[26];
  if (!ReadAt(in, kOggHeader, h + kOggHeader, segments)) {
    error = "the first Ogg page is cut short";
    return false;
  }
  unsigned char id[19] = {};
  uint64_t packet = kOggHeader + segments;
  // The inner min stops the unsigned subtraction from wrapping when the packet would start past
  // the end of the file; `have` is then 0 and both codec checks fail.
  size_t have = static_cast<size_t>(std::min<uint64_t>(sizeof id, fileSize - std::min(fileSize, packet)));
  ReadAt(in, packet, id, have);
  double rate = 0;
  uint64_t preSkip = 0;
  if (have >= 16 && id[0] == 1 && std::memcmp(id + 1, "vorbis", 6) == 0) {
    rate = Le32(id + 12);
  } else if (have >= 16 && std::memcmp(id, "OpusHead", 8) == 0) {
    rate = 48000;  // Opus granule positions always count 48 kHz samples
    preSkip = Le16(id + 10);
  } else {
    error = "the Ogg stream is neither Vorbis nor Opus";
    return false;
  }
  if (rate <= 0) {
    error = "the Vorbis header gives a sample rate of 0";
    return false;
  }
  // A page is at most 27 + 255 + 255 * 255 bytes, so the last one starts in this tail.
  uint64_t tailSize = std::min<uint64_t>(fileSize, 65536 + 512);
  std::vector<unsigned char> tail(tailSize);
  if (!ReadAt(in, fileSize - tailSize, tail.data(), tail.size())) {
    error = "cannot read the end of the file";
    return false;
  }
  // Searches backwards so that the last page is met first. A 100-byte tail starts at index 73,
  // where a 27-byte header just fits, and the test before the decrement lets index 0 be tried
  // without wrapping.
  for (size_t i = tail.size() >= kOggHeader ? tail.size() - kOggHeader + 1 : 0; i-- > 0;) {
    const unsigned char* p = tail.data() + i;
    // "OggS" can also turn up inside packet data, so the version byte and serial number must match
    // as well.
    if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0 || Le32(p + 14) != serial) continue;
    int64_t granule = static_cast<int64_t>(Le64(p + 6));
    if (granule < 0) continue;  // -1: no packet ends on this page
    // Opus counts the pre-skip samples in its position: 48312 with a pre-skip of 312 leaves 48000,
    // one second. A position at or below the pre-skip gives 0 instead of wrapping.
    uint64_t samples = static_cast<uint64_t>(granule) > preSkip ? granule - preSkip : 0;
    length = static_cast<float>(samples / rate);
    return true;
  }
  error = "no Ogg page with a sample position was found at the end of the file";
  return false;
}

std::shared_ptr<const AudioClip> ReadJsonClip(DataReader& r, const Json& j, std::string name) {
  if (!r.Object(j, "an audio clip", {"length"})) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  r.ReadRequired(j, "length", clip->length, ValueRange::AtLeast(0.0));
  return r.count() == 0 ? clip : nullptr;
}

}  // namespace

std::shared_ptr<const AudioClip> LoadAudioClip(const std::filesystem::path& file, Problems& problems) {
  std::string ext = file.extension().string();
  if (ext == ".json")
    return LoadData(
        file, problems, "an audio clip cannot refer to scene objects",
        [&](DataReader& r, const Json& root) { return ReadJsonClip(r, root, file.stem().string()); });
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  // Checked before `size` is used, since file_size returns no usable size when it sets `ec`.
  if (ec || !in) {
    problems.Add(file.string(), "cannot read the file" + (ec ? ": " + ec.message() : std::string()));
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = file.stem().string();
  std::string error;
  // The last branch uses the comma operator to set the message and yield false. Extensions match
  // by exact case, so ".WAV" ends up there.
  bool ok = ext == ".wav"   ? WavLength(in, size, clip->length, error)
            : ext == ".ogg" ? OggLength(in, size, clip->length, error)
                            : (error = "unsupported audio file type " + ext, false);
  if (!ok) {
    problems.Add(file.string(), error);
    return nullptr;
  }
  return clip;
}

HL_ASSET_KIND(AudioClip, "AudioClip", "audio", {".wav", ".ogg", ".json"}, LoadAudioClip);

}  // namespace hl
