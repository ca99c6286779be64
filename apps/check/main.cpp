// homelife-check [DIR]: builds every scene and loads every asset under a content folder
// without running the game, prints each problem on its own line and a summary, and exits
// non-zero on any problem (a data file not in the canonical layout is one). Also prints or
// writes the scene file schema, the component reference and the coverage table of which scene
// uses which component (all checked for drift),
// and puts data files into the canonical layout (--format). Problems go to stderr, the
// summary and what was written to stdout.
#include "apps/check/coverage.h"
#include "apps/common/app_cli.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/io/safe_file.h"
#include "platform/scene/component_reference.h"
#include "platform/scene/content_check.h"
#include "platform/scene/json_format.h"
#include "platform/scene/scene_schema.h"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kTool = "homelife-check";

// Component constructors may reach for the engine; give them one that touches no user data.
class ScratchEngine {
 public:
  ScratchEngine() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "homelife-check-XXXXXX").string();
    if (mkdtemp(tmpl.data())) folder_ = tmpl;
    hl::EngineOptions o;
    o.settingsFolder = folder_.empty() ? std::filesystem::temp_directory_path() : folder_ / "settings";
    engine_ = std::make_unique<hl::Engine>(o);
  }
  ~ScratchEngine() {
    engine_.reset();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<hl::Engine> engine_;
};

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

int main(int argc, char** argv) {
  namespace app = hl::app;
  CLI::App cli{"Checks the game's scenes and assets without running them.", kTool};
  std::vector<std::string> pathArgs;
  bool printSchema = false, writeSchema = false, writeReference = false, writeCoverage = false,
       format = false, formatCheck = false;
  cli.add_option("DIR", pathArgs,
                 "content folder (default: found from the executable's folder); with --format, the files "
                 "and folders to format")
      ->check(CLI::ExistingPath);
  cli.add_flag("--schema", printSchema, "print the JSON Schema of scene files");
  cli.add_flag("--write-schema", writeSchema, "write DIR/schema/scene.schema.json");
  cli.add_flag("--write-reference", writeReference,
               "write DIR/schema/components.md, the component reference for level designers");
  cli.add_flag("--write-coverage", writeCoverage,
               "write DIR/scenes/coverage.md, the table of which scene and level uses which component");
  cli.add_flag("--format", format,
               "rewrite every .json file under the given files and folders (default: the content folder) "
               "in the canonical layout");
  cli.add_flag("--check", formatCheck, "with --format: change nothing, name the files not in the layout")
      ->needs("--format");
  app::Describe(cli);
  if (const int code = app::Parse(cli, argc, argv); code >= 0) return code;

  if (!format &&
      (pathArgs.size() > 1 || (pathArgs.size() == 1 && !std::filesystem::is_directory(pathArgs[0])))) {
    app::Problem(kTool, "give one content folder (files and several paths are for --format)");
    return app::kExitBadCommand;
  }
  const std::filesystem::path dir = pathArgs.empty() ? hl::ContentRoot() : std::filesystem::path(pathArgs[0]);
  if (dir.empty() && !(format && !pathArgs.empty())) {
    app::Problem(kTool, "no content folder found from the executable's folder; give DIR");
    return app::kExitFailed;
  }
  if (format) {
    std::vector<std::filesystem::path> paths(pathArgs.begin(), pathArgs.end());
    if (paths.empty()) paths.push_back(dir);
    const hl::JsonFormatReport r = hl::FormatJsonFiles(paths, !formatCheck);
    for (const hl::Problem& p : r.problems) std::cerr << p.ToString() << "\n";
    for (const auto& f : r.changed)
      (formatCheck ? std::cerr : std::cout)
          << f.string() << (formatCheck ? ": not in the canonical layout\n" : ": formatted\n");
    std::cout << fmt::format("homelife-check: {} file(s), {} {}\n", r.files, r.changed.size(),
                             formatCheck ? "not in the canonical layout" : "rewritten");
    return r.problems.empty() && (!formatCheck || r.changed.empty()) ? app::kExitOk : app::kExitFailed;
  }
  const std::filesystem::path schemaFile = dir / "schema" / "scene.schema.json";
  const std::filesystem::path referenceFile = dir / "schema" / "components.md";
  const std::filesystem::path coverageFile = dir / "scenes" / "coverage.md";
  ScratchEngine engine;

  const std::string schema = hl::SceneSchemaText(hl::GenerateSceneSchema());
  if (printSchema) {
    std::cout << schema;
    return app::kExitOk;
  }
  const std::string reference = hl::ComponentReferenceText();
  // Both generated files, written whole or not at all.
  struct Generated {
    bool wanted;
    const std::filesystem::path& file;
    const std::string& text;
  };
  std::string coverage;
  if (writeCoverage) {
    std::vector<std::string> problems;
    coverage = hl::CoverageText(dir, problems);
    for (const std::string& p : problems) std::cerr << p << "\n";
    if (!problems.empty()) return app::kExitFailed;  // a table without a scene would hide its components
  }
  if (writeSchema || writeReference || writeCoverage) {
    for (const Generated& g :
         {Generated{writeSchema, schemaFile, schema}, Generated{writeReference, referenceFile, reference},
          Generated{writeCoverage, coverageFile, coverage}}) {
      if (!g.wanted) continue;
      std::string error;
      if (!hl::WriteFileSafely(g.file, g.text, error)) {
        app::Problem(kTool, g.file.string() + ": cannot be written: " + error);
        return app::kExitFailed;
      }
      std::cout << "wrote " << g.file.string() << "\n";
    }
    return app::kExitOk;
  }

  hl::ContentReport report = hl::CheckContent(dir);
  std::error_code ec;
  if (std::filesystem::exists(schemaFile, ec) && ReadText(schemaFile) != schema)
    report.problems.push_back(schemaFile.string() +
                              ": out of date with the registered components; refresh it with "
                              "homelife-check --write-schema");
  if (std::filesystem::exists(referenceFile, ec) && ReadText(referenceFile) != reference)
    report.problems.push_back(referenceFile.string() +
                              ": out of date with the registered components; refresh it with "
                              "homelife-check --write-reference");
  if (std::filesystem::exists(coverageFile, ec)) {
    std::vector<std::string> unloaded;  // reported above with their own problems
    if (ReadText(coverageFile) != hl::CoverageText(dir, unloaded))
      report.problems.push_back(
          coverageFile.string() +
          ": out of date with the scenes; refresh it with homelife-check --write-coverage");
  }
  // Unreadable files are reported by their readers; here only the layout counts.
  for (const auto& f : hl::FormatJsonFiles({dir}, false).changed)
    report.problems.push_back(f.string() + ": not in the canonical layout; run homelife-check --format");
  for (const std::string& p : report.problems) std::cerr << p << "\n";
  std::cout << fmt::format("homelife-check: {} scene(s), {} asset file(s), {} problem(s)\n", report.scenes,
                           report.assets, report.problems.size());
  return report.ok() ? app::kExitOk : app::kExitFailed;
}
