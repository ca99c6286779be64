#include "frontend/screenshot.h"

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <stb_image_write.h>

#include <cstring>
#include <vector>

namespace hl {

bool WriteScreenshot(const std::filesystem::path& file, glm::ivec2 size, std::string& error) {
  if (size.x < 1 || size.y < 1) {
    error = "the window has no pixels to take";
    return false;
  }
  const size_t row = static_cast<size_t>(size.x) * 4;
  std::vector<unsigned char> pixels(row * static_cast<size_t>(size.y));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom-up; a PNG's top-down. The picture is opaque whatever alpha GL kept.
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < size.y; ++y)
    std::memcpy(flipped.data() + static_cast<size_t>(y) * row,
                pixels.data() + static_cast<size_t>(size.y - 1 - y) * row, row);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  if (!stbi_write_png(file.string().c_str(), size.x, size.y, 4, flipped.data(), static_cast<int>(row))) {
    error = fmt::format("cannot write the screenshot '{}'", file.string());
    return false;
  }
  return true;
}

}  // namespace hl
