#include "platform/physics/ray_shapes.h"

#include <cmath>
#include <limits>

namespace hl::physics_detail {

namespace {
constexpr float kParallel = 1e-12f;
}

bool RayBox(const glm::vec3& o, const glm::vec3& d, const glm::vec3& h, float& t, glm::vec3& normal) {
  if (std::fabs(o.x) <= h.x && std::fabs(o.y) <= h.y && std::fabs(o.z) <= h.z) return false;
  float tEnter = -std::numeric_limits<float>::infinity();
  float tExit = std::numeric_limits<float>::infinity();
  int enterAxis = -1;
  float enterSign = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < kParallel) {
      if (std::fabs(o[i]) > h[i]) return false;
      continue;
    }
    float inv = 1.0f / d[i];
    float t1 = (-h[i] - o[i]) * inv;
    float t2 = (h[i] - o[i]) * inv;
    // Entering through the face the ray comes from: -h for a positive direction.
    float sign = -1.0f;
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1.0f;
    }
    if (t1 > tEnter) {
      tEnter = t1;
      enterAxis = i;
      enterSign = sign;
    }
    tExit = std::min(tExit, t2);
  }
  if (enterAxis < 0 || tEnter > tExit || tEnter < 0.0f) return false;
  t = tEnter;
  normal = glm::vec3(0.0f);
  normal[enterAxis] = enterSign;
  return true;
}

bool RaySphere(const glm::vec3& o, const glm::vec3& d, float r, float& t, glm::vec3& normal) {
  float c = glm::dot(o, o) - r * r;
  if (c <= 0.0f) return false;
  float b = glm::dot(o, d);
  if (b >= 0.0f) return false;  // outside and heading away
  float disc = b * b - c;
  if (disc < 0.0f) return false;
  t = -b - std::sqrt(disc);
  if (t < 0.0f) t = 0.0f;
  glm::vec3 p = o + d * t;
  float len = glm::length(p);
  normal = len > 0.0f ? p / len : -d;
  return true;
}

bool RayCapsule(const glm::vec3& o, const glm::vec3& d, float r, float hh, int axis, float& t,
                glm::vec3& normal) {
  glm::vec3 a(0.0f);
  a[axis] = 1.0f;
  // Inside: closer to the core segment than the radius.
  float oa = glm::dot(o, a);
  glm::vec3 nearest = a * glm::clamp(oa, -hh, hh);
  if (glm::dot(o - nearest, o - nearest) <= r * r) return false;

  // The capsule is the union of the straight side and the two end spheres; the ray enters the
  // union where it first enters any of them (the flat ends of the side lie inside the spheres).
  bool found = false;
  float best = std::numeric_limits<float>::infinity();
  glm::vec3 bestNormal(0.0f);
  if (hh > 0.0f) {
    glm::vec3 op = o - a * oa;
    glm::vec3 dp = d - a * glm::dot(d, a);
    float A = glm::dot(dp, dp);
    if (A > kParallel) {
      float B = glm::dot(op, dp);
      float C = glm::dot(op, op) - r * r;
      float disc = B * B - A * C;
      if (disc >= 0.0f) {
        float ts = (-B - std::sqrt(disc)) / A;
        if (ts >= 0.0f) {
          glm::vec3 p = o + d * ts;
          float along = glm::dot(p, a);
          if (along >= -hh && along <= hh) {
            found = true;
            best = ts;
            glm::vec3 radial = p - a * along;
            float len = glm::length(radial);
            bestNormal = len > 0.0f ? radial / len : -dp / std::sqrt(A);
          }
        }
      }
    }
  }
  for (float end : {-hh, hh}) {
    float ts;
    glm::vec3 n;
    glm::vec3 c = a * end;
    if (RaySphere(o - c, d, r, ts, n) && ts < best) {
      found = true;
      best = ts;
      bestNormal = n;
    }
  }
  if (!found) return false;
  t = best;
  normal = bestNormal;
  return true;
}

bool RayConvex(const glm::vec3& o, const glm::vec3& d, const std::vector<glm::vec4>& planes, float& t,
               glm::vec3& normal) {
  // Clip the ray [0, inf) by every face; it hits where the last face it crosses inwards is.
  float tEnter = 0.0f;
  float tExit = std::numeric_limits<float>::infinity();
  int enterPlane = -1;
  for (size_t i = 0; i < planes.size(); ++i) {
    glm::vec3 n(planes[i]);
    float dist = glm::dot(n, o) - planes[i].w;
    float denom = glm::dot(n, d);
    if (std::fabs(denom) < kParallel) {
      if (dist > 0.0f) return false;
      continue;
    }
    float ti = -dist / denom;
    if (denom < 0.0f) {
      if (ti > tEnter) {
        tEnter = ti;
        enterPlane = static_cast<int>(i);
      }
    } else if (ti < tExit) {
      tExit = ti;
    }
    if (tExit < tEnter) return false;
  }
  // No face crossed inwards after the start: the origin is inside (or on) the hull.
  if (enterPlane < 0) return false;
  t = tEnter;
  normal = glm::vec3(planes[static_cast<size_t>(enterPlane)]);
  return true;
}

}  // namespace hl::physics_detail
