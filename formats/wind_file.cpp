#include "formats/wind_file.h"

#include "textio/layout.h"

namespace kova::wind_file {

const Layout& lineLayout() {
  static const Layout kLine(kLineNotation);
  return kLine;
}

}  // namespace kova::wind_file
