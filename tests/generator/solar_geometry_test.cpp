#include "generator/solar_geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/floating_point_mode.h"
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "stream_control.h"

namespace kova {
namespace {

using testing::wide;

TEST(ComputeSolarDay, EquatorHasTwelveHourDaysAllYear) {
  const LatitudeTerms equator = setLatitudeTerms(0.0f);
  for (int d = 1; d <= 366; ++d) {
    // h = pi / 2 whatever the declination: 1.5707964 * 7.72.
    EXPECT_NEAR(wide(computeSolarDay(equator, d).dayLength), 12.1265, 1e-3) << "day " << d;
  }
}

TEST(ComputeSolarDay, PolarNightAndPolarDay) {
  const SolarDay northWinter = computeSolarDay(setLatitudeTerms(80.0f), 355);
  EXPECT_EQ(northWinter.dayLength, 0.0f);
  EXPECT_EQ(northWinter.maxRadiation, 0.0f);
  const SolarDay southWinter = computeSolarDay(setLatitudeTerms(-80.0f), 172);
  EXPECT_EQ(southWinter.dayLength, 0.0f);
  EXPECT_EQ(southWinter.maxRadiation, 0.0f);

  // The sun does not set: h is the constant 3.1416, not pi.
  const SolarDay northSummer = computeSolarDay(setLatitudeTerms(80.0f), 172);
  EXPECT_EQ(northSummer.dayLength, 3.1416f * 7.72f);
  EXPECT_NEAR(wide(northSummer.dayLength), 24.2532, 1e-4);
}

// Latitude 45 N. Day 172: declination 0.4102 sin(91.75 / 58.13) = 0.41019,
// ch = -tan(0.78539) tan(0.41019) = -0.43485, h = acos(ch) = 2.02067,
// day length 15.5996 h; e = sin(260.2 / 58.13) = -0.97205,
// RAMX = 30 (1 + 0.0335 e) (cos45 cos(dec) sin h + h sin45 sin(dec)) = 33.484.
// Day 355: declination -0.41016, h = 1.12096, 8.6538 h, RAMX 8.2986.
TEST(ComputeSolarDay, MidLatitudeByHand) {
  const LatitudeTerms lat45 = setLatitudeTerms(45.0f);
  struct Case {
    int day;
    double dayLength, maxRadiation;
  } cases[] = {{172, 15.5996, 33.4843}, {355, 8.6538, 8.2986}};
  for (const Case& c : cases) {
    const SolarDay s = computeSolarDay(lat45, c.day);
    EXPECT_NEAR(wide(s.dayLength), c.dayLength, 1e-3) << "day " << c.day;
    EXPECT_NEAR(wide(s.maxRadiation), c.maxRadiation, 1e-3) << "day " << c.day;
  }
}

bool sameBits(const SolarDay& a, const SolarDay& b) {
  return std::memcmp(&a.dayLength, &b.dayLength, sizeof(float)) == 0 &&
         std::memcmp(&a.maxRadiation, &b.maxRadiation, sizeof(float)) == 0;
}

std::string bitsOf(const SolarDay& s) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x %08x", std::bit_cast<std::uint32_t>(s.dayLength),
                std::bit_cast<std::uint32_t>(s.maxRadiation));
  return text;
}

// The table holds computeSolarDay's results by construction; this checks
// the indexing and the days outside the table, for latitudes every 0.05
// degree and the odd ones a site file can hold, in the default
// floating-point mode and in the program's.
TEST(SolarYear, EveryDayEqualsTheDirectComputation) {
  std::vector<float> latitudes = {0.0f, -0.0f, 90.0f, -90.0f, 89.999f, 66.56f, -66.56f, 123.0f, -1.0e6f,
                                  std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                  1.0e-40f};
  for (int k = -1800; k <= 1800; ++k) latitudes.push_back(static_cast<float>(k) * 0.05f);
#if defined(__x86_64__) || defined(__i386__)
  const unsigned savedMode = _mm_getcsr();
#endif
  for (int mode = 0; mode < 2; ++mode) {
    if (mode == 1) setFloatingPointMode();
    for (float latitude : latitudes) {
      const LatitudeTerms terms = setLatitudeTerms(latitude);
      const SolarYear year(terms);
      for (int d = -20; d <= 380; ++d)
        ASSERT_TRUE(sameBits(year.day(d), computeSolarDay(terms, d)))
            << "latitude " << latitude << ", day " << d << ": table " << bitsOf(year.day(d)) << ", computed "
            << bitsOf(computeSolarDay(terms, d));
    }
  }
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(savedMode);
#endif
}

TEST(SetLatitudeTerms, DividesByTheDegreeConstant) {
  const LatitudeTerms t = setLatitudeTerms(57.296f);  // exactly one radian
  EXPECT_NEAR(wide(t.sinLat), 0.841471, 1e-6);
  EXPECT_NEAR(wide(t.cosLat), 0.540302, 1e-6);
  EXPECT_NEAR(wide(t.tanLat), 1.557408, 1e-5);
}

}  // namespace
}  // namespace kova
