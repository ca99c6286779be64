#pragma once
// Exact ray tests against the primitive shapes, in the shape's own frame. The direction is
// unit length; `t` is the distance to the entry point and `normal` the outward unit normal
// there. A ray whose origin is inside (or on) the shape does not hit it.
#include <glm/glm.hpp>

#include <vector>

namespace hl::physics_detail {

bool RayBox(const glm::vec3& o, const glm::vec3& d, const glm::vec3& halfExtents, float& t,
            glm::vec3& normal);
bool RaySphere(const glm::vec3& o, const glm::vec3& d, float radius, float& t, glm::vec3& normal);
// Capsule along `axis` (0 x, 1 y, 2 z): the segment from -halfHeight to +halfHeight, swept by
// `radius`.
bool RayCapsule(const glm::vec3& o, const glm::vec3& d, float radius, float halfHeight, int axis, float& t,
                glm::vec3& normal);
// Convex polyhedron given by its face planes (xyz outward unit normal, w offset: n.p = w on
// the face).
bool RayConvex(const glm::vec3& o, const glm::vec3& d, const std::vector<glm::vec4>& planes, float& t,
               glm::vec3& normal);

}  // namespace hl::physics_detail
