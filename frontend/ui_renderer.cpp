/*
 * Draws the game's widgets and immediate-mode GUI through Dear ImGui's draw lists, and runs the
 * ImGui frame that an overlay can share. Create loads the fonts and starts the SDL and OpenGL back
 * ends; after that a frame goes BeginFrame, DrawWidgets, EndFrame, since the draw lists exist only
 * between ImGui's NewFrame and Render. Widget rectangles arrive with y up and are flipped once by
 * ToBox, after which the drawing is in ImGui's y-down pixels. Sprite pictures are loaded on first
 * use and kept until the destructor, with built-in shapes standing in where there is no picture.
 */
#include "frontend/ui_renderer.h"

#include "frontend/window.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/immediate_gui.h"
#include "platform/ui/text.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace hl {
namespace {

constexpr float kPi = 3.14159265358979f;

// Unity-style tints of a button's image.
constexpr glm::vec4 kPressedTint{0.78f, 0.78f, 0.78f, 1.0f};
// Also halves the opacity, unlike the pressed tint.
constexpr glm::vec4 kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

ImU32 ToImColor(glm::vec4 c) {
  // Clamped first, because a value outside 0 to 1 would spill into the neighbouring channel when
  // packed. Adding 0.5 rounds: 0.5 becomes 128.
  c = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
  return IM_COL32(static_cast<int>(c.x * 255.0f + 0.5f), static_cast<int>(c.y * 255.0f + 0.5f),
                  static_cast<int>(c.z * 255.0f + 0.5f), static_cast<int>(c.w * 255.0f + 0.5f));
}

// UI rectangles are y-up from the bottom; ImGui's are y-down from the top.
struct Box {
  float x0, y0, x1, y1;  // ImGui pixels
};
Box ToBox(const ScreenRect& r, float screenHeight) {
  // The rectangle's top edge becomes the smaller y. On a screen 1080 high, y = 100 with height 50
  // gives y0 = 930 and y1 = 980.
  return {r.x, screenHeight - (r.y + r.height), r.x + r.width, screenHeight - r.y};
}

bool IsTrueType(const std::vector<char>& data) {
  // A font file's leading table is 12 bytes long; the test also keeps the four-byte comparisons
  // below inside the data.
  if (data.size() < 12) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(data.data());
  // The accepted signatures are TrueType's version 1.0 and 'true', 'OTTO' for OpenType with CFF
  // outlines, and 'ttcf' for a collection.
  return (b[0] == 0 && b[1] == 1 && b[2] == 0 && b[3] == 0) || std::equal(b, b + 4, "true") ||
         std::equal(b, b + 4, "OTTO") || std::equal(b, b + 4, "ttcf");
}

// Built-in shapes for the sprite names the scenes use without a picture file.
enum class Shape { Rect, Circle, Rounded };
// Names must match exactly; any other, the empty one included, is a plain rectangle.
Shape BuiltInShape(const std::string& name) {
  if (name == "Knob" || name == "Circle" || name == "Joystick" || name == "JoystickHandle")
    return Shape::Circle;
  if (name == "UISprite" || name == "Background" || name == "InputFieldBackground" || name == "RoundedRect")
    return Shape::Rounded;
  return Shape::Rect;
}

// Where a ray from `c` along `d` leaves the box (c inside or on its edge).
ImVec2 ExitPoint(const Box& b, ImVec2 c, ImVec2 d) {
  // t ends as the shortest way to a side the ray is heading for. In a box 100 by 50, from (50, 25)
  // along (1, 0), the right side gives t = 50 and the point (100, 25). Components near zero are
  // skipped, as dividing by them would blow up.
  float t = 1e9f;
  if (d.x > 1e-6f) t = std::min(t, (b.x1 - c.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (b.x0 - c.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (b.y1 - c.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (b.y0 - c.y) / d.y);
  return {c.x + d.x * t, c.y + d.y * t};
}

}  // namespace

std::unique_ptr<UiRenderer> UiRenderer::Create(Window& window, const std::string& fontFile,
                                               std::string& error) {
  std::unique_ptr<UiRenderer> r(new UiRenderer(window));
  // A failure destroys the half-made renderer, so the destructor has to cope with Init having
  // stopped at any step.
  if (!r->Init(fontFile, error)) return nullptr;
  return r;
}

bool UiRenderer::Init(const std::string& fontFile, std::string& error) {
  std::ifstream in(fontFile, std::ios::binary);
  std::vector<char> data;
  if (in) data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Catches a file that did not open. One that opens but is empty passes here and is turned away
  // by IsTrueType.
  if (!in && data.empty()) {
    error =
        fmt::format("font '{}' cannot be read (install fonts-dejavu-core, or pass --font FILE)", fontFile);
    return false;
  }
  if (!IsTrueType(data)) {
    error = fmt::format("font '{}' is not a TrueType or OpenType file", fontFile);
    return false;
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to the game
  ImGui::StyleColorsDark();

  // Latin (with extensions), Greek, Cyrillic and Vietnamese: what DejaVu Sans covers and ImGui
  // can lay out (left to right, no shaping).
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
  builder.AddRanges(io.Fonts->GetGlyphRangesCyrillic());
  builder.AddRanges(io.Fonts->GetGlyphRangesVietnamese());
  // Pairs of first and last character, ended by a zero.
  static const ImWchar extra[] = {0x0100, 0x024F, 0x0370, 0x03FF, 0x2000, 0x206F,
                                  0x20A0, 0x20CF, 0x2190, 0x21FF, 0};
  builder.AddRanges(extra);
  ImVector<ImWchar> ranges;
  builder.BuildRanges(&ranges);
  // Copied into a member because ImGui keeps the pointer and reads the ranges when it builds the
  // font atlas, after this function's locals are gone.
  glyphRanges_.assign(ranges.begin(), ranges.end());

  for (auto [pixels, slot] : {std::pair{kSmallFontPixels, &small_}, std::pair{kLargeFontPixels, &large_}}) {
    // The atlas takes ownership of the memory and frees it with ImGui's allocator, so each size
    // needs its own copy made with MemAlloc; `data` itself dies on return.
    void* copy = ImGui::MemAlloc(data.size());
    std::memcpy(copy, data.data(), data.size());
    ImFontConfig config;
    config.OversampleH = 2;
    *slot = io.Fonts->AddFontFromMemoryTTF(copy, static_cast<int>(data.size()), pixels, &config,
                                           reinterpret_cast<const ImWchar*>(glyphRanges_.data()));
    if (!*slot) {
      error = fmt::format("font '{}' could not be loaded by the UI", fontFile);
      return false;
    }
  }
  io.FontDefault = small_;
  if (!ImGui_ImplSDL2_InitForOpenGL(window_.sdl(), window_.glContext()) ||
      !ImGui_ImplOpenGL3_Init("#version 300 es")) {
    error = "the UI's OpenGL ES 3 back end did not start";
    return false;
  }
  // Set once both back ends run, because the destructor shuts the two down as a pair.
  backendsUp_ = true;
  items_.reserve(256);
  return true;
}

UiRenderer::~UiRenderer() {
  // Needs the GL context to be still current. An id of 0 marks a name without a usable picture, so
  // there is nothing to delete.
  for (auto& [name, t] : sprites_)
    if (t.id) glDeleteTextures(1, &t.id);
  // The back ends keep their state in the ImGui context and so must go before it. The context is
  // checked on its own, since Init can fail before creating one.
  if (backendsUp_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
}

bool UiRenderer::ProcessEvent(const SDL_Event& event, bool overlayVisible) {
  // ImGui is told of the event even while the overlay is hidden, so its idea of the mouse and keys
  // stays current. A true result means the overlay claims the event.
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (!overlayVisible) return false;
  const ImGuiIO& io = ImGui::GetIO();
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

void UiRenderer::BeginFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // Draw in drawable pixels, as the game's UI lays out in them.
  ImGuiIO& io = ImGui::GetIO();
  // These settings have to come after the SDL back end's NewFrame, which writes its own display
  // size in window units, and before ImGui::NewFrame, which reads them.
  const glm::vec2 scale = window_.pixelScale();
  const glm::ivec2 size = window_.drawableSize();
  io.DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
  // DisplaySize is already in drawable pixels, so a further framebuffer scale would enlarge
  // everything twice.
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  // ImGui marks an absent mouse with -FLT_MAX, which must stay as it is. Otherwise the position is
  // scaled like the display: (300, 200) with a scale of 2 is (600, 400).
  if (io.MousePos.x > -FLT_MAX) io.MousePos = ImVec2(io.MousePos.x * scale.x, io.MousePos.y * scale.y);
  ImGui::NewFrame();
}

// Above one and a half times the small size the large font is used, so that small glyphs are not
// stretched far.
ImFont* UiRenderer::FontFor(float pixels) const { return pixels > kSmallFontPixels * 1.5f ? large_ : small_; }

// Gives the sprite's texture, or null when there is none. The file is looked for the first time a
// name is asked for and the outcome is kept, failure included.
const UiRenderer::Texture* UiRenderer::Sprite(const std::string& name) {
  if (name.empty()) return nullptr;
  auto it = sprites_.find(name);
  if (it == sprites_.end()) {
    Texture t;
    const std::filesystem::path file = ContentRoot() / "sprites" / (name + ".png");
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      int channels = 0;
      // The final 4 asks for RGBA whatever the file holds, matching the upload below.
      unsigned char* pixels = stbi_load(file.string().c_str(), &t.width, &t.height, &channels, 4);
      if (pixels) {
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // GL's default minifying filter expects mipmaps; without them or this setting the texture
        // would be incomplete and not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        stbi_image_free(pixels);
      } else {
        LogErrorf("UI: sprite '{}' ({}) could not be read: {}", name, file.string(), stbi_failure_reason());
      }
    }
    // Stored even when nothing was loaded, so a missing or broken picture costs one file lookup
    // and one log line, not one a frame.
    it = sprites_.emplace(name, t).first;
  }
  return it->second.id ? &it->second : nullptr;
}

void UiRenderer::DrawImage(ImDrawList* dl, const UIDrawItem& item, const Image& image) {
  const float screenH = static_cast<float>(Input::screenHeight());
  Box b = ToBox(item.rect, screenH);
  glm::vec4 color = item.color;
  if (const Button* button = item.object->GetComponent<Button>()) {
    // The groups' part of "interactable" is in the item already (asking the button would
    // walk its ancestors into a fresh list every frame).
    if (!button->interactable() || !item.interactable)
      color *= kDisabledTint;
    else if (button->pressed())
      color *= kPressedTint;
  }
  // Fully transparent after tinting: leaves before a sprite is looked up.
  if (color.w <= 0.0f) return;
  const ImU32 col = ToImColor(color);
  const Texture* tex = Sprite(image.sprite());
  // A picture is drawn over the whole box; the named shapes count only without one.
  const Shape shape = tex ? Shape::Rect : BuiltInShape(image.sprite());
  const float amount = image.type() == ImageType::Filled ? image.fillAmount() : 1.0f;
  if (amount <= 0.0f) return;
  const FillMethod method = image.fillMethod();
  const int origin = image.fillOrigin();

  // A radial fill that is complete covers the whole box, so it takes this simpler path too.
  if (amount >= 1.0f || method == FillMethod::Horizontal || method == FillMethod::Vertical) {
    // A straight cut: a smaller box with the matching part of the picture.
    Box c = b;
    ImVec2 uv0(0, 0), uv1(1, 1);
    if (amount < 1.0f && method == FillMethod::Horizontal) {
      // A box from 0 to 200 filled to 0.25 keeps 0 to 50 and u up to 0.25 from the left, or 150 to
      // 200 and u from 0.75 from the right. Moving box and picture together cuts the picture
      // instead of squeezing it.
      float w = (b.x1 - b.x0) * amount;
      if (origin == 0)
        c.x1 = b.x0 + w, uv1.x = amount;
      else
        c.x0 = b.x1 - w, uv0.x = 1.0f - amount;
    } else if (amount < 1.0f) {
      // Screen y runs down, so filling from the bottom moves the top edge: a box from 0 to 100 at
      // 0.3 starts at y = 70 with v = 0.7.
      float h = (b.y1 - b.y0) * amount;
      if (origin == 0)
        c.y0 = b.y1 - h, uv0.y = 1.0f - amount;  // from the bottom
      else
        c.y1 = b.y0 + h, uv1.y = amount;
    }
    if (tex) {
      dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex->id)), ImVec2(c.x0, c.y0),
                   ImVec2(c.x1, c.y1), uv0, uv1, col);
    } else if (shape == Shape::Circle && amount >= 1.0f) {
      dl->AddCircleFilled(ImVec2((c.x0 + c.x1) * 0.5f, (c.y0 + c.y1) * 0.5f),
                          std::min(c.x1 - c.x0, c.y1 - c.y0) * 0.5f, col, 48);
    } else {
      // The corner radius is 12 scaled units, held to half the height so that the corners of a low
      // box do not overlap.
      float rounding = shape == Shape::Rounded ? std::min(12.0f * item.scale, (c.y1 - c.y0) * 0.5f) : 0.0f;
      dl->AddRectFilled(ImVec2(c.x0, c.y0), ImVec2(c.x1, c.y1), col, rounding);
    }
    return;
  }

  // Radial fills: a fan from the pivot, swept clockwise (y up) from the origin's edge or corner.
  ImVec2 pivot;
  // The full arc spans `half` degrees to either side of `normal`.
  float normal = 0.0f, half = 0.0f;  // degrees, y up
  const float cx = (b.x0 + b.x1) * 0.5f, cy = (b.y0 + b.y1) * 0.5f;
  switch (method) {
    case FillMethod::Radial360: {
      static constexpr float kNormals[4] = {90.0f, 180.0f, -90.0f, 0.0f};  // bottom, right, top, left
      pivot = {cx, cy};
      // `origin` indexes the table and must be 0 to 3. The normal points away from the starting
      // edge: for the bottom, 90 + 180 = 270 degrees, which is straight down.
      normal = kNormals[origin];
      half = 180.0f;
      break;
    }
    case FillMethod::Radial180: {
      const ImVec2 pivots[4] = {{cx, b.y1}, {b.x0, cy}, {cx, b.y0}, {b.x1, cy}};  // bottom, left, top, right
      static constexpr float kNormals[4] = {90.0f, 0.0f, -90.0f, 180.0f};
      // The pivot is the middle of an edge and the arc is the half circle facing inwards: from the
      // bottom, clockwise, it runs from 180 to 0 degrees.
      pivot = pivots[origin];
      normal = kNormals[origin];
      half = 90.0f;
      break;
    }
    default: {
      const ImVec2 pivots[4] = {{b.x0, b.y1}, {b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}};  // BL, TL, TR, BR
      static constexpr float kNormals[4] = {45.0f, -45.0f, -135.0f, 135.0f};
      // Takes the remaining methods as quarter turns about a corner. From the bottom left,
      // clockwise, the arc runs from 90 degrees (up) to 0 (right).
      pivot = pivots[origin];
      normal = kNormals[origin];
      half = 45.0f;
      break;
    }
  }
  const bool cw = image.fillClockwise();
  const float start = normal + (cw ? half : -half);
  // Angles grow anticlockwise, so clockwise is negative. A clockwise Radial360 from the bottom at
  // 0.25 starts at 270 and sweeps -90, ending at 180: the lower left quarter.
  const float sweep = (cw ? -1.0f : 1.0f) * amount * 2.0f * half;
  // At most 4 degrees a triangle: a sweep of 90 takes 23 steps.
  const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / 4.0f)));
  // The font texture holds a white pixel; pointing there leaves the plain colour when no picture
  // is bound.
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  auto uvAt = [&](ImVec2 p) {
    if (!tex) return white;
    // The floor of 1 avoids dividing by zero in a box without width or height.
    return ImVec2((p.x - b.x0) / std::max(1.0f, b.x1 - b.x0), (p.y - b.y0) / std::max(1.0f, b.y1 - b.y0));
  };
  // Pushed before space is reserved, since the triangles join the draw command current at that
  // moment.
  if (tex) dl->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex->id)));
  // The counts must match what is written below: three indices a triangle, and the pivot plus
  // steps + 1 rim points. For 23 steps that is 69 indices and 25 vertices.
  dl->PrimReserve(steps * 3, steps + 2);
  // Read before the vertices are written, because each PrimWriteVtx moves the counter on.
  const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  dl->PrimWriteVtx(pivot, uvAt(pivot), col);
  for (int i = 0; i <= steps; ++i) {
    float a = (start + sweep * static_cast<float>(i) / static_cast<float>(steps)) * kPi / 180.0f;
    ImVec2 p = ExitPoint(b, pivot, ImVec2(std::cos(a), -std::sin(a)));  // y up -> y down
    dl->PrimWriteVtx(p, uvAt(p), col);
  }
  for (int i = 0; i < steps; ++i) {
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
  }
  if (tex) dl->PopTextureID();
}

void UiRenderer::DrawText(ImDrawList* dl, const UIDrawItem& item, const Text& text) {
  const std::string& s = text.text();
  if (s.empty()) return;
  const float screenH = static_cast<float>(Input::screenHeight());
  const Box b = ToBox(item.rect, screenH);
  const float size = std::max(1.0f, static_cast<float>(text.fontSize()) * item.scale);
  ImFont* font = FontFor(size);
  // The wrap function wants the scale against the font's loaded size, while the measuring and
  // drawing calls take the size in pixels.
  const float fontScale = size / font->FontSize;
  const float wrap = std::max(1.0f, b.x1 - b.x0);
  // The alignment's value counts row by row, three to a row: 5 is column 2, row 1, so right and
  // middle.
  const auto anchor = static_cast<int>(text.alignment());
  const int column = anchor % 3, row = anchor / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower

  // Lines as the wrap cuts them, kept on the stack.
  struct Line {
    const char *begin, *end;
    float width;
  };
  constexpr int kMaxLines = 64;
  Line lines[kMaxLines];
  int count = 0;
  const char* p = s.data();
  const char* const end = s.data() + s.size();
  // Each pass cuts one line, at the next newline or where the wrap falls. Text beyond 64 lines is
  // not drawn.
  while (p < end && count < kMaxLines) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* segmentEnd = nl ? nl : end;
    const char* lineEnd = font->CalcWordWrapPositionA(fontScale, p, segmentEnd, wrap);
    // In a box too narrow for one character the wrap may not advance; taking at least one byte
    // makes sure the loop ends.
    if (lineEnd <= p) lineEnd = std::min(segmentEnd, p + 1);
    if (lineEnd > segmentEnd) lineEnd = segmentEnd;
    float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, p, lineEnd).x;
    lines[count++] = {p, lineEnd, w};
    p = lineEnd;
    while (p < segmentEnd && *p == ' ') ++p;
    // The newline is passed once its segment is used up. "a\n\nb" gives three lines, the middle
    // one empty but keeping its height, while a newline at the very end adds none.
    if (p == segmentEnd && nl) ++p;
  }
  const float lineHeight = size;
  const float blockH = lineHeight * static_cast<float>(count);
  // Two lines of 20 in the middle of a box from 100 to 200 start at (300 - 40) / 2 = 130. A block
  // taller than the box runs over its edges.
  float y = row == 0 ? b.y0 : row == 1 ? (b.y0 + b.y1 - blockH) * 0.5f : b.y1 - blockH;
  const ImU32 col = ToImColor(item.color);
  for (int i = 0; i < count; ++i, y += lineHeight) {
    const Line& l = lines[i];
    float x = column == 0 ? b.x0 : column == 1 ? (b.x0 + b.x1 - l.width) * 0.5f : b.x1 - l.width;
    // Whole pixels keep the glyphs sharp.
    dl->AddText(font, size, ImVec2(std::round(x), std::round(y)), col, l.begin, l.end);
  }
}

void UiRenderer::DrawImmediateGui(ImDrawList* dl) {
  const ImmediateGui& gui = ImmediateGui::Get();
  for (const ImmediateGui::Command& c : gui.commands()) {
    // These rectangles are used as they come, without the flip that widgets get from ToBox.
    const ImVec2 a(c.rect.x, c.rect.y), z(c.rect.x + c.rect.width, c.rect.y + c.rect.height);
    const std::string_view text = gui.TextOf(c);
    const ImVec2 ts =
        small_->CalcTextSizeA(kSmallFontPixels, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    switch (c.kind) {
      case ImmediateGui::Kind::Box:
        dl->AddRectFilled(a, z, IM_COL32(20, 20, 20, 170), 4.0f);
        // Passed as begin and end, as a string_view need not end in a zero.
        dl->AddText(small_, kSmallFontPixels, ImVec2((a.x + z.x - ts.x) * 0.5f, a.y + 4.0f), IM_COL32_WHITE,
                    text.data(), text.data() + text.size());
        break;
      case ImmediateGui::Kind::Button: {
        // Pressed is tested first and wins over hovered.
        ImU32 fill = c.pressed   ? IM_COL32(70, 70, 70, 230)
                     : c.hovered ? IM_COL32(120, 120, 120, 230)
                                 : IM_COL32(95, 95, 95, 230);
        dl->AddRectFilled(a, z, fill, 6.0f);
        dl->AddRect(a, z, IM_COL32(230, 230, 230, 200), 6.0f, 0, 2.0f);
        dl->AddText(small_, kSmallFontPixels, ImVec2((a.x + z.x - ts.x) * 0.5f, (a.y + z.y - ts.y) * 0.5f),
                    IM_COL32_WHITE, text.data(), text.data() + text.size());
        break;
      }
      case ImmediateGui::Kind::Label:
        dl->AddText(small_, kSmallFontPixels, a, IM_COL32_WHITE, text.data(), text.data() + text.size());
        break;
    }
  }
}

void UiRenderer::DrawWidgets() {
  // The background list lies behind ImGui's own windows, so an overlay stays on top of the game's
  // widgets.
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  UISystem::Get().DrawList(items_);
  for (const UIDrawItem& item : items_) {
    // Items are drawn in list order, later ones over earlier ones; a graphic that is neither image
    // nor text is skipped.
    if (auto* image = dynamic_cast<const Image*>(item.graphic))
      DrawImage(dl, item, *image);
    else if (auto* text = dynamic_cast<const Text*>(item.graphic))
      DrawText(dl, item, *text);
  }
  // Comes last in the same list and so covers the widgets.
  DrawImmediateGui(dl);
}

void UiRenderer::EndFrame() {
  // Closes the frame and makes the draw data valid; nothing can be added to the lists after it.
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  drawCalls_ = 0;
  triangles_ = 0;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    // The totals cover all of ImGui's lists, so a visible overlay is counted along with the game's
    // UI.
    drawCalls_ += data->CmdLists[i]->CmdBuffer.Size;
    triangles_ += data->CmdLists[i]->IdxBuffer.Size / 3;
  }
  ImGui_ImplOpenGL3_RenderDrawData(data);
}

}  // namespace hl
