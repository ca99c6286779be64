#pragma once
// The real camera: a perspective lens on a scene object, the rays and projections between
// screen, viewport and world, and the per-layer draw distances the renderer honours.
//
// Screen points are in pixels with the origin at the bottom-left, y up; viewport points are
// the same in 0..1. A projected point's z is its depth in front of the camera in world units
// (negative behind it). The camera looks along its transform's +z; scale is ignored.
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/math/math.h"
#include "platform/math/ray.h"

#include <array>
#include <glm/glm.hpp>

namespace hl {

inline constexpr int kLayerCount = 32;
using LayerDistances = std::array<float, kLayerCount>;

class Camera : public Behaviour {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  // Per layer, how far objects on it are drawn; 0 means up to the far plane.
  LayerDistances layerCullDistances{};
  // Cull distances measured as straight-line distance instead of depth along the view.
  bool layerCullSpherical = false;
  int cullingMask = -1;  // bit per layer; all layers by default
  float depth = 0.0f;    // draw order among cameras, lower first

  // The first enabled camera whose object is tagged "MainCamera", or null.
  static Camera* main();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  // From the near plane through the point; the direction is unit length. z is ignored.
  Ray ScreenPointToRay(Vec2 pixels) const;
  Ray ScreenPointToRay(Vec3 pixels) const { return ScreenPointToRay(Vec2(pixels)); }
  Ray ViewportPointToRay(Vec2 viewport) const;
  Ray ViewportPointToRay(Vec3 viewport) const { return ViewportPointToRay(Vec2(viewport)); }

  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;
  // z is the depth in front of the camera at which the point is wanted.
  Vec3 ScreenToWorldPoint(Vec3 pixels) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  Vec3 ScreenToViewportPoint(Vec3 pixels) const;
  Vec3 ViewportToScreenPoint(Vec3 viewport) const;

  // World to camera space (left-handed, +z forward) and a left-handed perspective with
  // clip depth -1..1; the renderer flips z for its own convention.
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 projectionMatrix() const;

  // The distance up to which a layer is drawn: its cull distance, or the far plane when that
  // is 0 (or beyond the far plane). Layers outside 0..31 get the far plane.
  float LayerCullDistance(int layer) const;
  // Whether a point (or a sphere of `radius` around it) on `layer` is drawn: in the culling
  // mask, inside the view and no farther than the layer's cull distance.
  bool IsVisible(Vec3 worldPoint, int layer, float radius = 0.0f) const;

  void SetFieldOfView(float degrees) { fieldOfView = degrees; }

 private:
  // Lens values made safe for the projection arithmetic.
  float SafeNear() const;
  float SafeFar() const;
  float TanHalfFov() const;
  Vec3 ViewportToCameraDirection(Vec2 viewport) const;
};

template <>
struct FieldCodec<LayerDistances> {
  static Json Schema();
  static void Read(const Json& j, LayerDistances& out, FieldContext& ctx);
  static Json Write(const LayerDistances& d);
};

}  // namespace hl
