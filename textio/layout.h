#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "textio/field_text.h"
#include "textio/notation.h"
#include "textio/read_status.h"
#include "textio/text_file.h"

namespace kova {

// One value handed to Layout::write, in layout order. Only int32, float and
// text convert implicitly: a double argument does not compile, so nothing
// reaches a report in double precision by accident.
class FieldValue {
 public:
  enum class Kind { kInteger, kReal, kText };
  FieldValue() : kind_(Kind::kInteger) {}
  FieldValue(std::int32_t v) : kind_(Kind::kInteger), integer_(v) {}
  FieldValue(float v) : kind_(Kind::kReal), real_(v) {}
  FieldValue(std::string_view v) : kind_(Kind::kText), text_(v) {}
  FieldValue(const char* v) : kind_(Kind::kText), text_(v) {}
  FieldValue(const std::string& v) : kind_(Kind::kText), text_(v) {}
  FieldValue(double) = delete;

  Kind kind() const { return kind_; }
  std::int32_t integer() const { return integer_; }
  float real() const { return real_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_;
  std::int32_t integer_ = 0;
  float real_ = 0.0f;
  std::string_view text_;
};

// Where Layout::read and ListReader put one value.
class FieldTarget {
 public:
  enum class Kind { kInteger, kReal, kText };
  FieldTarget(std::int32_t& v) : kind_(Kind::kInteger), integer_(&v) {}
  FieldTarget(float& v) : kind_(Kind::kReal), real_(&v) {}
  // A text of fixed length `length` (the receiving text of the read rules).
  FieldTarget(std::string& v, int length) : kind_(Kind::kText), text_(&v), length_(length) {}

  Kind kind() const { return kind_; }
  std::int32_t& integer() const { return *integer_; }
  float& real() const { return *real_; }
  std::string& text() const { return *text_; }
  int length() const { return length_; }

 private:
  Kind kind_;
  std::int32_t* integer_ = nullptr;
  float* real_ = nullptr;
  std::string* text_ = nullptr;
  int length_ = 0;
};

// A fixed-column record layout in the notation of textio/notation.h (nX,
// Tc, Iw, Fw.d, Aw, A, "literal", /, k(...) and k before a single item):
// Layout("(2X,3I4,6F6.2)").
//
// The notation is parsed once, when the Layout is constructed, by the
// parser CompiledLayout's compiler reads it with; writing and reading walk
// the parsed items. Construct layouts as static constants next
// to the code that writes them, so the call site reads like its record.
class Layout {
 public:
  // Throws std::invalid_argument for malformed notation (a programming error).
  explicit Layout(std::string_view notation);

  // Formats the values into zero or more records appended to `out`, each
  // ended by CR LF. Numbers that do not fit their field become asterisks.
  void format(std::string& out, std::span<const FieldValue> values) const;
  // The same records, always by walking the items one by one: what format
  // does when the values do not fill the fixed columns exactly.
  void formatItemByItem(std::string& out, std::span<const FieldValue> values) const;
  // True when every field has a fixed column: no A without a width, no two
  // items on the same columns. Such a layout given one value per data item
  // is written by filling a blank-and-literal template once per record.
  bool hasFixedColumns() const { return plan_.has_value(); }
  std::string format(std::span<const FieldValue> values) const {
    std::string out;
    format(out, values);
    return out;
  }
  template <typename... Values>
    requires(std::is_constructible_v<FieldValue, const Values&> && ...)
  std::string formatValues(const Values&... values) const {
    const FieldValue list[] = {FieldValue(values)..., FieldValue(0)};
    return format(std::span<const FieldValue>(list, sizeof...(Values)));
  }

  void write(OutputFile& file, std::span<const FieldValue> values) const;
  template <typename... Values>
    requires(std::is_constructible_v<FieldValue, const Values&> && ...)
  void write(OutputFile& file, const Values&... values) const {
    if constexpr (((std::is_same_v<Values, std::int32_t> || std::is_same_v<Values, float>) && ...)) {
      // Numbers only, one per field: straight into the template.
      if (plan_.has_value() && plan_->fields.size() == sizeof...(Values) && plan_->text.size() <= kStackRecordBytes) {
        // Filled where it goes in the file's buffer when there is room.
        const size_t size = plan_->text.size();
        char stack[kStackRecordBytes];
        char* const inBuffer = file.room(size);
        char* const record = inBuffer != nullptr ? inBuffer : stack;
        std::memcpy(record, plan_->text.data(), size);
        const PlannedField* field = plan_->fields.data();
        (putPlanned(record, *field++, values), ...);
        if (inBuffer != nullptr) {
          file.taken(size);
        } else {
          file.writeRaw(std::string_view(stack, size));
        }
        return;
      }
    }
    const FieldValue list[] = {FieldValue(values)..., FieldValue(0)};
    write(file, std::span<const FieldValue>(list, sizeof...(Values)));
  }

  // Reads the targets from the file's next record(s). End of file and fields
  // that are no numbers are reported, never handled here.
  ReadResult read(InputFile& file, std::span<const FieldTarget> targets) const;
  template <typename... Targets>
    requires((!std::is_array_v<std::remove_cvref_t<Targets>> &&
              !std::is_same_v<std::remove_cvref_t<Targets>, std::span<const FieldTarget>>) && ...)
  ReadResult read(InputFile& file, Targets&&... targets) const {
    if constexpr (sizeof...(Targets) == 0) {
      return read(file, std::span<const FieldTarget>());
    } else {
      const FieldTarget list[] = {FieldTarget(targets)...};
      return read(file, std::span<const FieldTarget>(list));
    }
  }
  // Reads from one record held in memory; a / item reads past its end as
  // from an empty record.
  ReadResult readRecord(std::string_view record, std::span<const FieldTarget> targets) const;

  struct Item {
    using Kind = notation::ItemKind;
    Item(Kind k, int w = 0, int d = 0, std::string text = {}) : kind(k), width(w), decimals(d), literal(std::move(text)) {}
    Kind kind;
    int width = 0;     // columns; 0 for A without width
    int decimals = 0;  // F only
    std::string literal;
    bool isData() const { return kind == Kind::kInteger || kind == Kind::kReal || kind == Kind::kText; }
  };

  // Where a read takes the data items of one record from: the items before
  // the first / or the end of the layout, in order, with their columns
  // (from 1). For reports about a record; A without width gets width 0.
  struct FieldColumns {
    Item::Kind kind;
    int firstColumn;
    int width;
    int decimals;
  };
  std::vector<FieldColumns> fieldColumns() const;

  // Writes one value as a data item's field: `width` characters at `field`.
  using FieldWriter = void (*)(char* field, const FieldValue& value, int width, int decimals);

 private:
  class RecordSource;
  ReadResult readFrom(RecordSource& source, std::span<const FieldTarget> targets) const;

  // The records of a layout whose every field has a fixed place, computed
  // once at construction: the records' text with blanks where the fields
  // go, and each field's offset in it and writer, in value order.
  // Records up to this long are filled on the stack before they are written.
  static constexpr size_t kStackRecordBytes = 512;
  // Which fields a value of the item's own kind is written into without a
  // call: I items, and F items of one or two decimals whose digits fit 32
  // bits (width + decimals <= 10), the fields records are mostly made of.
  enum class Inline : unsigned char { kNone, kInteger, kNarrowReal };
  struct PlannedField {
    size_t offset;
    FieldWriter write;  // for the item's kind and decimals, on a blank field
    // The same for a value known to be an integer or a real.
    void (*writeInteger)(char* field, std::int32_t value, int width, int decimals);
    void (*writeReal)(char* field, float value, int width, int decimals);
    int width;
    int decimals;
    Inline inlined;
  };
  [[gnu::always_inline]] static void putPlanned(char* record, const PlannedField& f, std::int32_t v) {
    if (f.inlined == Inline::kInteger) {
      field_text::putIntegerField<true>(record + f.offset, v, f.width);
    } else {
      f.writeInteger(record + f.offset, v, f.width, f.decimals);
    }
  }
  [[gnu::always_inline]] static void putPlanned(char* record, const PlannedField& f, float v) {
    if (f.inlined == Inline::kNarrowReal) {
      char* const at = record + f.offset;
      switch (f.decimals) {
        case 1: field_text::putNarrowReal<1, true>(at, v, f.width); return;
        case 2: field_text::putNarrowReal<2, true>(at, v, f.width); return;
        default: break;
      }
    }
    f.writeReal(record + f.offset, v, f.width, f.decimals);
  }
  struct Plan {
    std::string text;  // every record, each ended by CR LF
    std::vector<PlannedField> fields;
  };
  void buildPlan();
  bool fillsPlan(std::span<const FieldValue> values) const {
    return plan_.has_value() && values.size() == plan_->fields.size();
  }
  // Writes plan_->text.size() characters at `out`.
  void fillPlan(char* out, std::span<const FieldValue> values) const;

  std::vector<Item> items_;  // groups expanded
  size_t reversionStart_ = 0;
  std::optional<Plan> plan_;
};

// Field conversions shared by the layout and free-form readers.
// Integer: blanks ignored, optional sign, blanks read as 0.
bool parseIntegerField(std::string_view field, std::int32_t& value);
// Real with `decimals` implied decimals when the field has no point;
// blanks ignored, E or D exponent allowed, blanks read as 0.
bool parseRealField(std::string_view field, int decimals, float& value);
// Number formatting of Iw and Fw.d, appended to `out`.
void appendInteger(std::string& out, std::int32_t value, int width);
void appendReal(std::string& out, float value, int width, int decimals);
// The same fields written in place: exactly `width` characters (none for a
// width of 0 or less) at `field`.
void putInteger(char* field, std::int32_t value, int width);
void putReal(char* field, float value, int width, int decimals);

}  // namespace kova
