#pragma once
// What every fuzz target shares: a headless engine whose settings live in a scratch folder,
// the content folder the build tree links (assets named by a file resolve against it), and a
// scratch folder for readers that take a file.
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace hl::fuzz {

// A folder of this process's own (files written per input stay on tmpfs when it is there).
inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    auto d = base / ("homelife-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

inline void Start() {
  SetLogConsole(false);
  static std::unique_ptr<Engine> engine = [] {
    EngineOptions o;
    o.settingsFolder = Scratch() / "engine-settings";
    return std::make_unique<Engine>(o);
  }();
  if (const char* content = std::getenv("HL_CONTENT_DIR")) SetContentRoot(content);
}

}  // namespace hl::fuzz

// Included once by each target (each its own program).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hl::fuzz::Start();
  return 0;
}

namespace hl::fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline std::filesystem::path WriteScratch(const std::string& name, std::string_view bytes) {
  auto p = Scratch() / name;
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

}  // namespace hl::fuzz
