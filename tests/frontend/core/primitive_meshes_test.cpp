/*
 * Builds each primitive shape and checks its mesh as plain geometry, without a renderer: extents,
 * unit normals, bounding radius and the winding of its triangles.
 */
#include "frontend/primitive_meshes.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

namespace hl {
namespace {

glm::vec3 P(const MeshVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
glm::vec3 N(const MeshVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

// Every triangle must turn counter-clockwise around its outward normal: the renderer culls
// the other side, so a wrongly wound face disappears (or an eye inside a body sees its inside).
TEST(PrimitiveMeshes, FacesTurnOutwardsAndFitTheirUsualSizes) {
  struct Case {
    PrimitiveMesh mesh;
    glm::vec3 min, max;
  };
  const Case cases[] = {
      {PrimitiveMesh::Cube, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {PrimitiveMesh::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {PrimitiveMesh::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
      {PrimitiveMesh::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
      {PrimitiveMesh::Plane, {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},
      {PrimitiveMesh::Quad, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mesh));
    const MeshData m = BuildPrimitiveMesh(c.mesh);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // Reversed extremes, so the first vertex replaces both.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : m.vertices) {
      lo = glm::min(lo, P(v));
      hi = glm::max(hi, P(v));
      EXPECT_NEAR(glm::length(N(v)), 1.0f, 1e-4f);
      EXPECT_LE(glm::length(P(v)), m.boundingRadius + 1e-5f);
    }
    // Compared from both sides, so a mesh that is too small fails as well as one that is too
    // large.
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(lo[axis], c.min[axis], 1e-4f);
      EXPECT_NEAR(hi[axis], c.max[axis], 1e-4f);
    }
    int wrong = 0, degenerate = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                       &d = m.vertices[m.indices[i + 2]];
      ASSERT_LT(m.indices[i + 2], m.vertices.size());
      // Points to the side from which a, b, d run counter-clockwise: (0,0,0), (1,0,0), (0,1,0)
      // gives (0,0,1).
      const glm::vec3 face = glm::cross(P(b) - P(a), P(d) - P(a));
      if (glm::length(face) < 1e-7f) {
        ++degenerate;  // a pole's sliver; drawn or not, it shows nothing
        continue;
      }
      // The three normals are summed, so smooth shading, where they differ, still gives one
      // outward direction.
      if (glm::dot(face, N(a) + N(b) + N(d)) <= 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // At most a tenth may be degenerate: of 12 triangles one passes (10 <= 12), two do not (20 >
    // 12).
    EXPECT_LE(degenerate * 10, static_cast<int>(m.indices.size() / 3));
  }
}

}  // namespace
}  // namespace hl
