#pragma once

namespace kova {

// Sine, cosine and tangent of the station latitude, set once per run.
struct LatitudeTerms {
  float sinLat = 0.0f;
  float cosLat = 1.0f;
  float tanLat = 0.0f;
};

}  // namespace kova
