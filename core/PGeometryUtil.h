#pragma once

// Small geometry helpers over plain float arrays: a point or direction is 3 floats,
// a plane is (a, b, c, d) with normal (a, b, c).

// The ray parameter t where origin + t * direction meets the plane, or -1 when the
// plane faces away from the ray or runs parallel to it. Negative t: plane behind the origin.
float RayPlaneDistance(const float origin[3], const float direction[3], const float plane[4]);

// Whether the point, projected onto the axis plane the triangle faces most, lies inside it.
bool PointInTriangle(const float point[3], const float v0[3], const float v1[3], const float v2[3]);

// Arc cosine and arc sine in radians, with the argument clamped to [-1, 1] first.
float ClampedAcos(float x);
float ClampedAsin(float x);
