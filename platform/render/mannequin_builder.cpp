/*
 * Turns an avatar's bone list into a hierarchy of scene objects dressed with primitive meshes.
 * Awake starts the build once; Build first works out a length factor and a girth factor, then
 * makes the materials, then the bones, and last the meshes. Bones come before meshes because each
 * mesh hangs from its finished bone. Which shape a bone gets is decided by its name alone, in an
 * ordered chain of tests. The avatar must list parents before their children.
 */
#include "platform/render/mannequin_builder.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/render/renderer.h"

#include <glm/gtx/norm.hpp>

#include <string_view>
#include <vector>

namespace hl {
namespace {

// These values index the materials, colours and names in Build, so their order must match those
// arrays.
enum Paint { kSkin, kTop, kBottom, kShoe, kEye };

// The size test keeps the subtraction from wrapping when the tail is longer: "LeftHand" ends with
// "Hand", but "Eye" does not end with "LeftEye".
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
bool Has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

}  // namespace

void MannequinBuilder::Awake() {
  // A build refused for a missing or unusable avatar leaves built_ false, so a later call may try
  // again.
  if (!built_) Build();
}

void MannequinBuilder::Build() {
  const Avatar* a = avatar.get();
  if (!a) {
    LogErrorf("MannequinBuilder on '{}': avatar is missing; no figure is built", gameObject().path());
    return;
  }
  // Written as a negated comparison so that NaN is refused too; the height is a divisor below.
  if (!(a->height > 0.0f)) {
    LogErrorf("MannequinBuilder on '{}': avatar \"{}\" has no height, so it has no bind pose to build from",
              gameObject().path(), a->name);
    return;
  }
  built_ = true;
  // For an avatar 1.6 tall and a height of 1.8, s is 1.125; a build of 1.2 then makes g 1.35. An
  // unusable height falls back to the avatar's own, giving 1, and an unusable build counts as 1.
  const float s = (std::isfinite(height) && height > 0.0f ? height : a->height) / a->height;
  const float g = s * (std::isfinite(build) && build > 0.0f ? build : 1.0f);  // girth
  scale_ = s;
  const Color colors[5] = {skinColor, topColor, bottomColor, shoeColor, {0.08f, 0.08f, 0.1f, 1.0f}};
  const char* names[5] = {"MannequinSkin", "MannequinTop", "MannequinBottom", "MannequinShoe",
                          "MannequinEye"};
  for (int i = 0; i < 5; ++i) {
    // Parts of one paint share a material, but each figure makes its own set, so figures can
    // differ in colour.
    materials_[i] = std::make_shared<Material>();
    materials_[i]->name = names[i];
    materials_[i]->color = colors[i];
  }

  const size_t n = a->bones.size();
  std::vector<Transform*> bones(n, nullptr);
  // Holds the lowest-indexed child of each bone, or -1 for a leaf. That child decides which way
  // the bone's mesh points.
  std::vector<int> firstChild(n, -1);
  for (size_t i = 0; i < n; ++i) {
    const int p = a->parents[i];
    if (p >= 0 && firstChild[static_cast<size_t>(p)] < 0)
      firstChild[static_cast<size_t>(p)] = static_cast<int>(i);
  }
  for (size_t i = 0; i < n; ++i) {
    const int p = a->parents[i];
    // The parent's entry must already be filled, hence the parents-first order. Root bones hang
    // from this object.
    Transform* parent = p >= 0 ? bones[static_cast<size_t>(p)] : &transform();
    SceneObject* o = SceneObject::Create(a->bones[i], parent);
    o->setLayer(gameObject().layer());
    // The scale goes into the offset and not into the bone's local scale, so child bones do not
    // inherit it.
    o->transform().setLocalPosition(a->offsets[i] * s);
    bones[i] = &o->transform();
  }

  // Each mesh sits on a child object of its own, so its stretch and rotation do not reach the
  // bones below.
  auto part = [&](size_t bone, PrimitiveMesh mesh, glm::vec3 at, glm::quat rot, glm::vec3 size, Paint paint) {
    SceneObject* o = SceneObject::Create(a->bones[bone] + "Mesh", bones[bone]);
    o->setLayer(gameObject().layer());
    o->transform().setLocalPosition(at);
    o->transform().setLocalRotation(rot);
    o->transform().setLocalScale(size);
    o->AddComponent<MeshFilter>()->mesh = mesh;
    o->AddComponent<MeshRenderer>()->sharedMaterials = {Asset<Material>(names[paint], materials_[paint])};
  };
  // A capsule from the bone along `seg` (bind-pose units), `r` thick, overlapping its joints.
  auto limb = [&](size_t bone, glm::vec3 seg, float r, Paint paint) {
    const glm::vec3 v = seg * s;
    const float len = glm::length(v);
    // With s and g at 1, a 0.3 long segment and r of 0.05 give a scale of (0.1, 0.175, 0.1). The
    // extra r * g in the length covers the joints.
    part(bone, PrimitiveMesh::Capsule, v * 0.5f, FromToRotation(kUp, v),
         {2 * r * g, (len + r * g) * 0.5f, 2 * r * g}, paint);
  };
  // Gives zero for a leaf bone, since it has no child to point at.
  auto toChild = [&](size_t bone) {
    const int c = firstChild[bone];
    return c >= 0 ? a->offsets[static_cast<size_t>(c)] : glm::vec3(0.0f);
  };

  for (size_t i = 0; i < n; ++i) {
    const std::string_view name = a->bones[i];
    const glm::vec3 seg = toChild(i);
    const bool finger = Has(name, "Thumb") || Has(name, "Index") || Has(name, "Middle") ||
                        Has(name, "Ring") || Has(name, "Little");
    if (finger) {
      // The last segment continues the one before, a little shorter.
      glm::vec3 v = firstChild[i] >= 0 ? seg : a->offsets[i] * 0.8f;
      limb(i, v, Has(name, "Thumb") ? 0.011f : 0.009f, kSkin);
    } else if (name == "Hips") {
      part(i, PrimitiveMesh::Cube, glm::vec3(0, -0.02f, 0) * s, {1, 0, 0, 0},
           {0.32f * g, 0.16f * s, 0.2f * g}, kBottom);
    } else if (name == "Spine" || name == "Chest" || name == "UpperChest") {
      const float width = name == "UpperChest" ? 0.36f : name == "Chest" ? 0.32f : 0.3f;
      // Length follows s while width and depth follow g, so a heavier build widens the torso
      // without lengthening it. The small addition makes neighbouring boxes overlap.
      const float len = glm::length(seg) * s;
      part(i, PrimitiveMesh::Cube, seg * s * 0.5f, {1, 0, 0, 0}, {width * g, len + 0.01f * s, 0.19f * g},
           kTop);
    } else if (name == "Neck") {
      limb(i, seg, 0.05f, kSkin);
    } else if (!drawHead && (name == "Head" || EndsWith(name, "Eye"))) {
      // Only the meshes are left out; the head and eye bones still exist. This test has to stand
      // before the branches that draw them.
      continue;
    } else if (name == "Head") {
      // Sized by s alone, so `build` does not fatten the head.
      part(i, PrimitiveMesh::Sphere, glm::vec3(0, 0.07f, 0.01f) * s, {1, 0, 0, 0},
           glm::vec3(0.19f, 0.23f, 0.21f) * s, kSkin);
    } else if (EndsWith(name, "Eye")) {
      part(i, PrimitiveMesh::Sphere, glm::vec3(0.0f), {1, 0, 0, 0}, glm::vec3(0.025f) * s, kEye);
    } else if (EndsWith(name, "Shoulder")) {
      limb(i, seg, 0.05f, kTop);
    } else if (EndsWith(name, "UpperArm")) {
      limb(i, seg, 0.045f, kTop);
    } else if (EndsWith(name, "LowerArm")) {
      limb(i, seg, 0.038f, kSkin);
    } else if (EndsWith(name, "Hand")) {
      part(i, PrimitiveMesh::Cube, glm::vec3(0, -0.045f, 0.005f) * s, {1, 0, 0, 0},
           {0.03f * g, 0.09f * s, 0.085f * s}, kSkin);
    } else if (EndsWith(name, "UpperLeg")) {
      limb(i, seg, 0.065f, kBottom);
    } else if (EndsWith(name, "LowerLeg")) {
      limb(i, seg, 0.05f, kBottom);
    } else if (EndsWith(name, "Foot")) {
      part(i, PrimitiveMesh::Cube, glm::vec3(0, -0.045f, 0.03f) * s, {1, 0, 0, 0},
           {0.09f * g, 0.07f * s, 0.2f * s}, kShoe);
    } else if (EndsWith(name, "Toes")) {
      // A bone that matches none of these names gets no mesh, but its object remains in the
      // hierarchy.
      part(i, PrimitiveMesh::Cube, glm::vec3(0, 0, 0.03f) * s, {1, 0, 0, 0},
           {0.09f * g, 0.04f * s, 0.06f * s}, kShoe);
    }
  }
}

HL_REGISTER(MannequinBuilder, Behaviour) {
  t.field("avatar", &MannequinBuilder::avatar);
  // Build does not rely on these limits; it only needs a finite value above zero and has a
  // fallback for anything else.
  t.field("height", &MannequinBuilder::height).range(0.3f, 3.0f);
  t.field("build", &MannequinBuilder::build).range(0.5f, 2.0f);
  t.field("skinColor", &MannequinBuilder::skinColor);
  t.field("topColor", &MannequinBuilder::topColor);
  t.field("bottomColor", &MannequinBuilder::bottomColor);
  t.field("shoeColor", &MannequinBuilder::shoeColor);
  t.field("drawHead", &MannequinBuilder::drawHead);
}

}  // namespace hl
