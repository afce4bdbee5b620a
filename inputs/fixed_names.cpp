/*
 * Reads the names of the station lists and keeps with each the line it came from; trimmedName
 * removes the padding, which readListNames leaves in place.
 */
#include "inputs/fixed_names.h"

#include "records/run_parameters.h"
#include "textio/layout.h"

namespace kova {

std::string trimmedName(const std::string& field) {
  size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

ListFileNames readListNames(InputFile& fileList) {
  const Layout& kListName = list_files::fileListRecordLayout();
  ListFileNames names;
  // The order of the pointers is the order of the lines in the file.
  for (ListedName* listed : {&names.site, &names.statistics, &names.wind}) {
    std::string field;
    fileList.require(kListName.read(fileList, FieldTarget(field, kFileNameLength)));
    *listed = {field, fileList.lineNumber()};
  }
  return names;
}

}  // namespace kova
