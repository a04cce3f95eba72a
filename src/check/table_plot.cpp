// The table plot: layout, axis ticks, the wrap points and the SVG text.
#include "check/table_plot.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <system_error>
#include <utility>

#include "compiler.h"
#include "double_format.h"
#include "number_text.h"
#include "table_rows.h"
#include "utf8.h"

namespace zp5 {

namespace {

// The picture: 640 by 360, the plot area inside these margins.
constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kLeft = 56;
constexpr int kRight = 16;
constexpr int kTop = 52;
constexpr int kBottom = 44;
constexpr int kInnerWidth = kWidth - kLeft - kRight;
constexpr int kInnerHeight = kHeight - kTop - kBottom;
constexpr int kLastAddress = kTableRows - 1;
constexpr int kAddressTicks[] = {0, 64, 128, 192, kLastAddress};

constexpr double kEntriesPerWrap = 256.0;  // the entries are kept modulo 256
// zp5 stops with Domain at an exact value of this magnitude; the plot leaves
// such values out, so that every span below is finite.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr int kTicksWanted = 5;  // about five intervals on the value axis
// The span of the value axis when every entry and value is the same (a
// flat table, or no rows); its least span otherwise, both absolute and
// relative to the values' size, so that ticks and their labels of ten
// significant digits differ.
constexpr double kFlatSpan = 1;
constexpr double kLeastSpan = 1e-3;
constexpr double kLeastRelativeSpan = 1e-7;

// The three marks: dots for the entries, a line for the exact values,
// dashes at the wrap points.
// Room for a whole table's plot (about 36 KB), so that it grows only once.
constexpr std::size_t kPlotBytes = std::size_t{48} * 1024;
constexpr std::string_view kEntryDot = "r=\"1.6\" fill=\"#1f77b4\"";
constexpr std::string_view kLegendDot = "r=\"3\" fill=\"#1f77b4\"";
constexpr std::string_view kExactLine = "stroke=\"#d62728\" stroke-width=\"1.5\"";
constexpr std::string_view kWrapLine = "stroke=\"#ff7f0e\" stroke-dasharray=\"4,3\"";

// The value axis: from lowTick * step to highTick * step.
struct ValueAxis {
  double step = 1;
  double lowTick = 0;
  double highTick = 1;
  double Low() const { return lowTick * step; }
  double High() const { return highTick * step; }
};

bool IsDrawn(double exact) { return std::fabs(exact) < kTwoTo63; }  // false for NaN too

// Whole numbers without the math library, which zp5-check does not link
// (an optimised build inlines floor and ceil, an unoptimised one would
// call them). From 2^52 on every double is a whole number already, and so
// are the infinities; NaN stays NaN.
constexpr double kAllWhole = 0x1p52;

double Truncated(double x) {
  return std::fabs(x) < kAllWhole ? static_cast<double>(static_cast<int64_t>(x)) : x;
}

double Floor(double x) {
  const double t = Truncated(x);
  return t > x ? t - 1 : t;
}

double Ceil(double x) {
  const double t = Truncated(x);
  return t < x ? t + 1 : t;
}

// x rounded to tenths, to nearest with ties to even on its exact binary
// value, in tenths. |x| < 2^50, so 10 * significand < 2^57 needs no shift left.
// 198.58823529411765 -> 1986, 0.25 -> 2, 0.35 -> 3 (0.35 lies below 0.35).
int64_t GetTenths(double x) {
  assert(std::fabs(x) < 0x1p50);
  const DoubleParts parts = GetDoubleParts(x);
  constexpr int kProductBits = 57;  // 10 * a 53-bit significand
  const int drop = -parts.exponent;
  const uint64_t tenths =
      drop > kProductBits ? 0 : ShiftRightRoundedToEven(parts.significand * 10, drop);
  const auto magnitude = static_cast<int64_t>(tenths);
  return parts.negative ? -magnitude : magnitude;
}

// A piece of the drawing built in place and appended to it at once: the
// many short parts of a dot or of a line's point cost one append of the
// string, not one each.
class PlotText {
 public:
  void Put(std::string_view text) {
    assert(text.size() <= kRoom - size_);
    std::memcpy(text_ + size_, text.data(), text.size());
    size_ += text.size();
  }

  void Put(char c) {
    assert(size_ < kRoom);
    text_[size_++] = c;
  }

  template <class Integer>
  void PutInteger(Integer n) {
    const std::to_chars_result written = std::to_chars(text_ + size_, text_ + kRoom, n);
    assert(written.ec == std::errc{});
    size_ = static_cast<std::size_t>(written.ptr - text_);
  }

#ifdef __wasm__
  // The addresses, entries and coordinates' whole parts, inlined.
  void PutInteger(uint32_t n) {
    assert(kRoom - size_ >= 10);
    size_ += PutUnsignedText(n, text_ + size_);
  }
#endif

  // A coordinate with at most one decimal, trailing zero and point dropped:
  // 198.5882 -> "198.6", 56.0 -> "56", 52.04 -> "52".
  void PutCoordinate(double x) {
    const int64_t tenths = GetTenths(x);
    if (tenths < 0) {
      Put('-');
    }
    const auto magnitude = static_cast<uint64_t>(tenths < 0 ? -tenths : tenths);
    // Inside the picture the tenths take 32 bits, and are divided in them:
    // WebAssembly has no high half of a 64-bit product, so there a 64-bit
    // division by 10 stays a division.
    if (magnitude <= UINT32_MAX) {
      PutTenths(static_cast<uint32_t>(magnitude));
    } else {
      PutTenths(magnitude);
    }
  }

  // A value in the ten-digit general format of the table's rows.
  void PutValue(double value) {
    assert(kNumberTextSize <= kRoom - size_);
    size_ += GetGeneral10Text(value + 0.0, text_ + size_);  // + 0.0: no "-0"
  }

  void AppendTo(std::string& svg) {
    svg.append(text_, size_);
    size_ = 0;
  }

  std::size_t Room() const { return kRoom - size_; }

 private:
  template <class Unsigned>
  void PutTenths(Unsigned magnitude) {
    PutInteger(magnitude / 10);
    if (magnitude % 10 != 0) {
      Put('.');
      Put(static_cast<char>('0' + magnitude % 10));
    }
  }

  static constexpr std::size_t kRoom = 256;  // a dot with its title takes about 110
  // cppcheck-suppress uninitMemberVarPrivate ; left unzeroed: only the size_ bytes written are read
  char text_[kRoom];
  std::size_t size_ = 0;
};

// Room for a point of a line (its start and two coordinates of up to 22
// characters: 62) and the text that ends the line after it (55).
constexpr std::size_t kPointRoom = 128;

void AppendInteger(std::string& svg, int64_t n) {
  PlotText text;
  text.PutInteger(n);
  text.AppendTo(svg);
}

void AppendCoordinate(std::string& svg, double x) {
  PlotText text;
  text.PutCoordinate(x);
  text.AppendTo(svg);
}

// A value axis label in the ten-digit general format of the table's rows.
void AppendValue(std::string& svg, double value) {
  PlotText text;
  text.PutValue(value);
  text.AppendTo(svg);
}

// The length of the UTF-8 sequence at text[i] of a character XML allows
// (no control character but tab, no U+FFFE or U+FFFF), or 0.
std::size_t GetXmlCharLength(std::string_view text, std::size_t i) {
  const std::size_t length = GetUtf8Length(text.substr(i));
  const auto lead = static_cast<unsigned char>(text[i]);
  if (length == 1) {
    return (lead >= 0x20 && lead != 0x7f) || lead == '\t' ? 1 : 0;
  }
  const bool nonCharacter = length == 3 && text.substr(i, 2) == "\xef\xbf" &&
                            (text[i + 2] == '\xbe' || text[i + 2] == '\xbf');
  return nonCharacter ? 0 : length;
}

// Text in an element, with the XML specials as references and anything XML
// cannot hold as U+FFFD.
void AppendEscaped(std::string& svg, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = GetXmlCharLength(text, i);
    if (length == 0) {
      svg += "\xef\xbf\xbd";
      ++i;
      continue;
    }
    switch (text[i]) {
      case '&':
        svg += "&amp;";
        break;
      case '<':
        svg += "&lt;";
        break;
      case '>':
        svg += "&gt;";
        break;
      default:
        svg.append(text.substr(i, length));
    }
    i += length;
  }
}

// 10^exponent10 as the nearest double, for |exponent10| <= 22: exact above 1,
// one rounding below.
double GetPowerOf10(int exponent10) {
  double power = 1;
  for (int k = 0; k < std::abs(exponent10); ++k) {
    power *= 10;
  }
  return exponent10 < 0 ? 1 / power : power;
}

// The tick step for about five intervals over span (> 0, finite): 1, 2, 5
// or 10 times the largest power of ten not above span / 5.
// 318.5 -> 100, 256 -> 100, 1 -> 0.2, 0.0996 -> 0.1.
double GetTickStep(double span) {
  const double raw = span / kTicksWanted;
  int exponent10 = 0;
  while (GetPowerOf10(exponent10 + 1) <= raw) {
    ++exponent10;
  }
  while (GetPowerOf10(exponent10) > raw) {
    --exponent10;
  }
  const double power = GetPowerOf10(exponent10);
  constexpr std::array<double, 3> kFactors = {1, 2, 5};
  const auto* factor = std::find_if(kFactors.begin(), kFactors.end(),
                                    [power, raw](double f) { return power * f >= raw; });
  return power * (factor != kFactors.end() ? *factor : 10);
}

// The axis from the lowest to the highest of every entry and drawn value,
// widened to whole ticks.
ValueAxis GetValueAxis(std::span<const PlotPoint> rows) {
  double low = 0;
  double high = 0;
  bool first = true;
  for (const PlotPoint& row : rows) {
    const double entry = row.entry;
    const double lowest = IsDrawn(row.exact) ? std::min(entry, row.exact) : entry;
    const double highest = IsDrawn(row.exact) ? std::max(entry, row.exact) : entry;
    low = first ? lowest : std::min(low, lowest);
    high = first ? highest : std::max(high, highest);
    first = false;
  }
  const double size = std::max(std::fabs(low), std::fabs(high));
  ValueAxis axis;
  const double span = high == low ? kFlatSpan : high - low;
  axis.step = GetTickStep(std::max({span, kLeastSpan, size * kLeastRelativeSpan}));
  axis.lowTick = Floor(low / axis.step);
  axis.highTick = Ceil(high / axis.step);
  if (axis.highTick <= axis.lowTick) {  // every value on one tick: one step either side
    --axis.lowTick;
    ++axis.highTick;
  }
  return axis;
}

double GetX(int address) {
  return kLeft + static_cast<double>(kInnerWidth * address) / kLastAddress;
}

double GetY(const ValueAxis& axis, double value) {
  return kTop + kInnerHeight * (axis.High() - value) / (axis.High() - axis.Low());
}

// How many times 256 the entry lies below the exact value it was rounded
// from: 0 for 0 <= exact < 255.5, 1 from there to 511.5, -1 from -1 to
// -256. The entry differs from the exact value's integer by at most 1.
double GetWrapCount(const PlotPoint& row) {
  // Rounded as std::round would: the quotient lies within 1/256 of a whole
  // number, so no half is near, and below 2^52 adding one is exact.
  const double wraps = (row.exact - row.entry) / kEntriesPerWrap;
  if (!(std::fabs(wraps) < kAllWhole)) {
    return wraps;
  }
  return Truncated(wraps + (wraps < 0 ? -0.5 : 0.5));
}

// ` name="x"`, x a coordinate.
void AppendAttribute(std::string& svg, std::string_view name, double x) {
  svg += ' ';
  svg += name;
  svg += "=\"";
  AppendCoordinate(svg, x);
  svg += '"';
}

// An empty element with coordinate attributes, in the order given, then the
// style: <circle cx="56" cy="207.8" r="1.6" fill="#1f77b4"/>.
void AppendElement(std::string& svg, std::string_view element,
                   std::initializer_list<std::pair<std::string_view, double>> coordinates,
                   std::string_view style) {
  svg += '<';
  svg += element;
  for (const auto& [name, x] : coordinates) {
    AppendAttribute(svg, name, x);
  }
  svg += ' ';
  svg += style;
  svg += "/>\n";
}

// A horizontal or vertical line.
void AppendLine(std::string& svg, double x1, double y1, double x2, double y2,
                std::string_view style) {
  AppendElement(svg, "line", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}}, style);
}

void AppendCircle(std::string& svg, double x, double y, std::string_view style) {
  AppendElement(svg, "circle", {{"cx", x}, {"cy", y}}, style);
}

// The start tag of a text element at (x, y), with its further attributes.
void AppendTextStart(std::string& svg, double x, double y, std::string_view attributes) {
  svg += "<text";
  AppendAttribute(svg, "x", x);
  AppendAttribute(svg, "y", y);
  if (!attributes.empty()) {
    svg += ' ';
    svg += attributes;
  }
  svg += '>';
}

void PutOutFrame(std::string& svg, std::string_view title) {
  static_assert(kWidth == 640 && kHeight == 360, "the size written below");
  svg +=
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"360\" "
      "viewBox=\"0 0 640 360\" style=\"max-width:100%;height:auto\" "
      "font-family=\"sans-serif\" font-size=\"12\">\n"
      "<rect width=\"640\" height=\"360\" fill=\"white\"/>\n";
  AppendTextStart(svg, kWidth / 2.0, 18, "text-anchor=\"middle\" font-size=\"14\"");
  AppendEscaped(svg, title);
  svg += "</text>\n";
}

// The value ticks as grid lines with their labels, the address ticks below.
void PutOutAxes(std::string& svg, const ValueAxis& axis) {
  // A few ticks: the axis spans at most about seven steps.
  const auto intervals = static_cast<int>(axis.highTick - axis.lowTick);
  for (int k = 0; k <= intervals; ++k) {
    const double value = (axis.lowTick + k) * axis.step;
    const double y = GetY(axis, value);
    AppendLine(svg, kLeft, y, kWidth - kRight, y, "stroke=\"#ddd\"");
    AppendTextStart(svg, kLeft - 6, y, "dy=\"4\" text-anchor=\"end\"");
    AppendValue(svg, value);
    svg += "</text>\n";
  }
  constexpr double kBase = kTop + kInnerHeight;
  for (const int address : kAddressTicks) {
    AppendLine(svg, GetX(address), kBase, GetX(address), kBase + 4, "stroke=\"black\"");
    AppendTextStart(svg, GetX(address), kBase + 18, "text-anchor=\"middle\"");
    AppendInteger(svg, address);
    svg += "</text>\n";
  }
  svg += "<rect x=\"";
  AppendInteger(svg, kLeft);
  svg += "\" y=\"";
  AppendInteger(svg, kTop);
  svg += "\" width=\"";
  AppendInteger(svg, kInnerWidth);
  svg += "\" height=\"";
  AppendInteger(svg, kInnerHeight);
  svg += "\" fill=\"none\" stroke=\"black\"/>\n";
  AppendTextStart(svg, kLeft + kInnerWidth / 2.0, kHeight - 8, "text-anchor=\"middle\"");
  svg += "address</text>\n";
}

// A dashed line at each wrap point; returns whether there was one.
bool PutOutWrapMarks(std::string& svg, std::span<const PlotPoint> rows) {
  bool any = false;
  double before = 0;  // address 0 counts as a wrap point when it is wrapped
  for (std::size_t a = 0; a < rows.size(); ++a) {
    if (!IsDrawn(rows[a].exact)) {
      continue;
    }
    const double count = GetWrapCount(rows[a]);
    if (count != before) {
      const double x = GetX(static_cast<int>(a));
      AppendLine(svg, x, kTop, x, kTop + kInnerHeight, kWrapLine);
      any = true;
    }
    before = count;
  }
  return any;
}

// The exact values as lines, one for each run of drawn values.
void PutOutExactValues(std::string& svg, const ValueAxis& axis, std::span<const PlotPoint> rows) {
  bool open = false;
  PlotText points;  // appended whenever a point might not fit
  for (std::size_t a = 0; a <= rows.size(); ++a) {
    const bool drawn = a < rows.size() && IsDrawn(rows[a].exact);
    if (open && !drawn) {
      points.Put("\" fill=\"none\" ");
      points.Put(kExactLine);
      points.Put("/>\n");
      points.AppendTo(svg);
    }
    if (drawn) {
      if (points.Room() < kPointRoom) {
        points.AppendTo(svg);
      }
      points.Put(open ? " " : "<polyline points=\"");
      points.PutCoordinate(GetX(static_cast<int>(a)));
      points.Put(',');
      points.PutCoordinate(GetY(axis, rows[a].exact));
    }
    open = drawn;
  }
}

// A dot for each entry, its title telling the row: "address 130: entry 255,
// exact value -1".
void PutOutEntries(std::string& svg, const ValueAxis& axis, std::span<const PlotPoint> rows) {
  PlotText dot;
  for (std::size_t a = 0; a < rows.size(); ++a) {
    dot.Put("<circle cx=\"");
    dot.PutCoordinate(GetX(static_cast<int>(a)));
    dot.Put("\" cy=\"");
    dot.PutCoordinate(GetY(axis, rows[a].entry));
    dot.Put("\" ");
    dot.Put(kEntryDot);
    dot.Put("><title>address ");
    dot.PutInteger(static_cast<uint32_t>(a));
    dot.Put(": entry ");
    dot.PutInteger(uint32_t{rows[a].entry});
    dot.Put(", exact value ");
    if (IsDrawn(rows[a].exact)) {
      dot.PutValue(rows[a].exact);
    } else {
      dot.Put("out of range");
    }
    dot.Put("</title></circle>\n");
    dot.AppendTo(svg);
  }
}

// In place of the axes, when zp5 writes no row.
void PutOutNoTable(std::string& svg) {
  AppendTextStart(svg, kWidth / 2.0, kHeight / 2.0, "text-anchor=\"middle\" fill=\"#555\"");
  svg += "no table: zp5 writes no row for this configuration</text>\n";
}

// What the dots, the line and (when drawn) the dashes are, above the plot.
void PutOutLegend(std::string& svg, bool wraps) {
  constexpr double kY = kTop - 14;
  AppendCircle(svg, kLeft + 6, kY, kLegendDot);
  AppendTextStart(svg, kLeft + 14, kY + 4, "");
  svg += "entry (0 to 255)</text>\n";
  AppendLine(svg, kLeft + 130, kY, kLeft + 150, kY, kExactLine);
  AppendTextStart(svg, kLeft + 156, kY + 4, "");
  svg += "exact value</text>\n";
  if (wraps) {
    AppendLine(svg, kLeft + 250, kY - 6, kLeft + 250, kY + 6, kWrapLine);
    AppendTextStart(svg, kLeft + 256, kY + 4, "");
    svg += "entries wrap modulo 256</text>\n";
  }
}

// The drawing, out of line so that all of its arithmetic runs while the
// caller's DoubleRounding lives.
ZP5_NOINLINE std::string DrawRounded(std::string_view title, std::span<const PlotPoint> rows) {
  std::string svg;
  svg.reserve(kPlotBytes);
  PutOutFrame(svg, title);
  if (rows.empty()) {
    PutOutNoTable(svg);
    svg += "</svg>\n";
    return svg;
  }
  const ValueAxis axis = GetValueAxis(rows);
  PutOutAxes(svg, axis);
  const bool wraps = PutOutWrapMarks(svg, rows);
  // The line over the dots, so that it shows where the entries lie on it.
  PutOutEntries(svg, axis, rows);
  PutOutExactValues(svg, axis, rows);
  PutOutLegend(svg, wraps);
  svg += "</svg>\n";
  return svg;
}

}  // namespace

std::string DrawTablePlot(std::string_view title, std::span<const PlotPoint> rows) {
  assert(rows.size() <= kTableRows);
  rows = rows.first(std::min<std::size_t>(rows.size(), kTableRows));
  [[maybe_unused]] const DoubleRounding rounding;
  return DrawRounded(title, rows);
}

}  // namespace zp5
