#include "tools/stats/series/csv_reader.h"

#include "textio/stop.h"

namespace kova::stats {

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<CsvRecord> splitCsvRecords(std::string_view text, const std::string& source, int firstLine) {
  std::vector<CsvRecord> records;
  size_t i = 0;
  int line = firstLine;
  const size_t n = text.size();
  while (i < n) {
    CsvRecord record;
    record.line = line;
    bool recordEnded = false;
    while (!recordEnded) {
      // One field, from i.
      size_t start = i;
      while (i < n && isBlankChar(text[i])) ++i;
      std::string field;
      if (i < n && text[i] == '"') {
        const int openedOn = line;
        ++i;
        for (;;) {
          if (i >= n) throw Stop::atLine(ExitStatus::kBadInput, source, openedOn, "a quoted field is not closed");
          const char c = text[i++];
          if (c == '"') {
            if (i < n && text[i] == '"') {
              field += '"';
              ++i;
            } else {
              break;
            }
          } else {
            if (c == '\n') ++line;
            field += c;
          }
        }
        while (i < n && isBlankChar(text[i])) ++i;
        if (i < n && text[i] != ',' && text[i] != '\n' && !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n'))
          throw Stop::atLine(ExitStatus::kBadInput, source, line, "text after the closing quote of a quoted field");
      } else {
        i = start;
        // A CR that does not begin CR LF is a character of the field.
        while (i < n && text[i] != ',' && text[i] != '\n' && !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n'))
          field += text[i++];
      }
      record.fields.push_back(std::move(field));
      if (i >= n) {
        recordEnded = true;
      } else if (text[i] == ',') {
        ++i;
        if (i >= n) record.fields.emplace_back();  // a trailing comma: one more, empty field
        if (i >= n) recordEnded = true;
      } else {  // CR LF or LF
        i += text[i] == '\r' ? 2 : 1;
        ++line;
        recordEnded = true;
      }
    }
    if (!(record.fields.size() == 1 && record.fields[0].empty())) records.push_back(std::move(record));
  }
  return records;
}

}  // namespace kova::stats
