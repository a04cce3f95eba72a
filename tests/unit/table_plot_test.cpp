// The table plot: well-formed SVG, one dot and one line point per row, the
// wrap marks where the entries jump, axes that span odd tables, a safe title.
#include "check/table_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "table_rows.h"

namespace zp5 {
namespace {

// One element of a parsed SVG document: its name, attributes and own text.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
};

// A well-formedness check of the XML the plot writes (elements, quoted
// attributes, the five predefined references and numeric ones, UTF-8 text,
// one root): the elements in document order, or an error in `error`.
class XmlReader {
 public:
  explicit XmlReader(std::string_view xml) : xml_(xml) {}

  std::vector<Element> Read(std::string& error) {
    std::vector<Element> elements;
    std::vector<std::size_t> open;
    int roots = 0;
    while (error_.empty() && pos_ < xml_.size()) {
      if (xml_[pos_] != '<') {
        std::string text = ReadText();
        if (open.empty() && text.find_first_not_of(" \n") != std::string::npos) {
          Fail("text outside the root element");
        } else if (!open.empty()) {
          elements[open.back()].text += text;
        }
      } else if (xml_.substr(pos_, 2) == "</") {
        pos_ += 2;
        const std::string name = ReadName();
        if (open.empty() || elements[open.back()].name != name || !Take('>')) {
          Fail("unmatched end tag </" + name + ">");
        } else {
          open.pop_back();
        }
      } else {
        ++pos_;
        roots += open.empty() ? 1 : 0;
        elements.push_back(Element{ReadName(), {}, {}});
        if (ReadAttributes(elements.back())) {
          open.push_back(elements.size() - 1);
        }
      }
    }
    if (error_.empty() && (!open.empty() || roots != 1)) {
      Fail(open.empty() ? "not one root element" : "unclosed element");
    }
    error = error_;
    return elements;
  }

 private:
  void Fail(const std::string& what) {
    if (error_.empty()) {
      error_ = what + " at byte " + std::to_string(pos_);
    }
  }

  bool Take(char c) {
    if (pos_ < xml_.size() && xml_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void SkipSpace() {
    while (pos_ < xml_.size() && (xml_[pos_] == ' ' || xml_[pos_] == '\n')) {
      ++pos_;
    }
  }

  std::string ReadName() {
    const std::size_t start = pos_;
    while (pos_ < xml_.size() && (std::isalnum(static_cast<unsigned char>(xml_[pos_])) != 0 ||
                                  xml_[pos_] == '-' || xml_[pos_] == ':')) {
      ++pos_;
    }
    if (pos_ == start || std::isalpha(static_cast<unsigned char>(xml_[start])) == 0) {
      Fail("no name");
    }
    return std::string(xml_.substr(start, pos_ - start));
  }

  // Reads up to the end of a start tag; returns whether the element stays open.
  bool ReadAttributes(Element& element) {
    while (error_.empty()) {
      SkipSpace();
      if (Take('>')) {
        return true;
      }
      if (xml_.substr(pos_, 2) == "/>") {
        pos_ += 2;
        return false;
      }
      const std::string name = ReadName();
      if (!Take('=') || !Take('"')) {
        Fail("attribute " + name + " without a quoted value");
      } else if (!element.attributes.emplace(name, ReadText('"')).second) {
        Fail("attribute " + name + " twice");
      } else if (!Take('"')) {
        Fail("attribute " + name + " not closed");
      }
    }
    return false;
  }

  // Character data up to '<' (or to `end`), with the references resolved
  // and the bytes checked as UTF-8.
  std::string ReadText(char end = '<') {
    std::string text;
    while (error_.empty() && pos_ < xml_.size() && xml_[pos_] != end && xml_[pos_] != '<') {
      if (xml_[pos_] == '&') {
        text += ReadReference();
      } else {
        const std::size_t length = GetUtf8Length();
        text += xml_.substr(pos_, length);
        pos_ += length;
      }
    }
    return text;
  }

  std::string ReadReference() {
    static const std::map<std::string_view, std::string_view> kNamed = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    const std::size_t semicolon = xml_.find(';', pos_);
    const std::string_view reference = xml_.substr(pos_, semicolon + 1 - pos_);
    const auto named = kNamed.find(reference);
    if (semicolon == std::string_view::npos || named == kNamed.end()) {
      Fail("an unknown reference");
      return {};
    }
    pos_ = semicolon + 1;
    return std::string(named->second);
  }

  // The length of the UTF-8 character at pos_ (no control character but tab
  // and line feed, no overlong form, no surrogate); fails and returns 1 if
  // there is none.
  std::size_t GetUtf8Length() {
    const auto lead = static_cast<unsigned char>(xml_[pos_]);
    if (lead < 0x80) {
      if (lead < 0x20 && lead != '\t' && lead != '\n') {
        Fail("a control character");
      }
      return 1;
    }
    const std::size_t length = (lead & 0xe0) == 0xc0   ? 2
                               : (lead & 0xf0) == 0xe0 ? 3
                               : (lead & 0xf8) == 0xf0 ? 4
                                                       : 0;
    uint32_t code = length == 0 ? 0 : lead & (0xffu >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = pos_ + k < xml_.size() ? static_cast<unsigned char>(xml_[pos_ + k]) : 0;
      code = (next & 0xc0) == 0x80 ? (code << 6) | (next & 0x3f) : 0;
    }
    constexpr uint32_t kLeast[] = {1, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
      Fail("a byte that is no UTF-8 character");
      return 1;
    }
    return length;
  }

  std::string_view xml_;
  std::size_t pos_ = 0;
  std::string error_;
};

// The plot's elements; fails the test unless the SVG is well-formed.
std::vector<Element> ReadSvg(const std::string& svg) {
  std::string error;
  std::vector<Element> elements = XmlReader(svg).Read(error);
  EXPECT_EQ(error, "") << svg;
  EXPECT_FALSE(elements.empty());
  if (!elements.empty()) {
    EXPECT_EQ(elements.front().name, "svg");
  }
  return elements;
}

// The rows zp5 writes for exact values first, first + step, ...: the entries
// from the table's own rule.
std::vector<PlotPoint> GetLinearRows(double first, double step, int count = kTableRows) {
  std::vector<PlotPoint> rows;
  for (int a = 0; a < count; ++a) {
    PlotPoint row{0, first + a * step};
    EXPECT_TRUE(GetIntZP5(row.exact, row.entry));
    rows.push_back(row);
  }
  return rows;
}

std::vector<const Element*> GetAll(const std::vector<Element>& elements, std::string_view name) {
  std::vector<const Element*> found;
  for (const Element& element : elements) {
    if (element.name == name) {
      found.push_back(&element);
    }
  }
  return found;
}

// The x of each wrap mark: the dashed lines in the plot area (the legend's
// dash lies above it).
std::vector<std::string> GetWrapMarks(const std::vector<Element>& elements) {
  std::vector<std::string> marks;
  for (const Element* line : GetAll(elements, "line")) {
    const auto& a = line->attributes;
    if (a.count("stroke-dasharray") != 0 && a.at("y1") == "52" && a.at("y2") == "316") {
      EXPECT_EQ(a.at("x1"), a.at("x2"));
      marks.push_back(a.at("x1"));
    }
  }
  return marks;
}

// The labels of the value axis, from the bottom up.
std::vector<std::string> GetValueLabels(const std::vector<Element>& elements) {
  std::vector<std::string> labels;
  for (const Element* text : GetAll(elements, "text")) {
    if (text->attributes.count("dy") != 0) {
      labels.push_back(text->text);
    }
  }
  return labels;
}

std::size_t CountPoints(const Element& polyline) {
  const std::string& points = polyline.attributes.at("points");
  return points.empty()
             ? 0
             : 1 + static_cast<std::size_t>(std::count(points.begin(), points.end(), ' '));
}

TEST(TablePlot, DrawsAFullTableWithItsWrapPoint) {
  // +64 falling by 0.5: -0.5 at address 129 is still 0, -1 at 130 is 255.
  const std::vector<PlotPoint> rows = GetLinearRows(64, -0.5);
  const std::vector<Element> svg = ReadSvg(DrawTablePlot("offset.c", rows));
  EXPECT_EQ(GetAll(svg, "text").at(0)->text, "offset.c");
  EXPECT_EQ(GetAll(svg, "circle").size(), kTableRows + 1u);  // and the legend's dot
  const std::vector<const Element*> lines = GetAll(svg, "polyline");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(CountPoints(*lines[0]), static_cast<std::size_t>(kTableRows));
  EXPECT_EQ(GetWrapMarks(svg), std::vector<std::string>{"345.6"});  // 56 + 568 * 130 / 255
  EXPECT_EQ(GetValueLabels(svg), (std::vector<std::string>{"-100", "0", "100", "200", "300"}));
  // The first dot: address 0, entry 64, on the axis from -100 to 300.
  EXPECT_EQ(GetAll(svg, "circle")[0]->attributes.at("cx"), "56");
  EXPECT_EQ(GetAll(svg, "circle")[0]->attributes.at("cy"), "207.8");  // 52 + 264 * 236 / 400
}

// Each dot tells its row, the line lies over the dots, and the picture
// shrinks to a narrow box.
TEST(TablePlot, TitlesEachPointAndDrawsTheLineOverTheDots) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<PlotPoint> rows = GetLinearRows(64, -0.5);
  rows[2].exact = nan;
  const std::vector<Element> svg = ReadSvg(DrawTablePlot("offset.c", rows));
  EXPECT_EQ(svg[0].attributes.at("style"), "max-width:100%;height:auto");
  EXPECT_EQ(svg[0].attributes.at("viewBox"), "0 0 640 360");
  const std::vector<const Element*> titles = GetAll(svg, "title");
  ASSERT_EQ(titles.size(), static_cast<std::size_t>(kTableRows));
  EXPECT_EQ(titles[0]->text, "address 0: entry 64, exact value 64");
  EXPECT_EQ(titles[1]->text, "address 1: entry 64, exact value 63.5");
  EXPECT_EQ(titles[2]->text, "address 2: entry 63, exact value out of range");
  EXPECT_EQ(titles[130]->text, "address 130: entry 255, exact value -1");
  EXPECT_EQ(titles[255]->text, "address 255: entry 193, exact value -63.5");
  // In document order: every entry's dot, then the exact values' line.
  std::size_t lastDot = 0;
  std::size_t firstLine = svg.size();
  for (std::size_t i = 0; i < svg.size(); ++i) {
    if (svg[i].name == "title") {
      lastDot = i;
    } else if (svg[i].name == "polyline") {
      firstLine = std::min(firstLine, i);
    }
  }
  EXPECT_LT(lastDot, firstLine);
}

// A run that writes no row: the title and a line of text, no empty axes.
TEST(TablePlot, SaysSoWhenThereIsNoTable) {
  const std::vector<Element> svg = ReadSvg(DrawTablePlot("zp5.ini", {}));
  const std::vector<const Element*> texts = GetAll(svg, "text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text, "zp5.ini");
  EXPECT_EQ(texts[1]->text, "no table: zp5 writes no row for this configuration");
  for (const std::string_view drawn : {"line", "polyline", "circle"}) {
    EXPECT_TRUE(GetAll(svg, drawn).empty()) << drawn;
  }
  EXPECT_EQ(GetAll(svg, "rect").size(), 1u);  // the white ground alone, no frame
}

TEST(TablePlot, MarksEveryAddressWhereTheEntriesJump) {
  struct Case {
    const char* what;
    double first;
    double step;
    std::vector<std::string> marks;
  };
  const std::vector<std::string> everyAddress = [] {
    std::vector<std::string> xs;
    for (int a = 1; a < kTableRows; ++a) {
      // 56 + 568 * a / 255 to one decimal, by integers: in tenths,
      // 560 + 5680 * a / 255 to nearest (no tie: 255 is odd).
      const int tenths = (560 * 255 + 5680 * a + 127) / 255;
      xs.push_back(std::to_string(tenths / 10) +
                   (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : ""));
    }
    return xs;
  }();
  const Case cases[] = {
      {"0 to 300: 256.64 at 219 rounds to 257", 0, 300.0 / 256, {"543.8"}},
      {"300 falling by 1: wrapped from 0, 255 at 45", 300, -1, {"56", "156.2"}},
      {"-0.9 rising by 1: -0.9 gives 0, no wrap", -0.9, 1, {}},
      {"-1 rising by 1: -1 gives 255", -1, 1, {"56", "58.2"}},
      {"0 to 255 by 1: 255 is no wrap", 0, 1, {}},
      {"steps of 512: every address a further 512 on", 0, 512, everyAddress},
  };
  for (const Case& c : cases) {
    const std::vector<Element> svg = ReadSvg(DrawTablePlot("t.c", GetLinearRows(c.first, c.step)));
    EXPECT_EQ(GetWrapMarks(svg), c.marks) << c.what;
    bool legend = false;
    for (const Element* text : GetAll(svg, "text")) {
      legend = legend || text->text == "entries wrap modulo 256";
    }
    EXPECT_EQ(legend, !c.marks.empty()) << c.what;
  }
}

TEST(TablePlot, SpansShortFlatAndHugeTables) {
  struct Case {
    const char* what;
    std::vector<PlotPoint> rows;
    std::vector<std::string> labels;
    std::size_t polylinePoints;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"flat at 100", GetLinearRows(100, 0), {"99.8", "100", "100.2"}, 256},
      {"flat at 1e18: entries 1",
       GetLinearRows(1e18, 0),
       {"0", "2e+17", "4e+17", "6e+17", "8e+17", "1e+18"},
       256},
      {"a table stopped after 3 rows", GetLinearRows(0.25, 0.5, 3), {"0", "0.5", "1", "1.5"}, 3},
      {"between 0 and 0.5",
       GetLinearRows(0, 0.5 / 256),
       {"0", "0.1", "0.2", "0.3", "0.4", "0.5"},
       256},
      {"a NaN left out", {{1, 1}, {2, 2}, {0, nan}, {3, 3}}, {"0", "1", "2", "3"}, 3},
  };
  for (const Case& c : cases) {
    const std::vector<Element> svg = ReadSvg(DrawTablePlot("t.c", c.rows));
    EXPECT_EQ(GetValueLabels(svg), c.labels) << c.what;
    EXPECT_EQ(GetAll(svg, "circle").size(), c.rows.size() + 1) << c.what;
    const std::vector<const Element*> lines = GetAll(svg, "polyline");
    const std::size_t points = std::accumulate(
        lines.begin(), lines.end(), std::size_t{0},
        [](std::size_t sum, const Element* line) { return sum + CountPoints(*line); });
    EXPECT_EQ(points, c.polylinePoints) << c.what;
  }
  // The NaN breaks the line in two.
  const std::vector<PlotPoint> broken = {{1, 1}, {2, 2}, {0, nan}, {3, 3}};
  EXPECT_EQ(GetAll(ReadSvg(DrawTablePlot("t.c", broken)), "polyline").size(), 2u);
}

TEST(TablePlot, EscapesTheTitle) {
  struct Case {
    std::string title;
    std::string shown;  // the title's text after the references are read
  };
  const std::string bad = "\xef\xbf\xbd";  // U+FFFD
  const Case cases[] = {
      {"a<b>&c.c", "a<b>&c.c"},
      {"t\xc3\xa4"
       "ble.c",
       "t\xc3\xa4"
       "ble.c"},                                    // UTF-8 stays
      {"\xff\x01\x7f.c", bad + bad + bad + ".c"},   // no UTF-8, control characters
      {"\xc0\xaf", bad + bad},                      // an overlong '/'
      {"\xed\xa0\x80", bad + bad + bad},            // a surrogate
      {"\xf8\x88\x80\x80", bad + bad + bad + bad},  // a five-byte lead
      {"\xef\xbf\xbe", bad + bad + bad},            // U+FFFE, no XML character
      {"\xf0\x9f\x98", bad + bad + bad},            // cut short
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::vector<Element> svg = ReadSvg(DrawTablePlot(c.title, GetLinearRows(0, 1, 2)));
    ASSERT_FALSE(GetAll(svg, "text").empty());
    EXPECT_EQ(GetAll(svg, "text")[0]->text, c.shown);
  }
}

}  // namespace
}  // namespace zp5
