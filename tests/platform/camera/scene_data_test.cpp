// Camera components as scene data: registration, record fields and their error texts.
#include "tests/platform/camera/camera_fixture.h"

#include "platform/scene/scene_loader.h"

#include <fmt/format.h>

namespace hl::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Feeds JSON to the camera components in two ways and checks the values and the error texts.
// FieldReader reads one field through its registry entry and puts the path of keys in front of
// each error, while LoadSceneText builds a whole scene with its references. Both report bad data
// as text: a refused record leaves the field as it was, and a scene with problems is not returned
// at all.
TEST_F(CameraTest, ComponentsAreRegisteredWithTheirFields) {
  const TypeInfo* orbit = Registry::Get().Find("OrbitCamera");
  const TypeInfo* vcam = Registry::Get().Find("VirtualCamera");
  // The pointers are used below, so the test must stop here if either type is not registered.
  ASSERT_TRUE(orbit && vcam);
  EXPECT_TRUE(orbit->IsA(vcam));
  // priority and fieldOfView come from VirtualCamera, so finding them here shows that the lookup
  // covers inherited fields.
  for (const char* f : {"priority", "fieldOfView", "follow", "lookAt", "xAxis", "yAxis", "topRig"})
    EXPECT_NE(orbit->FindField(f), nullptr) << f;
  EXPECT_NE(Registry::Get().Find("CameraBrain")->FindField("defaultBlend"), nullptr);
  EXPECT_NE(Registry::Get().Find("Camera")->FindField("layerCullDistances"), nullptr);
  // Exactly one operation has this name, so a call by name is not ambiguous.
  EXPECT_EQ(vcam->FindOperations("SetPriority").size(), 1u);
}

TEST_F(CameraTest, CullDistancesReadAsAFullTableOrByLayer) {
  Camera* cam = SceneObject::Create("c")->AddComponent<Camera>();
  FieldReader r;
  // The object form names layers by number, as text because JSON keys are strings. Layer 10 is not
  // named and stays at 0, which means the far plane.
  EXPECT_THAT(r.Read(*cam, "layerCullDistances", R"({"11": 35})"), IsEmpty());
  EXPECT_FLOAT_EQ(cam->layerCullDistances[11], 35.0f);
  EXPECT_FLOAT_EQ(cam->layerCullDistances[10], 0.0f);

  std::string table = "[";
  // Builds [0,1,...,31]. Each value equals its layer number, so a shifted table would show at
  // entry 31.
  for (int i = 0; i < 32; ++i) table += fmt::format("{}{}", i ? "," : "", i);
  EXPECT_THAT(r.Read(*cam, "layerCullDistances", table + "]"), IsEmpty());
  EXPECT_FLOAT_EQ(cam->layerCullDistances[31], 31.0f);

  // An error about one entry adds that entry's key to the path, while a wrong table length is
  // reported on the field itself.
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {"[1, 2]", "layerCullDistances: expected 32 distances (one per layer), got 2"},
      {R"({"11": -1})", "layerCullDistances.11: a cull distance must be 0 (far plane) or more, got -1"},
      {R"({"32": 5})", "layerCullDistances.32: \"32\" is not a layer number (0..31)"},
      {R"({"x": 5})", "layerCullDistances.x: \"x\" is not a layer number (0..31)"},
      {R"({"3": "far"})", "layerCullDistances.3: expected a distance (a number), got a text"},
  };
  // The whole text must match, and there must be exactly one error for each bad value.
  for (const Case& c : cases) EXPECT_THAT(r.Read(*cam, "layerCullDistances", c.json), ElementsAre(c.error));
  EXPECT_FLOAT_EQ(cam->layerCullDistances[31], 31.0f);  // a bad table changes nothing
}

TEST_F(CameraTest, BlendDefinitionsAndTheirErrors) {
  CameraBrain* b = SceneObject::Create("b")->AddComponent<CameraBrain>();
  // The values a brain has before any data is read: a two second ease in and out.
  EXPECT_EQ(b->defaultBlend.style, BlendStyle::EaseInOut);
  EXPECT_FLOAT_EQ(b->defaultBlend.time, 2.0f);
  FieldReader r;
  EXPECT_THAT(r.Read(*b, "defaultBlend", R"({"style": "HardOut", "time": 0.5})"), IsEmpty());
  EXPECT_EQ(b->defaultBlend.style, BlendStyle::HardOut);
  EXPECT_FLOAT_EQ(b->defaultBlend.time, 0.5f);
  // The first key gives no tangents and the second only inTangent, so that a given 0 can be told
  // apart from a tangent left out.
  const char* custom = R"({"style": "Custom", "customCurve": [
      {"time": 0, "value": 0}, {"time": 1, "value": 1, "inTangent": 0}]})";
  EXPECT_THAT(r.Read(*b, "defaultBlend", custom), IsEmpty());
  ASSERT_EQ(b->defaultBlend.customCurve.keys.size(), 2u);
  EXPECT_EQ(b->defaultBlend.customCurve.keys[1].inTangent, 0.0f);
  // A tangent left out stays empty instead of becoming 0, which would make the curve flat at that
  // key.
  EXPECT_FALSE(b->defaultBlend.customCurve.keys[1].outTangent.has_value());

  // The 1 in "customCurve.1.time" is the index of the second key. Its time equals the one before
  // it, and that is refused: times must strictly increase.
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"style": "Sideways"})", "defaultBlend.style: unknown name \"Sideways\"; expected one of"},
      {R"({"tme": 1})",
       "defaultBlend.tme: unknown key \"tme\" (did you mean \"time\"?) (expected one of style, time, "
       "customCurve)"},
      {R"({"time": -1})", "defaultBlend.time: a blend time cannot be negative"},
      {R"({"style": "Custom", "customCurve": []})",
       "defaultBlend.customCurve: the Custom blend style needs a curve with at least one key"},
      {R"({"customCurve": [{"time": 0.5}, {"time": 0.5}]})",
       "defaultBlend.customCurve.1.time: key times must increase"},
      {R"("Linear")", "defaultBlend: expected an object with the keys style, time, customCurve, got a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto errors = r.Read(*b, "defaultBlend", c.json);
    // One mistake gives one error. The check also protects errors[0] below.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    // Only a part is compared, because the text about the unknown style goes on with the list of
    // names.
    EXPECT_THAT(errors[0], HasSubstr(c.error));
  }
  EXPECT_EQ(b->defaultBlend.style, BlendStyle::Custom);  // bad records left the last good one
}

TEST_F(CameraTest, OrbitAxesAndRigsKeepDefaultsForKeysNotGiven) {
  OrbitCamera* o = SceneObject::Create("o")->AddComponent<OrbitCamera>();
  FieldReader r;
  // Only three keys are given; wrap and minValue below must still have the x axis defaults, true
  // and -180.
  EXPECT_THAT(r.Read(*o, "xAxis", R"({"maxSpeed": 200, "inputAxisName": "Mouse X", "invert": true})"),
              IsEmpty());
  EXPECT_FLOAT_EQ(o->xAxis.maxSpeed, 200.0f);
  EXPECT_EQ(o->xAxis.inputAxisName, "Mouse X");
  EXPECT_TRUE(o->xAxis.invert);
  EXPECT_TRUE(o->xAxis.wrap);
  EXPECT_FLOAT_EQ(o->xAxis.minValue, -180.0f);
  // The y axis has defaults of its own: it does not wrap and ends at 1.
  EXPECT_THAT(r.Read(*o, "yAxis", R"({"value": 0.2})"), IsEmpty());
  EXPECT_FALSE(o->yAxis.wrap);
  EXPECT_FLOAT_EQ(o->yAxis.maxValue, 1.0f);

  // Each number is fine alone; the pair is refused, and the error is placed on maxValue.
  EXPECT_THAT(r.Read(*o, "yAxis", R"({"minValue": 1, "maxValue": 0})"),
              ElementsAre(HasSubstr("yAxis.maxValue: maxValue (0) must be greater than minValue (1)")));
  EXPECT_THAT(r.Read(*o, "xAxis", R"({"accelTime": -0.1})"),
              ElementsAre(HasSubstr("xAxis.accelTime: accelTime cannot be negative")));
  EXPECT_THAT(r.Read(*o, "topRig", R"({"radius": -1})"),
              ElementsAre(HasSubstr("topRig.radius: an orbit radius cannot be negative")));
  EXPECT_THAT(r.Read(*o, "topRig", R"({"height": "high"})"),
              ElementsAre("topRig.height: expected a number, got a text"));
  // The refused record held minValue 1, yet the field still has 0: a record is taken as a whole or
  // not at all.
  EXPECT_FLOAT_EQ(o->yAxis.minValue, 0.0f);
}

// A camera rig as a scene file gives it: references resolve and the brain shows the orbit.
TEST_F(CameraTest, RigLoadsFromASceneFile) {
  SceneLoadResult r = LoadSceneText(R"({"format": 1, "objects": [
    {"id": "player", "name": "Player", "transform": {"position": [0, 0, 5]}},
    {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "components": [
      {"type": "Camera", "layerCullDistances": {"11": 35}},
      {"type": "CameraBrain", "defaultBlend": {"style": "Cut", "time": 0}}]},
    {"id": "orbit", "name": "Orbit", "components": [
      {"type": "OrbitCamera", "priority": 10, "follow": {"ref": "player"},
       "xAxis": {"value": 90}, "middleRig": {"height": 1, "radius": 2}}]}
  ]})",
                                    "rig.json", "Rig");
  // The list may be empty even when loading failed, so it is checked before the first problem is
  // printed.
  ASSERT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems[0].ToString());
  engine().ReplaceActiveScene(std::move(r.scene));
  // The brain moves the real camera during a frame, so one must run before the position is read.
  // The blend is a cut, so one is enough.
  Frames(1);
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->LayerCullDistance(11), 35.0f);
  // The player stands at (0, 0, 5). At 90 degrees the orbit looks along +x, so radius 2 puts the
  // camera at x = -2, and height 1 gives y = 1.
  ExpectNear(cam->transform().position(), {-2, 1, 5});
  EXPECT_EQ(cam->GetComponent<CameraBrain>()->ActiveVirtualCamera()->name(), "Orbit");
}

TEST_F(CameraTest, BadRigDataIsReportedWithItsPlace) {
  // Two mistakes in two different objects, so the loader has to go on after the first to report
  // both.
  SceneLoadResult r = LoadSceneText(R"({"format": 1, "objects": [
    {"id": "cam", "name": "Main Camera", "components": [
      {"type": "CameraBrain", "defaultBlend": {"style": "Custom"}}]},
    {"id": "orbit", "name": "Orbit", "components": [
      {"type": "OrbitCamera", "yAxis": {"minValue": 1, "maxValue": 0}}]}
  ]})",
                                    "rig.json", "Rig");
  // There is no partly built scene: any of these problems leaves the pointer null.
  EXPECT_EQ(r.scene, nullptr);
  std::vector<std::string> texts;
  for (auto& p : r.problems) texts.push_back(p.ToString());
  // Problems come in the order of the file, each naming the object, then the component and its
  // field.
  EXPECT_THAT(texts, ElementsAre(HasSubstr("Main Camera: CameraBrain.defaultBlend"),
                                 HasSubstr("Orbit: OrbitCamera.yAxis")));
  EXPECT_THAT(texts, Contains(HasSubstr("needs a curve with at least one key")));
  EXPECT_THAT(texts, Contains(HasSubstr("maxValue (0) must be greater than minValue (1)")));
}

}  // namespace
}  // namespace hl::test
