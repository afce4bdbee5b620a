#pragma once

namespace kova {

// One record of the measured daily weather file: the values as read, missing
// ones included (the daily loop decides which to keep and which to draw).
struct MeasuredDay {
  float radiation = 0.0f;
  float tmax = 0.0f;
  float tmin = 0.0f;
  float precipitation = 0.0f;
  float relativeHumidity = 0.0f;
  float windSpeed = 0.0f;
};

}  // namespace kova
