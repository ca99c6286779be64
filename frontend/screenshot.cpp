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
  // GL's rows run bottom-up; a PNG's top-down. The picture is opaque whatever alpha GL kept, so
  // it is written as RGB: smaller files for the README.
  const size_t width = static_cast<size_t>(size.x), out = width * 3;
  std::vector<unsigned char> rgb(out * static_cast<size_t>(size.y));
  for (int y = 0; y < size.y; ++y) {
    const unsigned char* from = pixels.data() + static_cast<size_t>(size.y - 1 - y) * row;
    unsigned char* to = rgb.data() + static_cast<size_t>(y) * out;
    for (size_t x = 0; x < width; ++x) std::memcpy(to + x * 3, from + x * 4, 3);
  }
  stbi_write_png_compression_level = 9;
  if (!stbi_write_png(file.string().c_str(), size.x, size.y, 3, rgb.data(), static_cast<int>(out))) {
    error = fmt::format("cannot write the screenshot '{}'", file.string());
    return false;
  }
  return true;
}

}  // namespace hl
