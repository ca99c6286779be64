/*
 * Manages each renderer's materials and its place in the RenderList, and registers the component
 * fields. Private copies are made per slot by Instance, while DrawMaterial only looks them up, so
 * drawing creates none.
 */
#include "platform/render/renderer.h"

#include "platform/core/registry.h"
#include "platform/physics/collider.h"
#include "platform/render/render_list.h"

namespace hl {

Material* Renderer::Instance(size_t slot) {
  if (slot >= sharedMaterials.size()) return nullptr;
  // Growing the vector moves the owning pointers, not the materials, so addresses handed out
  // earlier stay valid.
  if (instances_.size() < sharedMaterials.size()) instances_.resize(sharedMaterials.size());
  if (!instances_[slot]) {
    const Material* shared = sharedMaterials[slot].get();
    // A slot with no asset gets a default material, so the result is null only for a slot out of
    // range.
    instances_[slot] = std::make_unique<Material>(shared ? *shared : Material{});
    instances_[slot]->name += " (Instance)";
  }
  return instances_[slot].get();
}

Material* Renderer::material() { return Instance(0); }

std::vector<Material*> Renderer::materials() {
  std::vector<Material*> out;
  for (size_t i = 0; i < sharedMaterials.size(); ++i) out.push_back(Instance(i));
  return out;
}

void Renderer::SetMaterials(std::vector<Asset<Material>> list) {
  sharedMaterials = std::move(list);
  // This destroys the copies, so pointers obtained from material() or materials() must not be used
  // afterwards.
  instances_.clear();
}

const Material* Renderer::DrawMaterial(size_t slot) const {
  if (slot < instances_.size() && instances_[slot]) return instances_[slot].get();
  return slot < sharedMaterials.size() ? sharedMaterials[slot].get() : nullptr;
}

namespace {
// A mesh collider given no mesh of its own takes the shape of the object's primitive mesh.
const bool kMeshColliderSource = [] {
  MeshCollider::SetDefaultMeshSource([](const MeshCollider& c) -> std::string_view {
    const MeshFilter* f = c.GetComponent<MeshFilter>();
    // The enum value is the index, so EnumNames must list the names in enumerator order: Capsule
    // is 2 and names[2] is "Capsule".
    return f ? EnumNames<PrimitiveMesh>::names[static_cast<size_t>(f->mesh)] : std::string_view();
  });
  return true;
}();
}  // namespace
void Renderer::OnEnable() {
  // Unlike RenderList::Get, this accepts an engine without the list and does nothing.
  if (auto* list = Engine::current().system<RenderList>()) list->Add(*this);
}

void Renderer::OnDisable() {
  if (auto* list = Engine::current().system<RenderList>()) list->Remove(*this);
}

HL_REGISTER(MeshFilter, Component) { t.field("mesh", &MeshFilter::mesh); }

HL_REGISTER(Renderer, Behaviour) { t.field("materials", &Renderer::sharedMaterials); }

HL_REGISTER(MeshRenderer, Renderer) {}

HL_REGISTER(SpriteRenderer, Renderer) {
  t.field("sprite", &SpriteRenderer::sprite);
  t.field("color", &SpriteRenderer::color);
  t.opFn<float>("SetAlpha", [](SpriteRenderer& s, float a) { s.color.w = Clamp01(a); });
}

}  // namespace hl
