#pragma once
// Files an attacker or an unlucky player could hand the game, one per reader: deep nesting,
// huge texts, numbers no type holds, dangling and duplicate names, unknown operations,
// hundreds of thousands of names, FIFOs and folders in place of files, invalid UTF-8. Each
// must be refused with a located message, quickly and in little memory (the corpus test and
// bench/hostile_bench).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hl::test {

enum class HostileReader {
  Scene,
  Settings,
  Controller,
  Clip,
  Timeline,
  Material,
  AudioClip,
  Avatar,
  InputScript
};

struct HostileCase {
  std::string name;
  HostileReader reader;
  std::function<std::string()> text;  // makes the file's content (some are large)
  enum { File, Fifo, Folder } kind = File;
  std::string expected;  // a piece of the first problem line
};

// Every case, built in memory (the large ones are generated, not committed).
const std::vector<HostileCase>& HostileCorpus();
// Elements of the long lists ("many names", "many tracks", ...); set before the texts are
// made. 99999 by default, as bench/hostile_bench runs it; the suite runs a fifth of that.
void SetHostileCorpusScale(size_t many);

struct HostileOutcome {
  bool refused = false;   // nothing was built / the settings file was set aside or left
  std::string firstLine;  // the first problem (or settings error line)
  size_t lines = 0;       // problem lines reported
};

// Makes `folder` afresh holding the case's file (or FIFO, or folder).
void PrepareHostileCase(const HostileCase& c, const std::filesystem::path& folder);
// Hands the prepared file to its reader.
HostileOutcome LoadHostileCase(const HostileCase& c, const std::filesystem::path& folder);

}  // namespace hl::test
