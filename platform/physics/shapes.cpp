// Building Bullet shapes from collider data, and the named collision meshes.
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"
#include "platform/physics/world_impl.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>

namespace hl {

// ---- the mesh library ---------------------------------------------------------------------

namespace {

CollisionMesh MakeCube() {
  CollisionMesh m;
  // Bits 0, 1 and 2 of i pick the positive side on x, y and z, so corner 5 (binary 101) is (0.5,
  // -0.5, 0.5). The index table relies on this numbering.
  for (int i = 0; i < 8; ++i)
    m.vertices.push_back(glm::vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
  // Two triangles per face, wound so that (v1 - v0) x (v2 - v0) points outwards.
  m.indices = {0, 2, 3, 0, 3, 1,   // -z
               4, 5, 7, 4, 7, 6,   // +z
               0, 4, 6, 0, 6, 2,   // -x
               1, 3, 7, 1, 7, 5,   // +x
               0, 1, 5, 0, 5, 4,   // -y
               2, 6, 7, 2, 7, 3};  // +y
  return m;
}

CollisionMesh MakeQuad() {
  CollisionMesh m;
  m.vertices = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
  // For 0, 2, 3 the edges (0, 1, 0) and (1, 1, 0) cross to (0, 0, -1).
  m.indices = {0, 2, 3, 0, 3, 1};  // facing -z
  return m;
}

CollisionMesh MakePlane() {
  CollisionMesh m;
  // Corners are ordered like the quad's, with z in place of y, which turns the same indices to
  // face up.
  m.vertices = {{-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {-5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, 5.0f}};
  m.indices = {0, 2, 3, 0, 3, 1};  // facing +y
  return m;
}

// A closed convex surface of revolution about y: `rings` (y, radius) pairs from bottom to top,
// the first and last of radius 0 (poles). Triangles are turned to face away from the origin.
CollisionMesh MakeRevolved(const std::vector<std::pair<float, float>>& rings, int segments) {
  CollisionMesh m;
  const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(segments);
  for (auto [y, r] : rings)
    for (int i = 0; i < segments; ++i)
      m.vertices.push_back(glm::vec3(r * std::cos(step * i), y, r * std::sin(step * i)));
  // The modulo closes the seam: with 16 segments, column 16 is column 0 again, so no vertices are
  // doubled there.
  auto at = [&](size_t ring, int i) { return static_cast<int>(ring * segments + (i % segments)); };
  auto add = [&](int a, int b, int c) {
    const glm::vec3 &va = m.vertices[a], &vb = m.vertices[b], &vc = m.vertices[c];
    // All vertices of a pole ring coincide, so one of the two triangles in each cell touching a
    // pole has no area.
    if (glm::length(glm::cross(vb - va, vc - va)) < 1e-9f) return;  // degenerate at a pole
    // The vertex sum is three times the triangle's centre, taken as the outward direction. This
    // holds only while the surface encloses the origin.
    if (glm::dot(glm::cross(vb - va, vc - va), va + vb + vc) < 0.0f) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  };
  for (size_t k = 0; k + 1 < rings.size(); ++k)
    for (int i = 0; i < segments; ++i) {
      add(at(k, i), at(k + 1, i), at(k + 1, i + 1));
      add(at(k, i), at(k + 1, i + 1), at(k, i + 1));
    }
  return m;
}

// Unit-diameter sphere, like the renderer's primitive.
CollisionMesh MakeSphere() {
  std::vector<std::pair<float, float>> rings;
  constexpr int kRings = 12;
  for (int k = 0; k <= kRings; ++k) {
    // The angle runs from -90 to 90 degrees; k = 6 gives 0, the equator, with y 0 and radius 0.5.
    float a = std::numbers::pi_v<float> * (static_cast<float>(k) / kRings - 0.5f);
    // The pole radius is set to exactly 0 because the float cosine there is not, and a tiny ring
    // could slip past the zero-area test.
    rings.emplace_back(0.5f * std::sin(a), k == 0 || k == kRings ? 0.0f : 0.5f * std::cos(a));
  }
  return MakeRevolved(rings, 16);
}

// Radius 0.5, 2 high end to end, along y.
CollisionMesh MakeCapsule() {
  std::vector<std::pair<float, float>> rings;
  constexpr int kCap = 6;
  for (int k = 0; k <= kCap; ++k) {  // bottom cap, pole to equator
    float a = std::numbers::pi_v<float> * 0.5f * (static_cast<float>(k) / kCap - 1.0f);
    rings.emplace_back(-0.5f + 0.5f * std::sin(a), k == 0 ? 0.0f : 0.5f * std::cos(a));
  }
  // Both caps include their equator ring, at y -0.5 and 0.5, and the cells between those two rings
  // form the straight wall.
  for (int k = 0; k <= kCap; ++k) {  // top cap, equator to pole
    float a = std::numbers::pi_v<float> * 0.5f * static_cast<float>(k) / kCap;
    rings.emplace_back(0.5f + 0.5f * std::sin(a), k == kCap ? 0.0f : 0.5f * std::cos(a));
  }
  return MakeRevolved(rings, 16);
}

// Radius 0.5, 2 high, along y, with flat ends.
CollisionMesh MakeCylinder() {
  // Two rings at the same height, one of radius 0, make a flat end disc.
  return MakeRevolved({{-1.0f, 0.0f}, {-1.0f, 0.5f}, {1.0f, 0.5f}, {1.0f, 0.0f}}, 20);
}

struct MeshLibrary {
  std::mutex mutex;
  // Meshes are shared and const, so a caller can go on reading one without the lock, even after
  // its name is given to another. The transparent comparator lets Find look up a string_view
  // without building a string.
  std::map<std::string, std::shared_ptr<const CollisionMesh>, std::less<>> meshes;
  MeshLibrary() {
    meshes["Cube"] = std::make_shared<const CollisionMesh>(MakeCube());
    meshes["Quad"] = std::make_shared<const CollisionMesh>(MakeQuad());
    meshes["Plane"] = std::make_shared<const CollisionMesh>(MakePlane());
    meshes["Sphere"] = std::make_shared<const CollisionMesh>(MakeSphere());
    meshes["Capsule"] = std::make_shared<const CollisionMesh>(MakeCapsule());
    meshes["Cylinder"] = std::make_shared<const CollisionMesh>(MakeCylinder());
  }
};

MeshLibrary& Library() {
  // Built on the first call, so the built-in meshes are there before any Register or Find takes
  // the lock.
  static MeshLibrary lib;
  return lib;
}

}  // namespace

// A name already in use, built-in ones included, is replaced. Colliders built from the old mesh
// hold their own scaled copy and keep it until their shape is built again.
void CollisionMesh::Register(std::string name, CollisionMesh mesh) {
  auto& lib = Library();
  std::lock_guard lock(lib.mutex);
  lib.meshes[std::move(name)] = std::make_shared<const CollisionMesh>(std::move(mesh));
}

// Gives null for an unknown name, which BuildShape reports as an error on the collider.
std::shared_ptr<const CollisionMesh> CollisionMesh::Find(std::string_view name) {
  auto& lib = Library();
  std::lock_guard lock(lib.mutex);
  auto it = lib.meshes.find(name);
  return it == lib.meshes.end() ? nullptr : it->second;
}

namespace physics_detail {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHullMargin = 0.01f;

glm::vec3 Abs(const glm::vec3& v) { return glm::vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// Face planes and volume of a hull, for ray tests and the centre of mass.
void HullPlanes(const btConvexHullComputer& hull, std::vector<glm::vec4>& planes, float& volume) {
  planes.clear();
  volume = 0.0f;
  glm::vec3 centroid(0.0f);
  // The average of the vertices lies within the hull, so it can tell inside from outside and serve
  // as the apex for the volume sum.
  for (int i = 0; i < hull.vertices.size(); ++i) centroid += ToGlm(hull.vertices[i]);
  if (hull.vertices.size() > 0) centroid /= static_cast<float>(hull.vertices.size());
  std::vector<glm::vec3> face;
  for (int f = 0; f < hull.faces.size(); ++f) {
    face.clear();
    const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
    const btConvexHullComputer::Edge* e = start;
    // A face has no more corners than the hull has vertices, so the size test ends the walk even
    // if the edge links never lead back to the start.
    do {
      face.push_back(ToGlm(hull.vertices[e->getTargetVertex()]));
      e = e->getNextEdgeOfFace();
    } while (e != start && face.size() <= static_cast<size_t>(hull.vertices.size()));
    if (face.size() < 3) continue;
    // Newell's normal, turned to point away from the centroid.
    glm::vec3 n(0.0f);
    // Summing over all edges gives a usable normal even when the first three corners lie on one
    // line.
    for (size_t i = 0; i < face.size(); ++i) {
      const glm::vec3& a = face[i];
      const glm::vec3& b = face[(i + 1) % face.size()];
      n += glm::vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    float len = glm::length(n);
    // Written as a negation so that a NaN length is skipped too.
    if (!(len > 0.0f)) continue;
    n /= len;
    if (glm::dot(n, face[0] - centroid) < 0.0f) n = -n;
    // Stored as (normal, distance): a point x is inside the hull when dot(normal, x) <= distance
    // for every plane.
    planes.push_back(glm::vec4(n, glm::dot(n, face[0])));
    // Fans the face into tetrahedra with the centroid as apex. In a unit cube each face gives two
    // of 1/12, and the six faces add up to 1.
    for (size_t i = 1; i + 1 < face.size(); ++i)
      volume +=
          std::fabs(glm::dot(face[0] - centroid, glm::cross(face[i] - centroid, face[i + 1] - centroid))) /
          6.0f;
  }
}

}  // namespace

// The caller must Unplace the slot first, as a Bullet object or a body's compound may still point
// at the shape released here. On failure the shape stays null, and Place and RebuildBody then skip
// the collider.
void WorldImpl::BuildShape(ColliderSlot& s, const ShapeParams& p) {
  // Set before any check can fail: SyncCollider then finds unchanged parameters and does not
  // retry, or log the same error, at every sync.
  s.built = true;
  s.params = p;
  // The shape goes before the mesh because a triangle mesh shape points into the mesh's arrays.
  s.shape.reset();
  s.mesh.reset();
  s.concave = false;
  s.volume = 0.0f;
  const Collider& c = *s.collider;
  auto fail = [&](const char* type, const std::string& what) {
    LogErrorf("{} on '{}': {}; the collider is left out of the physics world", type, c.gameObject().path(),
              what);
  };
  // Primitives are symmetric, so the sign of the scale is dropped for them; the mesh case uses the
  // signed scale.
  const glm::vec3 scale = Abs(p.scale);
  if (!IsFinite(p.center) || !IsFinite(p.scale)) return fail("Collider", "center or scale is not finite");

  switch (p.kind) {
    case ShapeKind::Box: {
      if (!IsFinite(p.size)) return fail("BoxCollider", "field size is not finite");
      s.halfExtents = 0.5f * Abs(p.size) * scale;
      s.shape = std::make_unique<btBoxShape>(ToBt(s.halfExtents));  // keeps its margin inside the box
      s.volume = 8.0f * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
      break;
    }
    case ShapeKind::Sphere: {
      if (!std::isfinite(p.radius)) return fail("SphereCollider", "field radius is not finite");
      // A sphere cannot become an ellipsoid, so the largest axis scale wins: radius 0.5 at scale
      // (1, 2, 3) gives 1.5.
      s.rayRadius = std::fabs(p.radius) * std::max({scale.x, scale.y, scale.z});
      s.shape = std::make_unique<btSphereShape>(s.rayRadius);
      s.volume = 4.0f / 3.0f * kPi * s.rayRadius * s.rayRadius * s.rayRadius;
      break;
    }
    case ShapeKind::Capsule: {
      if (!std::isfinite(p.radius) || !std::isfinite(p.height))
        return fail("CapsuleCollider", "field radius or height is not finite");
      int axis = p.direction;
      if (axis < 0 || axis > 2) {
        LogErrorf(
            "CapsuleCollider on '{}': field direction is {}, but it must be 0, 1 or 2; 1 (y) is "
            "used",
            c.gameObject().path(), axis);
        axis = 1;
      }
      // The larger scale of the two axes across the capsule widens it; for axis 2 these are x and
      // y.
      float radial = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      s.axis = axis;
      s.rayRadius = std::fabs(p.radius) * radial;
      // The height includes both caps: height 2 and radius 0.5 leave a half height of 0.5. A
      // height below the diameter is clamped to 0, which leaves a sphere.
      s.halfHeight = std::max(0.0f, 0.5f * std::fabs(p.height) * scale[axis] - s.rayRadius);
      float straight = 2.0f * s.halfHeight;
      if (axis == 0)
        s.shape = std::make_unique<btCapsuleShapeX>(s.rayRadius, straight);
      else if (axis == 1)
        s.shape = std::make_unique<btCapsuleShape>(s.rayRadius, straight);
      else
        s.shape = std::make_unique<btCapsuleShapeZ>(s.rayRadius, straight);
      float r = s.rayRadius;
      s.volume = kPi * r * r * straight + 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case ShapeKind::Mesh: {
      const auto& mc = static_cast<const MeshCollider&>(c);
      // Keeps the library mesh alive while verts and idx point into it.
      std::shared_ptr<const CollisionMesh> named;
      const std::vector<glm::vec3>* verts = &mc.vertices.get();
      const std::vector<int>* idx = &mc.indices.get();
      const char* vertsField = "vertices";
      const char* idxField = "indices";
      if (!p.meshName.empty()) {
        named = CollisionMesh::Find(p.meshName);
        if (!named)
          return fail("MeshCollider", "field mesh names \"" + p.meshName + "\", which is not a known mesh");
        verts = &named->vertices;
        idx = &named->indices;
        vertsField = idxField = "mesh";
      }
      if (idx->empty()) return fail("MeshCollider", std::string("field ") + idxField + " holds no triangles");
      if (idx->size() % 3 != 0)
        return fail("MeshCollider", std::string("field ") + idxField + " has " + std::to_string(idx->size()) +
                                        " entries, which is not a whole number of triangles");
      // Bullet reads vertices through these indices, so each is checked first. An empty vertex
      // list is caught here as well, since there is at least one index.
      for (size_t i = 0; i < idx->size(); ++i) {
        int v = (*idx)[i];
        if (v < 0 || static_cast<size_t>(v) >= verts->size())
          return fail("MeshCollider", std::string("entry ") + std::to_string(i) + " of field " + idxField +
                                          " is " + std::to_string(v) + ", but there are " +
                                          std::to_string(verts->size()) + " vertices");
      }
      for (size_t i = 0; i < verts->size(); ++i)
        if (!IsFinite((*verts)[i]))
          return fail("MeshCollider", std::string("entry ") + std::to_string(i) + " of field " + vertsField +
                                          " is not finite");
      // CurrentParams forces convex for a solid mesh on a dynamic body. This only logs, and the
      // build goes on with the hull.
      if (p.convex && !mc.convex)
        LogErrorf(
            "MeshCollider on '{}': a non-convex mesh cannot move with a dynamic RigidBody; its "
            "convex hull is "
            "used (set convex, or make the body kinematic)",
            c.gameObject().path());

      auto m = std::make_unique<MeshData>();
      // The transform's scale is baked in; a mirroring scale also turns the winding over.
      const bool mirrored = p.scale.x * p.scale.y * p.scale.z < 0.0f;
      glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
      m->vertices.reserve(verts->size() * 3);
      for (const glm::vec3& v : *verts) {
        glm::vec3 w = v * p.scale;
        m->vertices.insert(m->vertices.end(), {w.x, w.y, w.z});
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
      }
      m->boundsCenter = 0.5f * (lo + hi);
      // Half the diagonal of the bounding box, so the sphere around its centre holds every vertex.
      m->boundsRadius = 0.5f * glm::length(hi - lo);
      if (p.convex) {
        btConvexHullComputer hull;
        // A shrink of 0 gives the true hull, from which the ray planes and the volume are taken.
        hull.compute(m->vertices.data(), 3 * sizeof(btScalar), static_cast<int>(verts->size()), 0.0f, 0.0f);
        if (hull.vertices.size() == 0) return fail("MeshCollider", "the mesh has no convex hull");
        HullPlanes(hull, m->planes, s.volume);
        // The collision hull is shrunk by its margin, which Bullet adds back around it.
        btConvexHullComputer inner;
        // The shrink is limited to a quarter of the hull's inner radius: a slab 0.02 thick has
        // inner radius 0.01 and shrinks by at most 0.0025.
        btScalar shrunk = inner.compute(m->vertices.data(), 3 * sizeof(btScalar),
                                        static_cast<int>(verts->size()), kHullMargin, 0.25f);
        // A hull too flat to shrink is used at full size, with margin 0 so that it does not grow.
        const btConvexHullComputer& use = shrunk > 0 && inner.vertices.size() > 0 ? inner : hull;
        auto shape = std::make_unique<btConvexHullShape>();
        for (int i = 0; i < use.vertices.size(); ++i) shape->addPoint(use.vertices[i], false);
        // The points were added without updating the bounds, so they are computed once here.
        shape->recalcLocalAabb();
        shape->setMargin(shrunk > 0 && inner.vertices.size() > 0 ? shrunk : btScalar(0));
        s.shape = std::move(shape);
      } else {
        // Bullet keeps pointers into these vectors instead of copying them, so they must not be
        // resized once the array below is made.
        m->indices = *idx;
        if (mirrored)
          for (size_t i = 0; i + 2 < m->indices.size(); i += 3)
            std::swap(m->indices[i + 1], m->indices[i + 2]);
        m->array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(m->indices.size() / 3), m->indices.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(verts->size()), m->vertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
        // The constructor builds its bounds tree from the array, so the winding and vertices must
        // be final by now. The volume stays 0 for such a mesh.
        s.shape = std::make_unique<btBvhTriangleMeshShape>(m->array.get(), true, true);
        s.concave = true;
      }
      // Only the pointer moves; the data stays at its address, so the shape's references hold.
      s.mesh = std::move(m);
      break;
    }
  }
  // ChildPairFilter gets from a child shape back to its slot, and so its layer, through this
  // pointer.
  s.shape->setUserPointer(&s);
}

}  // namespace physics_detail
}  // namespace hl
