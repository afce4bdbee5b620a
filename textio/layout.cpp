#include "textio/layout.h"

#include "textio/field_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kova {

using namespace field_text;

namespace {

using Item = Layout::Item;
using Kind = Layout::Item::Kind;

// The items of a notation as Layout keeps them: groups expanded, literals
// with their doubled quotes made one.
struct ItemList {
  std::vector<Item>& items;
  size_t& reversionStart;
  void item(const notation::Item& it) {
    Item& added = items.emplace_back(it.kind, it.width, it.decimals);
    if (it.kind == Kind::kLiteral) {
      added.literal.reserve(it.quoted.size());
      it.forEachLiteralCharacter([&](char c) { added.literal += c; });
    }
  }
  void topLevelGroup() { reversionStart = items.size(); }
};

void appendAsterisks(std::string& out, int width) { out.append(static_cast<size_t>(width), '*'); }

void appendRightJustified(std::string& out, std::string_view text, int width) {
  if (static_cast<int>(text.size()) > width) {
    appendAsterisks(out, width);
    return;
  }
  out.append(static_cast<size_t>(width) - text.size(), ' ');
  out.append(text);
}

// The record being written: a text with a column position that X and T move.
class RecordBuilder {
 public:
  explicit RecordBuilder(std::string& out) : out_(out), start_(out.size()) {}
  void moveTo(size_t column) { pos_ = column; }
  void skip(size_t n) { pos_ += n; }
  // Puts text at the position; columns passed over become blanks.
  void put(std::string_view text) {
    size_t len = out_.size() - start_;
    if (pos_ > len) out_.append(pos_ - len, ' ');
    len = out_.size() - start_;
    size_t overlap = std::min(text.size(), len - pos_);
    out_.replace(start_ + pos_, overlap, text.substr(0, overlap));
    out_.append(text.substr(overlap));
    pos_ += text.size();
  }
  void endRecord() {
    out_.append("\r\n");
    start_ = out_.size();
    pos_ = 0;
  }

 private:
  std::string& out_;
  size_t start_;
  size_t pos_ = 0;
};

}  // namespace

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// "%.*f" of the float's exact value into buf (at least 64 bytes); returns the
// length. A float has 24 significant bits and 10^d (d <= 9) at most 21 odd
// ones, so value * 10^d is exact in double, and rounding it to an integer
// (ties to even, the default rounding mode) gives the digits printf would.
size_t formatFixed(char* buf, float value, int decimals) {
  const double magnitude = std::fabs(static_cast<double>(value));
  if (decimals > 9 || magnitude >= 1e9) {
    int n = std::snprintf(buf, 64, "%.*f", decimals, static_cast<double>(value));
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  const double scaled = std::nearbyint(magnitude * kPowersOfTen[decimals]);
  const auto digits = static_cast<std::uint64_t>(scaled);
  const auto unit = static_cast<std::uint64_t>(kPowersOfTen[decimals]);
  char* p = buf;
  if (std::signbit(value)) *p++ = '-';  // as printf: -0.001 gives -0.00
  p = std::to_chars(p, buf + 64, digits / unit).ptr;
  if (decimals > 0) {
    *p++ = '.';
    std::uint64_t fraction = digits % unit;
    for (int k = decimals - 1; k >= 0; --k) {
      p[k] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    p += decimals;
  }
  return static_cast<size_t>(p - buf);
}

// Every real field the fast path below does not take: not-a-number,
// infinities, magnitudes from 10^9 and more than nine decimals.
void appendRealByText(std::string& out, float value, int width, int decimals) {
  if (std::isnan(value) || std::isinf(value)) {
    const char* text = std::isnan(value) ? "NaN" : (value > 0.0f ? "Inf" : "-Inf");
    if (std::isinf(value) && width >= 9) text = value > 0.0f ? "Infinity" : "-Infinity";
    appendRightJustified(out, text, width);
    return;
  }
  if (width <= 0) return;
  const double exact = static_cast<double>(value);  // a float converts to double exactly
  const double limit = width <= 9 ? kPowersOfTen[width] : std::pow(10.0, width);
  if (decimals < 0 || std::fabs(exact) >= limit) {
    appendAsterisks(out, width);
    return;
  }
  // A float has at most 39 integer digits; with a sign, the point and the
  // decimals the text fits the stack buffer unless d is unusually large.
  char small[96];
  std::string large;
  char* buf = small;
  if (decimals > 40) {
    large.resize(static_cast<size_t>(decimals) + 48);
    buf = large.data();
  }
  size_t n = decimals > 40 ? static_cast<size_t>(std::snprintf(buf, large.size(), "%.*f", decimals, exact))
                           : formatFixed(buf, value, decimals);
  if (decimals == 0) buf[n++] = '.';  // with d = 0 the point ends the number
  std::string_view text(buf, n);
  if (static_cast<int>(n) > width && decimals > 0) {
    // Drop the zero before the point of a magnitude below 1 when short of
    // room; with d = 0 that zero is the only digit and stays.
    size_t zero = buf[0] == '-' ? 1 : 0;
    if (n > zero + 1 && buf[zero] == '0' && buf[zero + 1] == '.') {
      std::memmove(buf + zero, buf + zero + 1, n - zero - 1);
      text = std::string_view(buf, n - 1);
    }
  }
  appendRightJustified(out, text, width);
}

// "%.*f" of the float's exact value with D decimals (the point last when
// D = 0), right-justified, for a magnitude below 10^9. As in formatFixed,
// magnitude * 10^D is exact in double and is rounded to an integer ties to
// even, as nearbyint does in the default rounding mode: below 2^52, adding
// and taking away 2^52 leaves exactly that integer.
//
// The text is [-]integer digits, the point, D decimals. It fits when the
// integer digits fit the k = width - 1 - D - sign columns left for them:
// for k >= 1 when the rounded digits are below 10^(k + D). With k = 0 only
// a magnitude below 1 fits, as "[-].ddd", without the zero before the
// point (there is no such short form for D = 0).
template <int D, bool kFieldBlank>
void putFixedField(char* field, double magnitude, bool negative, int width) {
  constexpr std::uint64_t kUnit = kPowersOfTenInteger[D];
  const int k = width - 1 - D - (negative ? 1 : 0);
  if (k < (D == 0 ? 1 : 0)) {
    putAsterisks(field, width);
    return;
  }
  const double scaled = magnitude * static_cast<double>(kUnit);
  const double rounded = scaled < 0x1p52 ? (scaled + 0x1p52) - 0x1p52 : std::nearbyint(scaled);
  const auto digits = static_cast<std::uint64_t>(rounded);
  const int room = k >= 1 ? k + D : D;
  if (room < 20 && digits >= kPowersOfTenInteger[room]) {
    putAsterisks(field, width);
    return;
  }
  char* p = field + width;
  if (digits <= 0xFFFFFFFFu) {
    const auto narrow = static_cast<std::uint32_t>(digits);
    if constexpr (D > 0) p = putDigitsBefore(p, narrow % static_cast<std::uint32_t>(kUnit), D);
    *--p = '.';
    if (k >= 1) p = putNumberBefore(p, narrow / static_cast<std::uint32_t>(kUnit));
  } else {
    if constexpr (D > 0) p = putDigitsBefore(p, digits % kUnit, D);
    *--p = '.';
    if (k >= 1) p = putNumberBefore(p, digits / kUnit);
  }
  if (negative) *--p = '-';
  blankBefore<kFieldBlank>(field, p);
}

}  // namespace

void field_text::putRealByText(char* field, float value, int width, int decimals) {
  const double magnitude = std::fabs(static_cast<double>(value));
  if (width <= 9 && magnitude >= 1e9 && !std::isinf(magnitude)) {  // beyond 10^width
    putAsterisks(field, width);
    return;
  }
  std::string text;
  appendRealByText(text, value, width, decimals);
  std::memcpy(field, text.data(), static_cast<size_t>(width));
}

namespace {

template <int D, bool kFieldBlank>
void putRealWithDecimals(char* field, float value, int width) {
  if (width <= 0) return;
  const double magnitude = std::fabs(static_cast<double>(value));
  // Not-a-number fails the comparison too.
  if (!(magnitude < 1e9)) {
    putRealByText(field, value, width, D);
    return;
  }
  putFixedField<D, kFieldBlank>(field, magnitude, std::signbit(value), width);  // -0.001 gives -0.00
}

template <bool kFieldBlank>
void putRealField(char* field, float value, int width, int decimals) {
  switch (decimals) {
    case 0: putRealWithDecimals<0, kFieldBlank>(field, value, width); break;
    case 1: putRealWithDecimals<1, kFieldBlank>(field, value, width); break;
    case 2: putRealWithDecimals<2, kFieldBlank>(field, value, width); break;
    case 3: putRealWithDecimals<3, kFieldBlank>(field, value, width); break;
    case 4: putRealWithDecimals<4, kFieldBlank>(field, value, width); break;
    case 5: putRealWithDecimals<5, kFieldBlank>(field, value, width); break;
    case 6: putRealWithDecimals<6, kFieldBlank>(field, value, width); break;
    case 7: putRealWithDecimals<7, kFieldBlank>(field, value, width); break;
    case 8: putRealWithDecimals<8, kFieldBlank>(field, value, width); break;
    case 9: putRealWithDecimals<9, kFieldBlank>(field, value, width); break;
    default:
      if (width > 0) putRealByText(field, value, width, decimals);
      break;
  }
}

}  // namespace

void putInteger(char* field, std::int32_t value, int width) { putIntegerField<false>(field, value, width); }

void putReal(char* field, float value, int width, int decimals) { putRealField<false>(field, value, width, decimals); }

void appendInteger(std::string& out, std::int32_t value, int width) {
  if (width <= 0) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(width));
  putInteger(out.data() + at, value, width);
}

void appendReal(std::string& out, float value, int width, int decimals) {
  if (width <= 0) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(width));
  putReal(out.data() + at, value, width, decimals);
}

namespace {

// One data item's field, exactly `width` characters at `field` (blank
// already when kFieldBlank): a value of another kind than the item's is
// converted (a real is truncated toward zero for an I item; a text gives 0
// for a number, "?" for an A item).
void putTextItem(char* field, const FieldValue& v, int width, int) {
  const std::string_view text = v.kind() == FieldValue::Kind::kText ? v.text() : std::string_view("?");
  const auto w = static_cast<size_t>(std::max(width, 0));
  if (w >= text.size()) {
    std::memset(field, ' ', w - text.size());
    std::memcpy(field + (w - text.size()), text.data(), text.size());
  } else {
    std::memcpy(field, text.data(), w);
  }
}

template <bool kFieldBlank>
void putIntegerItem(char* field, const FieldValue& v, int width, int) {
  if (v.kind() == FieldValue::Kind::kInteger) {
    putIntegerField<kFieldBlank>(field, v.integer(), width);
  } else if (float x = v.real(); std::isfinite(x) && x > -2147483904.0f && x < 2147483648.0f) {
    putIntegerField<kFieldBlank>(field, static_cast<std::int32_t>(x), width);  // truncated toward zero
  } else if (width > 0) {
    putAsterisks(field, width);  // no integer holds it
  }
}

float realOf(const FieldValue& v) {
  return v.kind() == FieldValue::Kind::kReal ? v.real() : static_cast<float>(v.integer());
}

template <int D, bool kFieldBlank>
void putRealItem(char* field, const FieldValue& v, int width, int) {
  putRealWithDecimals<D, kFieldBlank>(field, realOf(v), width);
}


template <int D, bool kFieldBlank>
void putNarrowRealItem(char* field, const FieldValue& v, int width, int) {
  putNarrowReal<D, kFieldBlank>(field, realOf(v), width);
}

template <bool kFieldBlank>
void putRealItemWithManyDecimals(char* field, const FieldValue& v, int width, int decimals) {
  putRealField<kFieldBlank>(field, realOf(v), width, decimals);
}

// The writer of an item's fields, chosen once per item.
template <bool kFieldBlank>
Layout::FieldWriter fieldWriterOf(Kind kind, int width, int decimals) {
  if (kind == Kind::kText) return putTextItem;
  if (kind == Kind::kInteger) return putIntegerItem<kFieldBlank>;
  if (width >= 1 && decimals >= 0 && width + decimals <= 10) {
    switch (decimals) {
      case 0: return putNarrowRealItem<0, kFieldBlank>;
      case 1: return putNarrowRealItem<1, kFieldBlank>;
      case 2: return putNarrowRealItem<2, kFieldBlank>;
      case 3: return putNarrowRealItem<3, kFieldBlank>;
      case 4: return putNarrowRealItem<4, kFieldBlank>;
      case 5: return putNarrowRealItem<5, kFieldBlank>;
      case 6: return putNarrowRealItem<6, kFieldBlank>;
      case 7: return putNarrowRealItem<7, kFieldBlank>;
      case 8: return putNarrowRealItem<8, kFieldBlank>;
      default: return putNarrowRealItem<9, kFieldBlank>;
    }
  }
  switch (decimals) {
    case 0: return putRealItem<0, kFieldBlank>;
    case 1: return putRealItem<1, kFieldBlank>;
    case 2: return putRealItem<2, kFieldBlank>;
    case 3: return putRealItem<3, kFieldBlank>;
    case 4: return putRealItem<4, kFieldBlank>;
    case 5: return putRealItem<5, kFieldBlank>;
    case 6: return putRealItem<6, kFieldBlank>;
    case 7: return putRealItem<7, kFieldBlank>;
    case 8: return putRealItem<8, kFieldBlank>;
    case 9: return putRealItem<9, kFieldBlank>;
    default: return putRealItemWithManyDecimals<kFieldBlank>;
  }
}

// The writers of a value of known kind: the item's own kind straight, any
// other through its FieldValue, as the item-by-item writer does it.
template <Layout::FieldWriter kWrite>
void putIntegerThroughValue(char* field, std::int32_t value, int width, int decimals) {
  kWrite(field, FieldValue(value), width, decimals);
}
template <Layout::FieldWriter kWrite>
void putRealThroughValue(char* field, float value, int width, int decimals) {
  kWrite(field, FieldValue(value), width, decimals);
}
void putIntegerOnBlank(char* field, std::int32_t value, int width, int) { putIntegerField<true>(field, value, width); }
template <int D>
void putNarrowRealOnBlank(char* field, float value, int width, int) {
  putNarrowReal<D, true>(field, value, width);
}

struct TypedWriters {
  void (*integer)(char*, std::int32_t, int, int);
  void (*real)(char*, float, int, int);
};

template <Layout::FieldWriter kWrite>
constexpr TypedWriters throughValue() {
  return {putIntegerThroughValue<kWrite>, putRealThroughValue<kWrite>};
}

// The typed writers matching fieldWriterOf<true>(kind, width, decimals).
TypedWriters typedWritersOf(Kind kind, int width, int decimals) {
  if (kind == Kind::kText) return throughValue<putTextItem>();
  if (kind == Kind::kInteger) return {putIntegerOnBlank, putRealThroughValue<putIntegerItem<true>>};
  if (width >= 1 && decimals >= 0 && width + decimals <= 10) {
    switch (decimals) {
      case 0: return {putIntegerThroughValue<putNarrowRealItem<0, true>>, putNarrowRealOnBlank<0>};
      case 1: return {putIntegerThroughValue<putNarrowRealItem<1, true>>, putNarrowRealOnBlank<1>};
      case 2: return {putIntegerThroughValue<putNarrowRealItem<2, true>>, putNarrowRealOnBlank<2>};
      case 3: return {putIntegerThroughValue<putNarrowRealItem<3, true>>, putNarrowRealOnBlank<3>};
      case 4: return {putIntegerThroughValue<putNarrowRealItem<4, true>>, putNarrowRealOnBlank<4>};
      case 5: return {putIntegerThroughValue<putNarrowRealItem<5, true>>, putNarrowRealOnBlank<5>};
      case 6: return {putIntegerThroughValue<putNarrowRealItem<6, true>>, putNarrowRealOnBlank<6>};
      case 7: return {putIntegerThroughValue<putNarrowRealItem<7, true>>, putNarrowRealOnBlank<7>};
      case 8: return {putIntegerThroughValue<putNarrowRealItem<8, true>>, putNarrowRealOnBlank<8>};
      default: return {putIntegerThroughValue<putNarrowRealItem<9, true>>, putNarrowRealOnBlank<9>};
    }
  }
  switch (decimals) {
    case 0: return throughValue<putRealItem<0, true>>();
    case 1: return throughValue<putRealItem<1, true>>();
    case 2: return throughValue<putRealItem<2, true>>();
    case 3: return throughValue<putRealItem<3, true>>();
    case 4: return throughValue<putRealItem<4, true>>();
    case 5: return throughValue<putRealItem<5, true>>();
    case 6: return throughValue<putRealItem<6, true>>();
    case 7: return throughValue<putRealItem<7, true>>();
    case 8: return throughValue<putRealItem<8, true>>();
    case 9: return throughValue<putRealItem<9, true>>();
    default: return throughValue<putRealItemWithManyDecimals<true>>();
  }
}

}  // namespace

bool parseIntegerField(std::string_view field, std::int32_t& value) {
  std::int64_t v = 0;
  bool negative = false;
  bool sign = false;
  bool digits = false;
  for (char c : field) {
    if (c == ' ') continue;  // blanks anywhere are ignored
    if ((c == '+' || c == '-') && !sign && !digits) {
      sign = true;
      negative = c == '-';
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    digits = true;
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return false;
  }
  if (sign && !digits) return false;
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool parseRealField(std::string_view field, int decimals, float& value) {
  // The field without blanks, normalised to [-]digits[.digits][e[-]digits]
  // for strtof, which rounds the decimal value to the nearest float in one
  // step. Implied decimals move the exponent instead of the point.
  char text[128];
  size_t n = 0;
  for (char c : field) {
    if (c == ' ') continue;
    if (n == sizeof text - 1) return false;
    text[n++] = c;
  }
  if (n == 0) {
    value = 0.0f;
    return true;
  }
  char normal[160];
  size_t out = 0;
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') {
    if (text[i] == '-') normal[out++] = '-';
    ++i;
  }
  size_t digitCount = 0;
  normal[out++] = '0';  // a leading zero keeps ".5" readable
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
    normal[out++] = text[i++];
    ++digitCount;
  }
  bool point = false;
  if (i < n && text[i] == '.') {
    point = true;
    normal[out++] = text[i++];
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
      normal[out++] = text[i++];
      ++digitCount;
    }
  }
  if (digitCount == 0) return false;
  long exponent = 0;
  if (i < n) {
    char e = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (e != 'E' && e != 'D') return false;
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == n) return false;
    for (; i < n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  if (!point) exponent -= decimals;  // the digits are an integer scaled by 10^-d
  // "e<exponent>" ends the text (at most 130 characters are used so far).
  normal[out++] = 'e';
  const auto [end, error] = std::to_chars(normal + out, normal + sizeof normal - 1, exponent);
  if (error != std::errc()) return false;
  *end = '\0';
  float parsed = std::strtof(normal, nullptr);
  // Beyond the float range strtof gives an infinity: no field can hold it.
  if (std::isinf(parsed)) return false;
  value = parsed;
  return true;
}

Layout::Layout(std::string_view notation) {
  ItemList list{items_, reversionStart_};
  if (const notation::Error error = notation::parse(notation, list)) {
    throw std::invalid_argument("layout " + std::string(notation) + ": " + error.what + " at " +
                                std::to_string(error.at));
  }
  buildPlan();
}

void Layout::format(std::string& out, std::span<const FieldValue> values) const {
  if (fillsPlan(values)) {
    const size_t at = out.size();
    out.resize(at + plan_->text.size());
    fillPlan(out.data() + at, values);
    return;
  }
  formatItemByItem(out, values);
}

void Layout::fillPlan(char* out, std::span<const FieldValue> values) const {
  std::memcpy(out, plan_->text.data(), plan_->text.size());
  const PlannedField* field = plan_->fields.data();
  for (const FieldValue& v : values) {
    field->write(out + field->offset, v, field->width, field->decimals);
    ++field;
  }
}

void Layout::buildPlan() {
  // Where one record's literals and fields go, relative to its start.
  struct Placed {
    size_t column;
    size_t length;
    const Item* item;
  };
  Plan plan;
  std::vector<Placed> placed;
  size_t column = 0;
  auto endRecord = [&]() {
    size_t length = 0;
    for (const Placed& p : placed) length = std::max(length, p.column + p.length);
    // Two items on the same column: the item-by-item writer decides.
    std::vector<bool> taken(length, false);
    for (const Placed& p : placed)
      for (size_t c = p.column; c < p.column + p.length; ++c) {
        if (taken[c]) return false;
        taken[c] = true;
      }
    const size_t start = plan.text.size();
    plan.text.append(length, ' ');
    for (const Placed& p : placed) {
      if (p.item->kind == Kind::kLiteral) {
        plan.text.replace(start + p.column, p.length, p.item->literal);
      } else {
        const TypedWriters typed = typedWritersOf(p.item->kind, p.item->width, p.item->decimals);
        const Item& item = *p.item;
        Inline inlined = Inline::kNone;
        if (item.kind == Kind::kInteger) {
          inlined = Inline::kInteger;
        } else if (item.kind == Kind::kReal && item.width >= 1 && (item.decimals == 1 || item.decimals == 2) &&
                   item.width + item.decimals <= 10) {
          inlined = Inline::kNarrowReal;  // what typedWritersOf gives for it, inline
        }
        plan.fields.push_back({start + p.column, fieldWriterOf<true>(item.kind, item.width, item.decimals),
                               typed.integer, typed.real, item.width, item.decimals, inlined});
      }
    }
    plan.text += "\r\n";
    placed.clear();
    column = 0;
    return true;
  };
  for (const Item& item : items_) {
    switch (item.kind) {
      case Kind::kSkip:
        column += static_cast<size_t>(item.width);
        break;
      case Kind::kTab:
        column = static_cast<size_t>(item.width > 0 ? item.width - 1 : 0);
        break;
      case Kind::kLiteral:
        placed.push_back({column, item.literal.size(), &item});
        column += item.literal.size();
        break;
      case Kind::kNewRecord:
        if (!endRecord()) return;
        break;
      case Kind::kInteger:
      case Kind::kReal:
      case Kind::kText:
        if (item.kind == Kind::kText && item.width == 0) return;  // as wide as its text
        placed.push_back({column, static_cast<size_t>(item.width), &item});
        column += static_cast<size_t>(item.width);
        break;
    }
  }
  if (!endRecord()) return;
  plan_ = std::move(plan);
}

void Layout::formatItemByItem(std::string& out, std::span<const FieldValue> values) const {
  RecordBuilder record(out);
  size_t next = 0;
  size_t i = 0;
  bool dataSinceReversion = false;
  // Reused from call to call: writing a record allocates nothing once the
  // buffer has grown to the widest field.
  static thread_local std::string field;
  for (;;) {
    if (i == items_.size()) {
      record.endRecord();
      if (next >= values.size()) return;
      // A pass over the layout (or its reverted part) that took no value
      // would repeat forever.
      if (!dataSinceReversion) throw std::logic_error("layout without data items for the remaining values");
      i = reversionStart_;
      dataSinceReversion = false;
      continue;
    }
    const Item& item = items_[i++];
    switch (item.kind) {
      case Kind::kSkip:
        record.skip(static_cast<size_t>(item.width));
        break;
      case Kind::kTab:
        record.moveTo(static_cast<size_t>(item.width > 0 ? item.width - 1 : 0));
        break;
      case Kind::kLiteral:
        record.put(item.literal);
        break;
      case Kind::kNewRecord:
        record.endRecord();
        break;
      case Kind::kInteger:
      case Kind::kReal:
      case Kind::kText: {
        if (next >= values.size()) {
          record.endRecord();
          return;
        }
        dataSinceReversion = true;
        const FieldValue& v = values[next++];
        int w = item.width;
        if (item.kind == Kind::kText && w == 0)
          w = static_cast<int>((v.kind() == FieldValue::Kind::kText ? v.text() : std::string_view("?")).size());
        field.resize(static_cast<size_t>(std::max(w, 0)));
        fieldWriterOf<false>(item.kind, w, item.decimals)(field.data(), v, w, item.decimals);
        record.put(field);
        break;
      }
    }
  }
}

void Layout::write(OutputFile& file, std::span<const FieldValue> values) const {
  if (fillsPlan(values) && plan_->text.size() <= kStackRecordBytes) {
    char record[kStackRecordBytes];
    fillPlan(record, values);
    file.writeRaw(std::string_view(record, plan_->text.size()));
    return;
  }
  std::string& out = file.scratch();
  out.clear();
  format(out, values);
  file.writeRaw(out);
}

// Records for a read: from a file, or a single record in memory.
class Layout::RecordSource {
 public:
  explicit RecordSource(InputFile* file) : file_(file) {}
  explicit RecordSource(std::string_view record) : single_(record), file_(nullptr) {}
  bool next(std::string_view& record) {
    if (file_ != nullptr) return file_->nextRecord(record);
    if (usedSingle_) {
      record = {};
      return true;
    }
    usedSingle_ = true;
    record = single_;
    return true;
  }

 private:
  std::string_view single_;
  InputFile* file_;
  bool usedSingle_ = false;
};

ReadResult Layout::read(InputFile& file, std::span<const FieldTarget> targets) const {
  RecordSource source(&file);
  return readFrom(source, targets);
}

ReadResult Layout::readRecord(std::string_view record, std::span<const FieldTarget> targets) const {
  RecordSource source(record);
  return readFrom(source, targets);
}

ReadResult Layout::readFrom(RecordSource& source, std::span<const FieldTarget> targets) const {
  std::string_view record;
  if (!source.next(record)) return ReadResult::endOfFile();
  size_t pos = 0;
  size_t next = 0;
  size_t i = 0;
  bool dataSinceReversion = false;
  static thread_local std::string fieldBuffer;  // reused: reading allocates nothing
  auto fieldAt = [&](size_t width) -> const std::string& {
    fieldBuffer.clear();
    if (pos < record.size()) fieldBuffer.assign(record.substr(pos, width));
    fieldBuffer.resize(width, ' ');  // a short record reads as padded with blanks
    pos += width;
    return fieldBuffer;
  };
  for (;;) {
    if (i == items_.size()) {
      if (next >= targets.size()) return {};
      if (!dataSinceReversion) throw std::logic_error("layout without data items for the remaining targets");
      dataSinceReversion = false;
      if (!source.next(record)) return ReadResult::endOfFile();
      pos = 0;
      i = reversionStart_;
      continue;
    }
    const Item& item = items_[i++];
    switch (item.kind) {
      case Kind::kSkip:
        pos += static_cast<size_t>(item.width);
        break;
      case Kind::kTab:
        pos = static_cast<size_t>(item.width > 0 ? item.width - 1 : 0);
        break;
      case Kind::kLiteral:
        pos += item.literal.size();
        break;
      case Kind::kNewRecord:
        if (!source.next(record)) return ReadResult::endOfFile();
        pos = 0;
        break;
      case Kind::kInteger:
      case Kind::kReal:
      case Kind::kText: {
        if (next >= targets.size()) return {};
        dataSinceReversion = true;
        const FieldTarget& t = targets[next++];
        if (item.kind == Kind::kText) {
          int length = t.kind() == FieldTarget::Kind::kText ? t.length() : 0;
          size_t w = static_cast<size_t>(item.width == 0 ? length : item.width);
          const std::string& field = fieldAt(w);
          if (t.kind() != FieldTarget::Kind::kText) return ReadResult::readError("text field for a number");
          if (w >= static_cast<size_t>(length)) {
            t.text().assign(field, w - static_cast<size_t>(length));
          } else {
            t.text().assign(field);
            t.text().resize(static_cast<size_t>(length), ' ');
          }
          break;
        }
        const std::string& field = fieldAt(static_cast<size_t>(item.width));
        bool good = true;
        if (t.kind() == FieldTarget::Kind::kInteger) {
          if (item.kind == Kind::kInteger) {
            good = parseIntegerField(field, t.integer());
          } else {
            float x = 0.0f;
            good = parseRealField(field, item.decimals, x) && x > -2147483904.0f && x < 2147483648.0f;
            if (good) t.integer() = static_cast<std::int32_t>(x);
          }
        } else if (t.kind() == FieldTarget::Kind::kReal) {
          if (item.kind == Kind::kReal) {
            good = parseRealField(field, item.decimals, t.real());
          } else {
            std::int32_t n = 0;
            good = parseIntegerField(field, n);
            if (good) t.real() = static_cast<float>(n);
          }
        } else {
          good = false;
        }
        if (!good) return ReadResult::readError("cannot read '" + field + "' as a number");
        break;
      }
    }
  }
}

std::vector<Layout::FieldColumns> Layout::fieldColumns() const {
  std::vector<FieldColumns> fields;
  int pos = 0;  // columns taken so far
  for (const Item& item : items_) {
    switch (item.kind) {
      case Kind::kSkip:
        pos += item.width;
        break;
      case Kind::kTab:
        pos = item.width > 0 ? item.width - 1 : 0;
        break;
      case Kind::kLiteral:
        pos += static_cast<int>(item.literal.size());
        break;
      case Kind::kNewRecord:
        return fields;
      case Kind::kInteger:
      case Kind::kReal:
      case Kind::kText:
        fields.push_back({item.kind, pos + 1, item.width, item.decimals});
        pos += item.width;
        break;
    }
  }
  return fields;
}

}  // namespace kova
