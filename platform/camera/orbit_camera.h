#pragma once
// A virtual camera that circles its follow target. The X axis is the heading around the
// target in degrees (0 = behind the target's +z side, looking along +z; wraps); the Y axis is
// the height on the orbit, 0..1 from the bottom rig through the middle (0.5) to the top rig.
// The camera looks at the look-at target, or at the follow target when there is none.
#include "platform/camera/virtual_camera.h"
#include "platform/core/field_codec.h"

#include <string>

namespace hl {

// One axis driven by speed: each update value += input × maxSpeed × dt, the speed easing
// towards the wanted one over accelTime (from rest to full speed) and decelTime (from full
// speed to rest), then wrapped or clamped to minValue..maxValue.
struct AxisState {
  float value = 0.0f;
  float inputValue = 0.0f;  // written by whoever drives the axis
  // When not empty the axis reads this touch-input axis into inputValue itself.
  std::string inputAxisName;
  float maxSpeed = 300.0f;  // units per second at an input of 1
  float accelTime = 0.1f;
  float decelTime = 0.1f;
  float minValue = -180.0f;
  float maxValue = 180.0f;
  bool wrap = true;
  bool invert = false;

  // Current speed; run-time state, not scene data.
  float speed = 0.0f;

  void Update(float deltaTime);
  // Brings value back into the range (wrapping or clamping).
  void Normalise();
};

// One of the three rings of the orbit: height above the target and distance from its axis.
struct OrbitRig {
  float height = 0.0f;
  float radius = 1.0f;
};

class OrbitCamera : public VirtualCamera {
 public:
  OrbitCamera();

  AxisState xAxis;  // heading, degrees
  AxisState yAxis;  // 0 bottom .. 1 top
  OrbitRig topRig{4.5f, 1.75f};
  OrbitRig middleRig{2.5f, 3.0f};
  OrbitRig bottomRig{0.4f, 1.3f};

  // Height and radius on the orbit for a Y value (clamped to 0..1).
  OrbitRig RigAt(float y) const;
  // Where the camera sits relative to the follow target for the current axis values, before
  // the follow space turns it.
  Vec3 OrbitOffset() const;

 protected:
  CameraPose ComputeBasePose(float deltaTime) override;

 private:
  bool reportedNoFollow_ = false;
};

template <>
struct FieldCodec<AxisState> {
  static Json Schema();
  static void Read(const Json& j, AxisState& out, FieldContext& ctx);
  static Json Write(const AxisState& a);
};

template <>
struct FieldCodec<OrbitRig> {
  static Json Schema();
  static void Read(const Json& j, OrbitRig& out, FieldContext& ctx);
  static Json Write(const OrbitRig& r);
};

}  // namespace hl
