#pragma once
// What both game executables do after parsing: find the content folder and read the input
// script. Header-only, so the command-line library stays free of the platform.
#include "apps/common/app_cli.h"
#include "platform/core/paths.h"
#include "platform/input/input_script.h"

#include <optional>
#include <string>

namespace hl::app {

// Sets the content root (--content wins) and loads the script when one is given. Returns the
// exit code to leave with, or -1 to go on; a bad script is a bad command.
inline int FindContentAndLoadScript(const char* tool, const std::string& content, const std::string& input,
                                    std::optional<InputScript>& script) {
  if (!content.empty()) SetContentRoot(content);
  if (ContentRoot().empty()) {
    Problem(tool, "no content folder found from the executable's folder; give --content DIR");
    return kExitFailed;
  }
  if (input.empty()) return -1;
  std::string error;
  script = InputScript::Load(input, error);
  if (!script) {
    Problem(tool, error);
    return kExitBadCommand;
  }
  return -1;
}

}  // namespace hl::app
