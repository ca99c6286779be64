#pragma once
// The primitive meshes as vertex and index lists, in the engine's usual sizes: a unit cube, a
// sphere of diameter 1, a capsule and a cylinder 2 high and 1 across (along y), a 10 × 10 plane
// facing +y and a unit quad facing -z (towards a camera looking along +z). No GL here, so the
// shapes can be checked without a window.
#include "platform/render/renderer.h"

#include <cstdint>
#include <vector>

namespace hl {

struct MeshVertex {
  float position[3];
  float normal[3];
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  // triangles
  float boundingRadius = 0.0f;    // around the origin
};

MeshData BuildPrimitiveMesh(PrimitiveMesh mesh);

}  // namespace hl
