// The SVG plot of a table that zp5 writes: the 256 entries against the exact
// values they were rounded from, over the address, with the wrap points marked.
// The same bytes on every host and in every locale.
#ifndef ZP5_CHECK_TABLE_PLOT_H
#define ZP5_CHECK_TABLE_PLOT_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zp5 {

/// One row of a table: its entry and the exact value it was rounded from.
struct PlotPoint {
  uint8_t entry;
  double exact;
};

/// The SVG plot of a table: the entries and the exact values they were rounded from over the
/// address, wrap points visible.
///
/// rows[a] is the row at address a; 0 to 256 rows (a table that stopped
/// midway has fewer), drawn on the axis of all 256 addresses; no rows give
/// the title and a line saying that there is no table, without axes. Each
/// entry's dot carries a title with its address, entry and exact value, and
/// the exact values' line lies over the dots. The picture is 640 by 360 and
/// shrinks to a narrower box (max-width), keeping its proportions. The vertical
/// axis spans every entry and every exact value, with ticks at 1, 2 or 5
/// times a power of ten. A wrap point is an address whose entry lies a
/// different multiple of 256 away from its exact value than the entry
/// before it (or, at address 0, any nonzero multiple): there the entries
/// jump while the exact values go on, and a dashed line marks it.
/// An exact value that is not finite, or of magnitude 2^63 or more (no
/// table of zp5 holds one), is left out of the drawing. The title is
/// escaped for XML; bytes that are not UTF-8, and control characters,
/// show as U+FFFD. Every number is written with at most one decimal.
/// DrawTablePlot("offset.c", rows of +64 falling by 0.5) marks address 130,
/// where the exact value -1 becomes the entry 255.
std::string DrawTablePlot(std::string_view title, std::span<const PlotPoint> rows);

}  // namespace zp5

#endif  // ZP5_CHECK_TABLE_PLOT_H
