#pragma once
// An image: a sprite (by name; the frontend resolves it) tinted by the colour. A Filled image
// shows only fillAmount (0..1) of itself, cut along its fill method from its fill origin
// (Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; radial fills start at the edge or
// corner numbered the same way and turn clockwise when fillClockwise).
#include "platform/core/field_codec.h"
#include "platform/ui/graphic.h"

#include <string>

namespace hl {

enum class ImageType { Simple, Sliced, Tiled, Filled };
template <>
struct EnumNames<ImageType> {
  static constexpr std::array names{"Simple", "Sliced", "Tiled", "Filled"};
};
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
template <>
struct EnumNames<FillMethod> {
  static constexpr std::array names{"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"};
};

class Image final : public Graphic {
 public:
  const std::string& sprite() const { return sprite_; }
  void setSprite(const std::string& name) { sprite_ = name; }
  ImageType type() const { return type_; }
  void setType(ImageType t) { type_ = t; }
  FillMethod fillMethod() const { return fillMethod_; }
  void setFillMethod(FillMethod m) { fillMethod_ = m; }
  int fillOrigin() const { return fillOrigin_; }
  void setFillOrigin(int origin);  // 0..3
  bool fillClockwise() const { return fillClockwise_; }
  void setFillClockwise(bool on) { fillClockwise_ = on; }
  bool preserveAspect() const { return preserveAspect_; }
  void setPreserveAspect(bool on) { preserveAspect_ = on; }

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; a value that is not a number is refused with an error line.
  void setFillAmount(float amount);

  void Awake() override;
  static void Register(TypeBuilder<Image>& t);

 private:
  std::string sprite_;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
  float fillAmount_ = 1.0f;
};

}  // namespace hl
