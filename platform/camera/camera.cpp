/*
 * Converts points between world, viewport and screen space, builds the view and projection
 * matrices, decides what is visible, and reads and writes per-layer cull distances. Camera space
 * looks along +z. The viewport runs from 0 to 1 on both axes, and the z of a viewport or screen
 * point is its depth along the view axis in world units. The conversions, the matrices and the
 * visibility test share the same corrected lens values, so bad clip planes or angles in the fields
 * do not reach the arithmetic.
 */
#include "platform/camera/camera.h"

#include "platform/camera/camera_system.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>

namespace hl {

namespace {
constexpr float kMinFov = 0.01f;
constexpr float kMaxFov = 179.0f;
// The sign of the depth is kept when this replaces it, so a point just behind the camera still
// projects as one behind it.
constexpr float kMinDepth = 1e-6f;  // keeps projection of points on the camera plane finite
}  // namespace

// Takes the first tagged camera in the system's list, so with several tagged ones the list order
// decides. Null when none is tagged, which callers must check.
Camera* Camera::main() {
  for (Camera* c : CameraSystem::Get().cameras())
    if (c->gameObject().CompareTag(kMainCameraTag)) return c;
  return nullptr;
}

void Camera::Awake() {
  // Written as a negated comparison so that NaN is reported too. Only logs: the field keeps its
  // value and SafeNear() substitutes on every use, which also covers later changes.
  if (!(nearClipPlane > 0.0f))
    LogErrorf("Camera on '{}': nearClipPlane must be above 0, got {}; 0.01 is used", gameObject().path(),
              nearClipPlane);
  if (!(farClipPlane > nearClipPlane))
    LogErrorf(
        "Camera on '{}': farClipPlane ({}) must be greater than nearClipPlane ({}); the far plane "
        "is "
        "moved just past the near plane",
        gameObject().path(), farClipPlane, nearClipPlane);
}

void Camera::OnEnable() { CameraSystem::Get().AddCamera(this); }
void Camera::OnDisable() { CameraSystem::Get().RemoveCamera(this); }

int Camera::pixelWidth() const { return static_cast<int>(ScreenSize().x); }
int Camera::pixelHeight() const { return static_cast<int>(ScreenSize().y); }

float Camera::aspect() const {
  Vec2 s = ScreenSize();
  return s.x / s.y;
}

float Camera::SafeNear() const { return nearClipPlane > 0.0f ? nearClipPlane : 0.01f; }

float Camera::SafeFar() const {
  float n = SafeNear();
  // The relative part keeps the planes apart at large distances, where adding 1e-4 alone would be
  // lost in float rounding. A near plane of 0.01 gives about 0.01011.
  return farClipPlane > n ? farClipPlane : n * 1.001f + 1e-4f;
}

float Camera::TanHalfFov() const {
  float fov = Clamp(fieldOfView, kMinFov, kMaxFov);
  return std::tan(glm::radians(fov) * 0.5f);
}

// The result is deliberately not normalized: with z = 1, multiplying it by a depth gives the
// camera-space point at that depth.
Vec3 Camera::ViewportToCameraDirection(Vec2 v) const {
  float ty = TanHalfFov();
  return Vec3((2.0f * v.x - 1.0f) * ty * aspect(), (2.0f * v.y - 1.0f) * ty, 1.0f);
}

Ray Camera::ViewportPointToRay(Vec2 viewport) const {
  const Transform& t = transform();
  Vec3 local = ViewportToCameraDirection(viewport);  // z = 1: scaled by near below
  Vec3 dir = t.rotation() * local;
  // Starts on the near plane, not at the eye, because a direction with z = 1 times the near
  // distance lands exactly there.
  return Ray(t.position() + dir * SafeNear(), dir);
}

Ray Camera::ScreenPointToRay(Vec2 pixels) const {
  Vec2 s = ScreenSize();
  return ViewportPointToRay(Vec2(pixels.x / s.x, pixels.y / s.y));
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const Transform& t = transform();
  Vec3 local = glm::inverse(t.rotation()) * (world - t.position());
  float z = local.z;
  float zDiv = std::fabs(z) < kMinDepth ? (z < 0.0f ? -kMinDepth : kMinDepth) : z;
  float ty = TanHalfFov();
  // With a 90 degree field of view and aspect 1, camera-space (2, 0, 4) gives x = (2/4 + 1)/2 =
  // 0.75 and y = 0.5. The undivided z is returned, so a negative value tells the caller the point
  // is behind the camera.
  return Vec3((local.x / (zDiv * ty * aspect()) + 1.0f) * 0.5f, (local.y / (zDiv * ty) + 1.0f) * 0.5f, z);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
  const Transform& t = transform();
  // Inverse of WorldToViewportPoint: (0.75, 0.5, 4) in the same setup gives direction x 0.5, times
  // 4 is 2 again.
  Vec3 local = ViewportToCameraDirection(Vec2(viewport)) * viewport.z;
  return t.position() + t.rotation() * local;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 pixels) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(pixels));
}

Vec3 Camera::ScreenToViewportPoint(Vec3 p) const {
  Vec2 s = ScreenSize();
  return Vec3(p.x / s.x, p.y / s.y, p.z);
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
  Vec2 s = ScreenSize();
  return Vec3(v.x * s.x, v.y * s.y, v.z);
}

glm::mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  glm::mat4 camToWorld = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(camToWorld);
}

glm::mat4 Camera::projectionMatrix() const {
  float fov = Clamp(fieldOfView, kMinFov, kMaxFov);
  // Left-handed to match the +z view direction, with clip depth from -1 to 1.
  return glm::perspectiveLH_NO(glm::radians(fov), aspect(), SafeNear(), SafeFar());
}

float Camera::LayerCullDistance(int layer) const {
  float far = SafeFar();
  if (layer < 0 || layer >= kLayerCount) return far;
  float d = layerCullDistances[static_cast<size_t>(layer)];
  // Distances of 0 or below, and those past the far plane, fall back to the far plane.
  return d > 0.0f && d < far ? d : far;
}

bool Camera::IsVisible(Vec3 worldPoint, int layer, float radius) const {
  // Must precede the shift below, which is undefined for a negative count or one of 32 and more.
  if (layer < 0 || layer >= kLayerCount) return false;
  if (!(static_cast<uint32_t>(cullingMask) & (1u << layer))) return false;
  radius = radius > 0.0f ? radius : 0.0f;
  const Transform& t = transform();
  Vec3 p = glm::inverse(t.rotation()) * (worldPoint - t.position());
  float farLimit = SafeFar();
  // The radius widens both limits, so a sphere that only touches the near or far plane still
  // counts as visible.
  if (p.z + radius < SafeNear() || p.z - radius > farLimit) return false;
  // Side planes pass through the eye; inside when the signed distance is at most the radius.
  float ty = TanHalfFov();
  float tx = ty * aspect();
  float nx = std::sqrt(1.0f + tx * tx), ny = std::sqrt(1.0f + ty * ty);
  // Dividing by nx turns the offset into a true distance from the plane. With tx = 1, a point at x
  // = 5, z = 4 lies 1/1.414 = 0.707 outside: visible at radius 1, not at 0.5.
  if ((p.x - tx * p.z) / nx > radius || (-p.x - tx * p.z) / nx > radius) return false;
  if ((p.y - ty * p.z) / ny > radius || (-p.y - ty * p.z) / ny > radius) return false;
  float cull = LayerCullDistance(layer);
  // At camera-space (30, 0, 40) the spherical distance is 50 and the depth 40, so a limit of 45
  // culls the point only in spherical mode.
  float dist = layerCullSpherical ? glm::length(p) : p.z;
  return dist - radius <= cull;
}

// ---- scene data -----------------------------------------------------------------------------

Json FieldCodec<LayerDistances>::Schema() {
  Json number = {{"type", "number"}, {"minimum", 0}};
  return {{"oneOf",
           {{{"type", "array"}, {"items", number}, {"minItems", kLayerCount}, {"maxItems", kLayerCount}},
            {{"type", "object"},
             {"description", "layer number (0..31) to distance; layers not named get 0"},
             {"patternProperties", {{"^[0-9]+$", number}}},
             {"additionalProperties", false}}}}};
}

// Either all 32 distances in layer order, or only the layers that have one: {"11": 35}.
void FieldCodec<LayerDistances>::Read(const Json& j, LayerDistances& out, FieldContext& ctx) {
  LayerDistances d{};
  // A bad entry clears this flag without ending the loop, so one read can report several bad
  // entries.
  bool ok = true;
  auto readOne = [&](const Json& v, size_t layer, const std::string& key) {
    FieldScope s(ctx, key);
    float f = 0.0f;
    if (!v.is_number()) {
      ctx.Error("expected a distance (a number), got " + JsonTypeName(v));
      ok = false;
      return;
    }
    double x = v.get<double>();
    if (std::string why; !FitsFloat(v, why)) {
      ctx.Error(std::move(why));
      ok = false;
      return;
    }
    if (x < 0.0) {
      ctx.Error("a cull distance must be 0 (far plane) or more, got " + v.dump());
      ok = false;
      return;
    }
    f = static_cast<float>(x);
    d[layer] = f;
  };
  if (j.is_array()) {
    if (j.size() != kLayerCount)
      return ctx.Error("expected " + std::to_string(kLayerCount) + " distances (one per layer), got " +
                       std::to_string(j.size()));
    for (size_t i = 0; i < j.size(); ++i) readOne(j[i], i, std::to_string(i));
  } else if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      // The two-digit limit keeps std::stoi from overflowing; numbers such as 45 pass here and
      // fail the range check below.
      bool digits =
          !key.empty() && key.size() <= 2 && key.find_first_not_of("0123456789") == std::string::npos;
      int layer = digits ? std::stoi(key) : -1;
      if (layer < 0 || layer >= kLayerCount) {
        FieldScope s(ctx, key);
        ctx.Error("\"" + key + "\" is not a layer number (0..31)");
        ok = false;
        continue;
      }
      readOne(it.value(), static_cast<size_t>(layer), key);
    }
  } else {
    return ctx.Error("expected an array of 32 distances or an object of layer: distance, got " +
                     JsonTypeName(j));
  }
  // All or nothing: a single bad entry leaves the previous distances in place.
  if (ok) out = d;
}

// Always writes the full array, even if the data was read from the object form; its length is the
// one Read requires.
Json FieldCodec<LayerDistances>::Write(const LayerDistances& d) {
  Json a = Json::array();
  for (float f : d) a.push_back(f);
  return a;
}

HL_REGISTER(Camera, Behaviour) {
  t.field("fieldOfView", &Camera::fieldOfView).range(0.01, 179.0);
  t.field("nearClipPlane", &Camera::nearClipPlane).range(1e-5, 1e9);
  t.field("farClipPlane", &Camera::farClipPlane).range(1e-5, 1e9);
  t.field("layerCullDistances", &Camera::layerCullDistances);
  t.field("layerCullSpherical", &Camera::layerCullSpherical);
  t.field("cullingMask", &Camera::cullingMask);
  t.field("depth", &Camera::depth);
  t.op("SetFieldOfView", &Camera::SetFieldOfView);
}

}  // namespace hl
