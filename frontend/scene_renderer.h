#pragma once
// Draws the active scene with OpenGL ES 3.0: the primitive meshes of the enabled mesh
// renderers with their material colour and emission, sprites as coloured quads, one
// directional light with a shadow map, ambient light and a sky, seen through the main
// camera's pose and lens with its per-layer cull distances. Instances are batched per mesh
// and material and drawn instanced; the per-frame path reuses its buffers and allocates
// nothing once they have grown to the scene's size.
#include "platform/render/material.h"
#include "platform/render/renderer.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hl {

class Camera;

struct RenderStats {
  int drawCalls = 0;
  int64_t triangles = 0;
  int instances = 0;
  int batches = 0;
  int culled = 0;
};

// The light the scene is drawn with.
struct SceneLight {
  glm::vec3 direction = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));  // towards which it shines
  glm::vec3 color{1.0f, 0.96f, 0.9f};
  glm::vec3 ambient{0.36f, 0.38f, 0.42f};
};

class SceneRenderer {
 public:
  static constexpr int kShadowMapSize = 2048;
  static constexpr float kShadowExtent = 18.0f;  // half the side of the shadowed square, metres

  // Null with the reason in `error` when the shaders or the shadow map cannot be made.
  static std::unique_ptr<SceneRenderer> Create(std::string& error);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Draws the current engine's scene into the bound framebuffer of this size.
  void Render(glm::ivec2 framebuffer);
  const RenderStats& stats() const { return stats_; }
  SceneLight& light() { return light_; }

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
    float radius = 0.0f;
  };
  struct Instance {
    int mesh = 0;
    const Material* material = nullptr;
    float data[24];  // model matrix (columns), colour, emission
  };
  struct Batch {
    int mesh = 0;
    int first = 0, count = 0;
  };
  struct View {
    glm::mat4 view{1.0f}, projection{1.0f};
    glm::vec3 position{0.0f};
    const Camera* camera = nullptr;
  };

  SceneRenderer() = default;
  bool Init(std::string& error);
  View CurrentView(glm::ivec2 framebuffer) const;
  void Collect(const View& view);
  void Upload();
  void DrawBatches(int pass);
  glm::mat4 LightViewProjection(const View& view) const;

  GpuMesh meshes_[6];
  unsigned meshProgram_ = 0, shadowProgram_ = 0, skyProgram_ = 0;
  unsigned instanceBuffer_ = 0;
  size_t instanceCapacity_ = 0;  // instances the buffer holds
  unsigned shadowTexture_ = 0, shadowFramebuffer_ = 0, skyVao_ = 0;
  std::vector<Instance> instances_;
  std::vector<float> upload_;
  std::vector<Batch> batches_;
  RenderStats stats_;
  SceneLight light_;
  bool warnedNoCamera_ = false;
};

}  // namespace hl
