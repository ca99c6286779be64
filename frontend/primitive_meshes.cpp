/*
 * Generates the vertex and index lists of the built-in shapes on the CPU. BuildPrimitiveMesh picks
 * a recipe per shape: Box for the cube, Lathe sweeps for the round bodies, Disc for the cylinder's
 * caps, and hand-placed corners for the flat ones. The helpers append to the same MeshData and
 * offset their indices by the vertices already there, so parts can be chained. Push also grows the
 * bounding radius.
 */
#include "frontend/primitive_meshes.h"

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace hl {
namespace {

constexpr int kSegments = 24;  // around
constexpr int kRings = 12;     // pole to pole

void Push(MeshData& m, glm::vec3 p, glm::vec3 n) {
  m.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
  m.boundingRadius = std::max(m.boundingRadius, glm::length(p));
}

// Triangles turn counter-clockwise around their outward normal (seen from outside, in a
// right-handed reading of the coordinates).
void Quad(MeshData& m, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

void Box(MeshData& m) {
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (glm::vec3 n : normals) {
    // u is any axis not parallel to n. With v = n × u, u × v gives n back, so the corners below
    // run counter-clockwise around the normal. For n = (1,0,0), u is (0,1,0) and v is (0,0,1).
    glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 v = glm::cross(n, u);
    auto base = static_cast<uint16_t>(m.vertices.size());
    for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
      Push(m, 0.5f * (n + c.x * u + c.y * v), n);
    Quad(m, base, base + 1, base + 2, base + 3);
  }
}

// A lathe around y: rings from the bottom pole up; `at(t)` gives (radius, height, normal) for
// t in 0..1 along the profile.
template <class F>
void Lathe(MeshData& m, int rings, F at) {
  auto base = static_cast<uint16_t>(m.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    float t = static_cast<float>(r) / static_cast<float>(rings);
    auto [radius, height, normal] = at(t);
    // The first column is repeated at the full turn, so a ring has kSegments + 1 = 25 vertices.
    // The index step to the next ring below relies on that.
    for (int s = 0; s <= kSegments; ++s) {
      float a = glm::two_pi<float>() * static_cast<float>(s) / kSegments;
      glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
      Push(m, dir * radius + glm::vec3(0, height, 0),
           glm::normalize(dir * normal.x + glm::vec3(0, normal.y, 0)));
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      auto i = static_cast<uint16_t>(base + r * (kSegments + 1) + s);
      auto j = static_cast<uint16_t>(i + kSegments + 1);
      Quad(m, i, j, static_cast<uint16_t>(j + 1), static_cast<uint16_t>(i + 1));
    }
}

struct Profile {
  float radius, height;
  glm::vec2 normal;  // (outwards, up)
};

// t = 0 is the bottom pole, 0.5 the equator and 1 the top pole, so half the range gives a
// hemisphere.
Profile SpherePoint(float t, float radius, float centre) {
  float phi = glm::pi<float>() * (t - 0.5f);
  return {radius * std::cos(phi), centre + radius * std::sin(phi), {std::cos(phi), std::sin(phi)}};
}

void Disc(MeshData& m, float y, float radius, float up) {
  auto centre = static_cast<uint16_t>(m.vertices.size());
  Push(m, {0, y, 0}, {0, up, 0});
  for (int s = 0; s <= kSegments; ++s) {
    float a = glm::two_pi<float>() * static_cast<float>(s) / kSegments;
    Push(m, {radius * std::cos(a), y, radius * std::sin(a)}, {0, up, 0});
  }
  for (int s = 0; s < kSegments; ++s) {
    auto a = static_cast<uint16_t>(centre + 1 + s), b = static_cast<uint16_t>(centre + 2 + s);
    // Angles run from +x to +z, and that order faces down (x × z = -y). A disc facing up needs the
    // two swapped.
    if (up > 0.0f) std::swap(a, b);
    m.indices.insert(m.indices.end(), {centre, a, b});
  }
}

}  // namespace

MeshData BuildPrimitiveMesh(PrimitiveMesh mesh) {
  MeshData m;
  switch (mesh) {
    case PrimitiveMesh::Cube:
      Box(m);
      break;
    case PrimitiveMesh::Sphere:
      Lathe(m, kRings, [](float t) { return SpherePoint(t, 0.5f, 0.0f); });
      break;
    case PrimitiveMesh::Capsule:
      // Bottom half sphere, the straight side, top half sphere.
      Lathe(m, kRings / 2, [](float t) { return SpherePoint(t * 0.5f, 0.5f, -0.5f); });
      // The side spans -0.5 to 0.5, meeting the equators of both half spheres.
      Lathe(m, 1, [](float t) { return Profile{0.5f, -0.5f + t, {1.0f, 0.0f}}; });
      Lathe(m, kRings / 2, [](float t) { return SpherePoint(0.5f + t * 0.5f, 0.5f, 0.5f); });
      break;
    case PrimitiveMesh::Cylinder:
      Lathe(m, 1, [](float t) { return Profile{0.5f, -1.0f + 2.0f * t, {1.0f, 0.0f}}; });
      Disc(m, 1.0f, 0.5f, 1.0f);
      Disc(m, -1.0f, 0.5f, -1.0f);
      break;
    case PrimitiveMesh::Plane:
      Push(m, {-5, 0, -5}, {0, 1, 0});
      Push(m, {5, 0, -5}, {0, 1, 0});
      Push(m, {5, 0, 5}, {0, 1, 0});
      Push(m, {-5, 0, 5}, {0, 1, 0});
      // Corners 0, 3, 2 turn counter-clockwise around +y; the order 0, 1, 2 would face down.
      Quad(m, 0, 3, 2, 1);
      break;
    case PrimitiveMesh::Quad:
      Push(m, {-0.5f, -0.5f, 0}, {0, 0, -1});
      Push(m, {0.5f, -0.5f, 0}, {0, 0, -1});
      Push(m, {0.5f, 0.5f, 0}, {0, 0, -1});
      Push(m, {-0.5f, 0.5f, 0}, {0, 0, -1});
      Quad(m, 0, 3, 2, 1);
      break;
  }
  return m;
}

}  // namespace hl
