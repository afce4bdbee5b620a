#include "formats/site_file.h"

#include "textio/layout.h"

namespace kova::site_file {

const Layout& titleLayout() {
  static const Layout kTitle(kTitleNotation);
  return kTitle;
}

const Layout& runParameterLayout() {
  static const Layout kRunParameters(kRunParametersNotation);
  return kRunParameters;
}

const Layout& coordinatesLayout() {
  static const Layout kCoordinates(kCoordinatesNotation);
  return kCoordinates;
}

const Layout& dailyWeatherFileNameLayout() {
  static const Layout kName(kDailyWeatherFileNotation);
  return kName;
}

}  // namespace kova::site_file
