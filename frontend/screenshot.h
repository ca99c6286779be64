#pragma once
// Reads the frame just drawn (before the swap) and writes it as a PNG.
#include <glm/glm.hpp>

#include <filesystem>
#include <string>

namespace hl {

// False with the reason in `error`.
bool WriteScreenshot(const std::filesystem::path& file, glm::ivec2 size, std::string& error);

}  // namespace hl
