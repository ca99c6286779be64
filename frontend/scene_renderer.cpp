/*
 * Draws the scene's renderers with instancing, one directional light with a shadow map, distance
 * fog and a procedural sky. Each Render picks a view, collects the visible renderers into
 * instances, sorts them into batches sharing mesh and material, and uploads them once. The same
 * batches are then drawn twice, first for depth from the light and then for colour, before the sky
 * fills what is left. Init has to succeed first, and the GL context must be current for
 * construction, drawing and destruction.
 */
#include "frontend/scene_renderer.h"

#include "frontend/gl_util.h"
#include "frontend/primitive_meshes.h"
#include "platform/camera/camera.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/render/render_list.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

namespace hl {
namespace {

// Attribute slots shared by the mesh and shadow programs.
enum : GLuint { kPosition = 0, kNormal = 1, kModel = 2, kColor = 6, kEmission = 7 };
// 16 for the model matrix, 4 for colour, 4 for emission: 96 bytes per instance. Collect,
// DrawBatches and the attribute slots above must agree on this layout.
constexpr int kInstanceFloats = 24;

// The matrix arrives as four column attributes because an attribute slot holds at most a vec4.
// Normals go through the inverse transpose, which keeps them perpendicular to the surface under
// uneven scale.
const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmission;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmission;
out vec4 vLight;
out vec3 vWorld;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vColor = aColor;
  vEmission = aEmission.rgb;
  vLight = uLightViewProjection * world;
  gl_Position = uViewProjection * world;
}
)";

// Points outside the shadow map count as lit. The 0.0015 taken off the depth keeps surfaces from
// shadowing themselves. Fog grows with the square of distance and stops at 60 %: halfway to
// uFogFar the mix is 0.5 × 0.5 × 0.6 = 0.15. Shadow dims the diffuse term alone; ambient and
// emission stay.
const char* const kMeshFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform float uFogFar;
in vec3 vNormal;
in vec4 vColor;
in vec3 vEmission;
in vec4 vLight;
in vec3 vWorld;
out vec4 fragColor;
float Lit() {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
  // Four linear-filtered compares (each already 2 x 2) soften the edge over 3 x 3 texels.
  vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
  float z = p.z - 0.0015;
  float sum = texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * texel, z)) +
              texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * texel, z)) +
              texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * texel, z)) +
              texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * texel, z));
  return sum * 0.25;
}
void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDirection), 0.0);
  vec3 color = vColor.rgb * (uAmbient + uLightColor * diffuse * Lit()) + vEmission;
  float fog = clamp(distance(vWorld, uCameraPosition) / uFogFar, 0.0, 1.0);
  fragColor = vec4(mix(color, uFogColor, fog * fog * 0.6), vColor.a);
}
)";

// Reads the same model slots as the mesh program, so the vertex arrays serve both passes; slot 1
// is simply not used here.
const char* const kShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uLightViewProjection;
void main() {
  gl_Position = uLightViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
}
)";

// Has no colour output, since the depth written by the rasteriser is the whole result.
const char* const kShadowFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// One triangle covering the screen; the fragment turns its point back into a view direction.
const char* const kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects the pixel at the near and far planes and takes the difference as the view direction,
// so the camera's position drops out. The horizon colour equals the fog colour set in Render,
// which lets distant meshes fade towards the sky; change both together.
const char* const kSkyFragment = R"(#version 300 es
precision highp float;
uniform mat4 uInverseViewProjection;
uniform vec3 uLightDirection;
in vec2 vNdc;
out vec4 fragColor;
void main() {
  vec4 a = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 horizon = vec3(0.78, 0.85, 0.92);
  vec3 zenith = vec3(0.33, 0.55, 0.86);
  vec3 ground = vec3(0.42, 0.40, 0.37);
  vec3 sky = dir.y >= 0.0 ? mix(horizon, zenith, smoothstep(0.0, 0.55, dir.y)) : mix(horizon, ground, smoothstep(0.0, 0.08, -dir.y));
  float sun = pow(max(dot(dir, -uLightDirection), 0.0), 400.0);
  fragColor = vec4(sky + vec3(1.0, 0.95, 0.8) * sun, 1.0);
}
)";

int MeshSlot(PrimitiveMesh m) { return static_cast<int>(m); }

void SetColor(float* out, const Color& c) {
  out[0] = c.x;
  out[1] = c.y;
  out[2] = c.z;
  out[3] = c.w;
}

// One static object, so renderers without a material share one address and can end up in the same
// batch.
const Material& DefaultMaterial() {
  static const Material m = [] {
    Material d;
    d.name = "Default";
    return d;
  }();
  return m;
}

}  // namespace

std::unique_ptr<SceneRenderer> SceneRenderer::Create(std::string& error) {
  std::unique_ptr<SceneRenderer> r(new SceneRenderer());
  if (!r->Init(error)) return nullptr;
  return r;
}

bool SceneRenderer::Init(std::string& error) {
  meshProgram_ = LinkProgram("mesh", kMeshVertex, kMeshFragment, error);
  if (!meshProgram_) return false;
  shadowProgram_ = LinkProgram("shadow", kShadowVertex, kShadowFragment, error);
  if (!shadowProgram_) return false;
  skyProgram_ = LinkProgram("sky", kSkyVertex, kSkyFragment, error);
  if (!skyProgram_) return false;

  glGenBuffers(1, &instanceBuffer_);
  for (PrimitiveMesh kind : {PrimitiveMesh::Cube, PrimitiveMesh::Sphere, PrimitiveMesh::Capsule,
                             PrimitiveMesh::Cylinder, PrimitiveMesh::Plane, PrimitiveMesh::Quad}) {
    MeshData data = BuildPrimitiveMesh(kind);
    // The enum value is the index into meshes_, so a new primitive also needs room in that array
    // and a place in this loop.
    GpuMesh& g = meshes_[MeshSlot(kind)];
    g.indexCount = static_cast<int>(data.indices.size());
    g.radius = data.boundingRadius;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    // The index buffer binding is stored in the bound vertex array, so it must happen while g.vao
    // is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // Enabling and the divisor of 1 (advance per instance, not per vertex) are kept in the vertex
    // array. The pointers are left to DrawBatches because their offsets change with each batch.
    for (GLuint a = kModel; a <= kEmission; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }
  glBindVertexArray(0);
  // The sky has no vertex attributes, but a core profile still needs some vertex array bound to
  // draw.
  glGenVertexArrays(1, &skyVao_);

  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With compare mode on, a lookup returns the result of a depth test, and linear filtering blends
  // four such results. The sampler2DShadow in the mesh shader depends on this.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  // Depth only: there is no colour attachment to write or read.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "the shadow map framebuffer is incomplete";
    return false;
  }
  // Starting sizes, not limits. The vectors keep their capacity between frames, so a steady scene
  // stops allocating.
  instances_.reserve(256);
  upload_.reserve(256 * kInstanceFloats);
  batches_.reserve(64);
  return true;
}

SceneRenderer::~SceneRenderer() {
  for (GpuMesh& g : meshes_) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteFramebuffers(1, &shadowFramebuffer_);
  glDeleteTextures(1, &shadowTexture_);
  glDeleteProgram(meshProgram_);
  glDeleteProgram(shadowProgram_);
  glDeleteProgram(skyProgram_);
}

SceneRenderer::View SceneRenderer::CurrentView(glm::ivec2 framebuffer) const {
  View v;
  if (const Camera* cam = Camera::main()) {
    v.camera = cam;
    v.view = cam->worldToCameraMatrix();
    v.projection = cam->projectionMatrix();
    v.position = cam->transform().position();
    return v;
  }
  // No main camera: a standing view of the origin, so a scene still shows something.
  float aspect =
      framebuffer.y > 0 ? static_cast<float>(framebuffer.x) / static_cast<float>(framebuffer.y) : 1.0f;
  // Eight units back and three up, looking at a point one unit above the origin. The aspect falls
  // back to 1 when the window has no height, as when minimised, to avoid dividing by zero.
  v.position = {0.0f, 3.0f, -8.0f};
  v.view = glm::lookAtLH(v.position, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  v.projection = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.3f, 1000.0f);
  return v;
}

// Rebuilds instances_ and batches_ from scratch. Instances hold plain pointers to materials, which
// must therefore stay alive through the sort and the batching below.
void SceneRenderer::Collect(const View& view) {
  instances_.clear();
  for (Renderer* r : RenderList::Get().renderers()) {
    SceneObject& o = r->gameObject();
    if (!r->isActiveAndEnabled()) continue;
    PrimitiveMesh kind;
    Color tint{1.0f};
    bool sprite = false;
    // A sprite is drawn as a quad whatever else its object carries. Other renderers need a
    // MeshFilter to name their shape and are skipped without one.
    if (auto* s = dynamic_cast<const SpriteRenderer*>(r)) {
      kind = PrimitiveMesh::Quad;
      tint = s->color;
      sprite = true;
    } else if (const MeshFilter* f = o.GetComponent<MeshFilter>()) {
      kind = f->mesh;
    } else {
      continue;
    }
    const Transform& t = o.transform();
    glm::mat4 model = t.localToWorldMatrix();
    // The largest axis scale gives a sphere that still encloses an unevenly stretched mesh: radius
    // 0.5 at scale (1, 3, 2) becomes 1.5. Absolute values keep mirrored objects from getting a
    // negative radius.
    glm::vec3 scale = t.lossyScale();
    float radius =
        meshes_[MeshSlot(kind)].radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    // Without a camera nothing is culled. A renderer culled here is also missing from the shadow
    // pass, as both passes draw the same list.
    if (view.camera && !view.camera->IsVisible(glm::vec3(model[3]), o.layer(), radius)) {
      ++stats_.culled;
      continue;
    }
    const Material* m = r->DrawMaterial(0);
    if (!m) m = &DefaultMaterial();
    Instance& in = instances_.emplace_back();
    in.mesh = MeshSlot(kind);
    in.material = m;
    std::memcpy(in.data, glm::value_ptr(model), 16 * sizeof(float));
    Color c = m->color * tint;
    SetColor(in.data + 16, c);
    Color glow{0.0f};
    // The emission colour counts only while its keyword is on; otherwise the glow stays zero.
    if (m->IsKeywordEnabled("_EMISSION")) glow = m->GetColor("_EmissionColor");
    if (sprite) glow += Color(c.x, c.y, c.z, 0.0f) * 0.5f;  // sprites read as flat pictures
    SetColor(in.data + 20, glow);
  }
  // Brings equal mesh and material pairs together. std::less is used because plain < on pointers
  // to unrelated objects has no guaranteed order.
  std::sort(instances_.begin(), instances_.end(), [](const Instance& a, const Instance& b) {
    return a.mesh != b.mesh ? a.mesh < b.mesh : std::less<const Material*>()(a.material, b.material);
  });
  batches_.clear();
  for (size_t i = 0; i < instances_.size(); ++i) {
    const Instance& in = instances_[i];
    // Starts a new batch when mesh or material changes. Sorted as (cube, A), (cube, A), (cube, B),
    // (sphere, B), the list gives batches with first and count 0/2, 2/1 and 3/1. At i = 0 batches_
    // is empty, so i - 1 is not evaluated.
    if (batches_.empty() || batches_.back().mesh != in.mesh || instances_[i - 1].material != in.material) {
      batches_.push_back({in.mesh, static_cast<int>(i), 0});
    }
    ++batches_.back().count;
  }
  stats_.instances = static_cast<int>(instances_.size());
  stats_.batches = static_cast<int>(batches_.size());
}

void SceneRenderer::Upload() {
  upload_.resize(instances_.size() * kInstanceFloats);
  for (size_t i = 0; i < instances_.size(); ++i)
    std::memcpy(upload_.data() + i * kInstanceFloats, instances_[i].data, sizeof(instances_[i].data));
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  if (instances_.size() > instanceCapacity_) {
    // Capacity is counted in instances and doubles the need, so slow growth does not reallocate
    // every frame: 300 instances reserve 600, or 57,600 bytes, and 10 reserve 64. It does not
    // shrink again.
    instanceCapacity_ = std::max<size_t>(instances_.size() * 2, 64);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(instanceCapacity_ * kInstanceFloats * sizeof(float)), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  if (!upload_.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(upload_.size() * sizeof(float)),
                    upload_.data());
}

// Draws the batches with whichever program and framebuffer the caller has bound. Upload must have
// run for the current instances_.
void SceneRenderer::DrawBatches(int /*pass*/) {
  constexpr GLsizei stride = kInstanceFloats * sizeof(float);
  for (const Batch& b : batches_) {
    const GpuMesh& g = meshes_[b.mesh];
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // The attribute pointers are moved to the batch's first instance, since ES 3.0 draws have no
    // base instance argument. For first = 3 the base is 3 × 96 = 288 bytes, the colour sits 64
    // bytes after it and the emission 80.
    const size_t base = static_cast<size_t>(b.first) * stride;
    for (GLuint col = 0; col < 4; ++col)
      glVertexAttribPointer(kModel + col, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + col * 4 * sizeof(float)));
    glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + 16 * sizeof(float)));
    glVertexAttribPointer(kEmission, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + 20 * sizeof(float)));
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr, b.count);
    // Counted per pass, so three batches make six draw calls here, and the sky adds a seventh.
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int64_t>(g.indexCount / 3) * b.count;
  }
  glBindVertexArray(0);
}

glm::mat4 SceneRenderer::LightViewProjection(const View& view) const {
  // A square of the ground around the point a few metres ahead of the eye, snapped to shadow
  // texels so the edges do not crawl as the camera moves.
  glm::vec3 forward = glm::vec3(glm::inverse(view.view)[2]);
  // The height is dropped so the focus stays level with the eye. The tiny offset gives normalize
  // something to work with when the view is straight up or down and x and z are both zero.
  glm::vec3 focus = view.position + glm::normalize(glm::vec3(forward.x, 0.0f, forward.z) + glm::vec3(1e-4f)) *
                                        (kShadowExtent * 0.5f);
  glm::vec3 dir = glm::normalize(light_.direction);
  // lookAt fails when up is parallel to the view direction, so a nearly vertical light uses z
  // instead.
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // Looking from the origin, not from the focus, makes this depend on the light alone. The texel
  // grid then stays fixed while the camera moves, which the snapping needs.
  glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), dir, up);
  glm::vec3 f = glm::vec3(lightView * glm::vec4(focus, 1.0f));
  // World size of one shadow texel. If it were 0.05, an f.x of 1.23 would snap to 24 × 0.05 = 1.2.
  const float texel = 2.0f * kShadowExtent / kShadowMapSize;
  f.x = std::floor(f.x / texel) * texel;
  f.y = std::floor(f.y / texel) * texel;
  // The depth range reaches 60 units before and behind the focus along the light, so casters
  // outside the lit square's own height still count.
  glm::mat4 proj = glm::orthoLH_NO(f.x - kShadowExtent, f.x + kShadowExtent, f.y - kShadowExtent,
                                   f.y + kShadowExtent, f.z - 60.0f, f.z + 60.0f);
  return proj * lightView;
}

void SceneRenderer::Render(glm::ivec2 framebuffer) {
  stats_ = {};
  const View view = CurrentView(framebuffer);
  // Logged once per renderer, not on each frame without a camera.
  if (!view.camera && !warnedNoCamera_) {
    Log("Renderer: no main camera in the scene; drawing from a standing view");
    warnedNoCamera_ = true;
  }
  Collect(view);
  Upload();
  const glm::mat4 viewProjection = view.projection * view.view;
  const glm::mat4 lightViewProjection = LightViewProjection(view);

  glDisable(GL_BLEND);
  // The world is left-handed, so outward faces turn clockwise on screen. Culling the inner
  // faces lets an eye inside its own body see out.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  // Scissoring and the depth mask affect glClear too, so both are set before the first clear,
  // whatever other drawing left behind.
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);

  // Shadow map.
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths away from the light, more on steep slopes, so lit surfaces do not speckle
  // with their own shadow. It works together with the bias in the mesh shader.
  glPolygonOffset(1.5f, 4.0f);
  glUseProgram(shadowProgram_);
  glUniformMatrix4fv(glGetUniformLocation(shadowProgram_, "uLightViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(lightViewProjection));
  DrawBatches(0);
  glDisable(GL_POLYGON_OFFSET_FILL);

  // The meshes, then the sky only where none was drawn: indoors that saves most of its pixels.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, framebuffer.x, framebuffer.y);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(meshProgram_);
  glUniformMatrix4fv(glGetUniformLocation(meshProgram_, "uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(viewProjection));
  glUniformMatrix4fv(glGetUniformLocation(meshProgram_, "uLightViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(lightViewProjection));
  glUniform3fv(glGetUniformLocation(meshProgram_, "uLightDirection"), 1,
               glm::value_ptr(glm::normalize(light_.direction)));
  glUniform3fv(glGetUniformLocation(meshProgram_, "uLightColor"), 1, glm::value_ptr(light_.color));
  glUniform3fv(glGetUniformLocation(meshProgram_, "uAmbient"), 1, glm::value_ptr(light_.ambient));
  glUniform3fv(glGetUniformLocation(meshProgram_, "uCameraPosition"), 1, glm::value_ptr(view.position));
  glUniform3f(glGetUniformLocation(meshProgram_, "uFogColor"), 0.78f, 0.85f, 0.92f);
  // Fog is full at the far plane or at 250 units, whichever is nearer: a far plane of 1000 gives
  // 250, one of 100 gives 100.
  glUniform1f(glGetUniformLocation(meshProgram_, "uFogFar"),
              view.camera ? std::min(view.camera->farClipPlane, 250.0f) : 250.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glUniform1i(glGetUniformLocation(meshProgram_, "uShadowMap"), 0);
  DrawBatches(1);
  glBindTexture(GL_TEXTURE_2D, 0);

  // At the far plane, behind everything drawn.
  glDepthMask(GL_FALSE);
  // The sky triangle turns counter-clockwise on screen, which counts as a back face under the
  // GL_CW setting above, so culling would remove it.
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram_);
  glUniformMatrix4fv(glGetUniformLocation(skyProgram_, "uInverseViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(glm::inverse(viewProjection)));
  glUniform3fv(glGetUniformLocation(skyProgram_, "uLightDirection"), 1, glm::value_ptr(light_.direction));
  glBindVertexArray(skyVao_);
  // Vertex ids 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), which covers the screen. Their depth
  // of 1.0 equals the cleared value and passes because the test is GL_LEQUAL.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  ++stats_.triangles;
  glBindVertexArray(0);
  // Puts depth writes, and below them the program and winding, back to GL's defaults for whatever
  // draws next.
  glDepthMask(GL_TRUE);
  glUseProgram(0);
  glFrontFace(GL_CCW);
}

}  // namespace hl
