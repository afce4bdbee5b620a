#include "tools/stats/analysis/reference_evapotranspiration.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kova::stats {
namespace {

// A value as the paper prints it: rounded to `decimals`.
double rounded(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// FAO-56 Example 18 (chapter 4): Brussels, 50°48'N, 100 m, 6 July (day
// 187); Tmax 21.5 °C, Tmin 12.3 °C, RHmax 84 %, RHmin 63 %, wind 10 km/h
// at 10 m, 9.25 hours of sunshine. Rs comes from the sunshine by eq. 35
// (as = 0.25, bs = 0.50) and ea from RHmax and RHmin by eq. 17, as in the
// example; the equation then takes them as given.
struct Brussels {
  SolarDay sun = solarDay(50.0 + 48.0 / 60.0, 187);
  Fao56Inputs day;
  Fao56Terms terms;
  double radiation = (0.25 + 0.50 * 9.25 / sun.daylightHours) * sun.extraterrestrial;
  Brussels() {
    day.latitude = 50.0 + 48.0 / 60.0;
    day.elevation = 100.0;
    day.dayOfYear = 187;
    day.tmax = 21.5;
    day.tmin = 12.3;
    day.radiation = radiation;
    day.actualVapourPressure =
        (saturationVapourPressure(12.3) * 0.84 + saturationVapourPressure(21.5) * 0.63) / 2.0;
    day.windSpeed2m = windSpeedAt2m(10.0 / 3.6, 10.0);
    terms = penmanMonteith(day);
  }
};

TEST(PenmanMonteith, MatchesTheDailyExampleOfTheFaoPaperTermByTerm) {
  const Brussels b;
  struct Term {
    const char* name;
    double computed;
    int decimals;
    double paper;
  };
  const Term terms[] = {
      {"u2 (eq. 47)", b.day.windSpeed2m, 3, 2.078},
      {"P (eq. 7)", b.terms.pressure, 1, 100.1},
      {"gamma (eq. 8)", b.terms.gamma, 4, 0.0666},
      {"delta (eq. 13)", b.terms.delta, 3, 0.122},
      {"e°(Tmax)", saturationVapourPressure(21.5), 3, 2.564},
      {"e°(Tmin)", saturationVapourPressure(12.3), 3, 1.431},
      {"es (eq. 12)", b.terms.es, 3, 1.997},
      {"ea (eq. 17)", b.terms.ea, 3, 1.409},
      {"dr (eq. 23)", b.terms.sun.inverseDistance, 3, 0.967},
      {"N (eq. 34)", b.terms.sun.daylightHours, 1, 16.1},
      {"Ra (eq. 21)", b.terms.sun.extraterrestrial, 2, 41.09},
      {"Rs (eq. 35)", b.radiation, 2, 22.07},
      {"Rso (eq. 37)", b.terms.clearSky, 2, 30.90},
      {"Rns (eq. 38)", b.terms.netShortwave, 2, 17.00},
      {"Rnl (eq. 39)", b.terms.netLongwave, 2, 3.71},
      {"Rn (eq. 40)", b.terms.netRadiation, 2, 13.28},
      {"ET0 (eq. 6)", b.terms.et0, 1, 3.9},
  };
  for (const Term& t : terms) EXPECT_DOUBLE_EQ(rounded(t.computed, t.decimals), t.paper) << t.name << " " << t.computed;
}

TEST(PenmanMonteith, WindAlreadyAtTwoMetresIsLeftAsItIs) {
  EXPECT_NEAR(windSpeedAt2m(3.0, 2.0), 3.0, 0.002);  // eq. 47 is 1.000 at 2 m to three decimals
}

TEST(PenmanMonteith, ClearerThanClearSkyCountsAsClearAndPolarNightHasNoSun) {
  Brussels b;
  Fao56Inputs clear = b.day, brighter = b.day;
  clear.radiation = b.terms.clearSky;
  brighter.radiation = b.terms.clearSky * 1.2;
  // Rs/Rso is held to 1 in the longwave term, so only Rns grows.
  EXPECT_DOUBLE_EQ(penmanMonteith(brighter).netLongwave, penmanMonteith(clear).netLongwave);
  Fao56Inputs polar = b.day;
  polar.latitude = 80.0;
  polar.dayOfYear = 355;
  polar.radiation = 0.0;
  const Fao56Terms night = penmanMonteith(polar);
  EXPECT_EQ(night.sun.sunsetAngle, 0.0);
  EXPECT_EQ(night.sun.extraterrestrial, 0.0);
  EXPECT_TRUE(std::isfinite(night.et0));
}

// FAO-56 Example 8: 20°S on 3 September (day 246).
TEST(ExtraterrestrialRadiation, MatchesTheExampleOfTheFaoPaper) {
  const SolarDay s = solarDay(-20.0, 246);
  EXPECT_DOUBLE_EQ(rounded(s.inverseDistance, 3), 0.985);
  EXPECT_DOUBLE_EQ(rounded(s.declination, 3), 0.120);
  EXPECT_DOUBLE_EQ(rounded(s.sunsetAngle, 3), 1.527);
  EXPECT_DOUBLE_EQ(rounded(s.extraterrestrial, 1), 32.2);
}

// FAO-56 Example 20 (missing data): Lyon, 45°43'N, 200 m, July (day 196),
// mean Tmax 26.6 °C and Tmin 14.8 °C. The paper estimates Rs = 22.3 from
// the temperature range (eq. 50, kRs = 0.16) on Ra = 40.6 and P = 99.0 kPa;
// Hargreaves' equation on the same day gives 5.0 mm/day.
TEST(Hargreaves, OnTheMissingDataExampleOfTheFaoPaper) {
  const SolarDay s = solarDay(45.0 + 43.0 / 60.0, 196);
  EXPECT_DOUBLE_EQ(rounded(s.extraterrestrial, 1), 40.6);
  EXPECT_DOUBLE_EQ(rounded(0.16 * std::sqrt(26.6 - 14.8) * s.extraterrestrial, 1), 22.3);
  EXPECT_DOUBLE_EQ(rounded(atmosphericPressure(200.0), 1), 99.0);
  EXPECT_DOUBLE_EQ(rounded(hargreaves(26.6, 14.8, s.extraterrestrial), 1), 5.0);
}

TEST(Hargreaves, AnInvertedRangeGivesNothingRatherThanANaN) {
  EXPECT_EQ(hargreaves(10.0, 12.0, 30.0), 0.0);
  EXPECT_EQ(hargreaves(20.0, 10.0, 0.0), 0.0);
}

TEST(Et0Method, NamesRoundTrip) {
  EXPECT_EQ(parseEt0Method("fao56"), Et0Method::kFao56);
  EXPECT_EQ(parseEt0Method("hargreaves"), Et0Method::kHargreaves);
  EXPECT_FALSE(parseEt0Method("penman").has_value());
  EXPECT_STREQ(et0MethodName(Et0Method::kHargreaves), "hargreaves");
}

}  // namespace
}  // namespace kova::stats
