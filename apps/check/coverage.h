#pragma once
// Which scene, and which level of a scene, uses which component type: a Markdown table built
// from the scenes as the game loads them (prefabs resolved), listing every creatable
// registered type and marking those no scene uses. content/scenes/coverage.md is written by
// `homelife-check --write-coverage`; the checker reports it when it is stale.
#include <filesystem>
#include <string>
#include <vector>

namespace hl {

// The table for every DIR/scenes/*.json (assets resolved against DIR). A scene that does not
// load adds a problem line and is left out of the table.
std::string CoverageText(const std::filesystem::path& dir, std::vector<std::string>& problems);

}  // namespace hl
