/*
 * Implements the test helpers for temporary folders, engines and files. EngineTest keeps its
 * settings inside its TempDir, so they outlast RestartEngine and go away with the fixture.
 */
#include "tests/testkit/testkit.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hl::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "homelife-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so tmpl holds the real path only afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

EngineTest::EngineTest() {
  SetLogConsole(false);
  RestartEngine();
}

EngineTest::~EngineTest() {
  engine_.reset();
  SetLogConsole(true);
}

void EngineTest::RestartEngine() {
  // The old engine is destroyed first, so two engines never share the settings folder.
  engine_.reset();
  EngineOptions o;
  o.settingsFolder = dir_.path() / "settings";
  engine_ = std::make_unique<Engine>(o);
}

std::filesystem::path SourceDir() { return HL_SOURCE_DIR; }
std::filesystem::path BinaryDir() { return HL_BINARY_DIR; }

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

}  // namespace hl::test
