#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_directory.h"
#include "support/station_files.h"

namespace kova::testing {
namespace {

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

std::string rowOf(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& l : lines)
    if (l.size() == 128 && l.substr(1, 4) == label) return l;
  return {};
}

std::string repeated(const std::string& field, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += field;
  return s;
}

// A narrow-layout station read through the whole program: extremes on lines
// 5 and 6, a zero skew (exponential rainfall), one month whose PW/W is not
// above its PW/D, blank line 13, radiation in langleys and dew points.
TEST(StationInputs, NarrowStationWithExtremesLangleysAndDewPoints) {
  RunDirectory dir("narrow");
  writeStation(dir, {1, 1990, 1, 1});
  std::vector<std::string> site = dir.lines("SITE1.DAT");
  site[4] = "   45.00  -93.00    1.00  250.00   10.00    0.75    0.00    0.50";  // EXPK 0: default 1.3
  dir.write("SITE1.DAT", site);
  const std::string tmn = repeated("   5.0", 12);
  const std::string pwd = "  0.20  0.20  0.30" + repeated("  0.20", 9);
  const std::string pww = "  0.50  0.50  0.30" + repeated("  0.50", 9);
  const std::string skrf = repeated("  2.00", 6) + "  0.00" + repeated("  2.00", 5);
  dir.write("STATS1.DAT", {"NARROW STATION", "12F6.0",
                           " -2.50  1.20" + repeated("  15.0", 10),  // two points in ten columns: narrow
                           tmn,
                           repeated("  27.0", 12),  // extremes: 12 above TMX
                           repeated("  -7.0", 12),  // and 12 below TMN
                           repeated("  60.0", 12), repeated("   5.0", 12), skrf, pwd, pww,
                           repeated("   9.0", 12), "",
                           repeated("   250", 12),  // langleys
                           repeated("   5.0", 12),  // dew points
                           ""});
  dir.write("KOVARUN.DAT", {"N 1 1 1", "Z 0 0 0"});
  RunDirectory::Result result = dir.run();
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  std::vector<std::string> out = dir.lines("N.OUT");
  std::vector<std::string> err = dir.lines("N.ERR");

  EXPECT_EQ(rowOf(out, " TMX").substr(0, 23), "  TMX    -2.50     1.20");
  // (27 - 15) / 4 and (5 - (-7)) / 4; January and February: (27 - TMX) / 4.
  EXPECT_EQ(rowOf(out, "SDMX"), " SDMX     7.38     6.45" + repeated("     3.00", 10) + std::string(11, ' ') + "SDMX");
  EXPECT_EQ(rowOf(out, "SDMN"), " SDMN" + repeated("     3.00", 12) + std::string(11, ' ') + "SDMN");
  // 250 ly * 0.04184 = 10.46 MJ/m2, for every month.
  EXPECT_EQ(rowOf(out, " RAD").substr(0, 23), "  RAD    10.46    10.46");

  EXPECT_TRUE(hasLine(out, "         RAINFALL DIST IS EXPONENTIAL--PARM =  1.30"));
  EXPECT_TRUE(hasLine(out, repeated("  1.00", 12)));  // rainCorrection
  EXPECT_TRUE(hasLine(err, "     NEG RF STDV OR SKCF MO=  7  RST(2,3)=  5.000 0.000"));
  EXPECT_TRUE(hasLine(err, "     RF GEN W MOD EXP FN, EXPK=   1.300"));

  // March: PW/W = PW/D, replaced from DAYP 9 and BTA 0.75:
  // PW/D = 9.0001 * 0.75 / 31 = 0.2177, PW/W = 1 + 0.2177 - 0.75 = 0.4677.
  EXPECT_TRUE(hasLine(err, "WET|DRY PROB MO=  3  PRW(1,2)=  0.300 0.300  BTA= "));
  EXPECT_TRUE(hasLine(err, "WET|DRY PROB MO=  3  PRW(1,2)=  0.218 0.468  BTA=   0.750  RAIN DAYS=  9.00"));
  // The other months keep their probabilities and get DAYP = n P / (1 - Q + P): 31 * 0.2 / 0.7.
  EXPECT_EQ(rowOf(out, "DAYP").substr(5, 9), "     8.86");

  // Dew point 5 with TMX 15 and TMN 5 (April on): e(278) / e(283) = 0.7104.
  EXPECT_TRUE(hasLine(err, "     RELATIVE HUMIDITY CORRECTED MO=  4  RH=   0.71  TMX=  15.00  TMN=   5.00"));
  EXPECT_EQ(rowOf(out, " TDP").substr(32, 9), "    0.710");
  // Blank line 13: the half-hour fraction is estimated, within its limits.
  std::string alph = rowOf(out, "ALPH");
  ASSERT_FALSE(alph.empty());
  for (int m = 1; m <= 12; ++m) {
    float a = std::stof(alph.substr(5 + 9 * (m - 1), 9));
    EXPECT_GE(a, 0.1f);
    EXPECT_LE(a, 0.95f);
  }
  ASSERT_EQ(err.size(), 1u + 2u + 2u + 12u + 1u);
}

}  // namespace
}  // namespace kova::testing
