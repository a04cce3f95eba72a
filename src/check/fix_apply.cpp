// Applying certain fixes, and the diff they make.
#include "check/fix_apply.h"

#include <algorithm>

#include "check/diff_header.h"

namespace zp5::check {

namespace {

// Chooses which fixes can go together, applies their edits and shows the change as a unified diff.
// PlanFixes gives one list of edits sorted by offset, and ApplyEdits and UnifiedDiff both rely on
// that order, because they only move forward through the text. UnifiedDiff splits the old text
// into lines, lets GetChanges group the edits by the lines they touch, and calls ApplyEdits on
// each group's bytes to get the new lines. Lines are counted from 0 inside, and Range turns them
// into the numbers of a hunk header.
constexpr std::size_t kContextLines = 3;  // as diff -u

bool SameEdits(const std::vector<Edit>& a, const std::vector<Edit>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const Edit& x, const Edit& y) {
           return x.offset == y.offset && x.length == y.length && x.text == y.text;
         });
}

// True when the edit at `a` touches the bytes of `b` (or inserts inside or
// at the same place).
bool Overlap(const Edit& a, const Edit& b) {
  // Two insertions at one place have no length and would pass the test below, yet their order
  // would be open, so equal offsets always clash.
  if (a.offset == b.offset) {
    return true;
  }
  return a.offset < b.offset + b.length && b.offset < a.offset + a.length;
}

// The lines of `text`, each with its LF.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::size_t size = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

void PutLine(std::string& diff, char mark, std::string_view line) {
  diff += mark;
  diff.append(line);
  if (line.empty() || line.back() != '\n') {
    diff += "\n\\ No newline at end of file\n";
  }
}

// `start` counts from 0: start 4 with 3 lines gives "5,3", and an empty old file gives "0,0".
std::string Range(std::size_t start, std::size_t count) {
  // A side with no line names the line before the hunk.
  return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

// The runs of lines the edits change, each with the edits inside it.
struct Change {
  std::size_t first, last;  // lines, the last included
  std::vector<Edit> edits;
};

// `starts` holds each line's first byte and the end; edits in order.
std::vector<Change> GetChanges(const std::vector<std::size_t>& starts, std::size_t lineCount,
                               const std::vector<Edit>& edits) {
  const auto lineOf = [&](uint64_t offset) {
    const auto at = std::upper_bound(starts.begin(), starts.end() - 1, offset);
    return static_cast<std::size_t>(at - starts.begin()) - (at == starts.begin() ? 0 : 1);
  };
  std::vector<Change> changes;
  for (const Edit& edit : edits) {
    const std::size_t first = lineCount == 0 ? 0 : std::min(lineOf(edit.offset), lineCount - 1);
    // The last byte replaced, not the one after it, so an edit that ends with a line's LF does not
    // draw in the next line.
    const uint64_t endByte = edit.offset + (edit.length == 0 ? 0 : edit.length - 1);
    const std::size_t last = lineCount == 0 ? 0 : std::min(lineOf(endByte), lineCount - 1);
    // Edits on a shared line must form one change, or that line would be removed twice in the
    // diff.
    if (!changes.empty() && first <= changes.back().last) {
      changes.back().last = std::max(changes.back().last, last);
    } else {
      changes.push_back({first, last, {}});
    }
    changes.back().edits.push_back(edit);
  }
  return changes;
}

}  // namespace

FixPlan PlanFixes(const std::vector<const Finding*>& findings) {
  std::vector<const Finding*> order;
  for (const Finding* finding : findings) {
    if (!finding->edits.empty()) {
      order.push_back(finding);
    }
  }
  std::stable_sort(order.begin(), order.end(), [](const Finding* a, const Finding* b) {
    return a->edits.front().offset < b->edits.front().offset;
  });
  FixPlan plan;
  for (const Finding* finding : order) {
    bool same = false;
    bool clash = false;
    for (const Finding* applied : plan.applied) {
      if (SameEdits(applied->edits, finding->edits)) {
        same = true;
        break;
      }
      for (const Edit& a : applied->edits) {
        for (const Edit& b : finding->edits) {
          clash = clash || Overlap(a, b);
        }
      }
    }
    // Tested before `clash`, since equal edits also overlap each other; they are not added again,
    // so the fix is applied once.
    if (same) {
      plan.applied.push_back(finding);
    } else if (clash) {
      plan.skipped.push_back(finding);
    } else {
      plan.applied.push_back(finding);
      plan.edits.insert(plan.edits.end(), finding->edits.begin(), finding->edits.end());
    }
  }
  // One finding's edits may lie on both sides of another's, so the joined list has to be sorted
  // anew.
  std::stable_sort(plan.edits.begin(), plan.edits.end(),
                   [](const Edit& a, const Edit& b) { return a.offset < b.offset; });
  return plan;
}

std::string ApplyEdits(std::string_view bytes, const std::vector<Edit>& edits) {
  std::string out;
  std::size_t at = 0;
  for (const Edit& edit : edits) {
    const auto offset = static_cast<std::size_t>(std::min<uint64_t>(edit.offset, bytes.size()));
    out.append(bytes.substr(at, offset - std::min(at, offset)));
    out += edit.text;
    at = std::max(
        at, static_cast<std::size_t>(std::min<uint64_t>(edit.offset + edit.length, bytes.size())));
  }
  out.append(bytes.substr(std::min(at, bytes.size())));
  return out;
}

std::string UnifiedDiff(std::string_view path, std::string_view before,
                        const std::vector<Edit>& edits) {
  const std::vector<std::string_view> lines = SplitLines(before);
  std::vector<std::size_t> starts;  // each line's first byte, and the end
  starts.reserve(lines.size() + 1);
  for (const std::string_view line : lines) {
    starts.push_back(static_cast<std::size_t>(line.data() - before.data()));
  }
  // The end entry lets starts[last + 1] close the last line too.
  starts.push_back(before.size());
  const std::vector<Change> changes = GetChanges(starts, lines.size(), edits);
  std::string diff;
  long shift = 0;  // new lines less old ones before the hunk
  for (std::size_t c = 0; c < changes.size();) {
    // The changes whose contexts touch go into one hunk.
    std::size_t end = c + 1;
    while (end < changes.size() &&
           changes[end].first <= changes[end - 1].last + 1 + 2 * kContextLines) {
      ++end;
    }
    // Subtracting the smaller of the two keeps the unsigned value from wrapping near the start of
    // the file.
    const std::size_t from = changes[c].first - std::min(changes[c].first, kContextLines);
    const std::size_t to = std::min(lines.size(), changes[end - 1].last + 1 + kContextLines);
    std::string body;
    std::size_t oldCount = 0;
    std::size_t newCount = 0;
    std::size_t line = from;
    for (std::size_t k = c; k < end; ++k) {
      for (; line < changes[k].first; ++line, ++oldCount, ++newCount) {
        PutLine(body, ' ', lines[line]);
      }
      const std::size_t byteFrom = starts[changes[k].first];
      const std::size_t byteTo = lines.empty() ? 0 : starts[changes[k].last + 1];
      std::vector<Edit> local = changes[k].edits;
      for (Edit& edit : local) {
        // ApplyEdits gets only this change's bytes, so the offsets must count from their start.
        edit.offset -= byteFrom;
      }
      const std::string replaced = ApplyEdits(before.substr(byteFrom, byteTo - byteFrom), local);
      for (; line <= changes[k].last && line < lines.size(); ++line, ++oldCount) {
        PutLine(body, '-', lines[line]);
      }
      for (const std::string_view added : SplitLines(replaced)) {
        PutLine(body, '+', added);
        ++newCount;
      }
      line = std::max(line, changes[k].last + 1);
    }
    for (; line < to; ++line, ++oldCount, ++newCount) {
      PutLine(body, ' ', lines[line]);
    }
    if (body.find("\n-") == std::string::npos && body.find("\n+") == std::string::npos &&
        body[0] != '-' && body[0] != '+') {
      c = end;
      continue;
    }
    const auto newFrom = static_cast<std::size_t>(static_cast<long>(from) + shift);
    diff += "@@ -" + Range(from, oldCount) + " +" + Range(newFrom, newCount) + " @@\n" + body;
    shift += static_cast<long>(newCount) - static_cast<long>(oldCount);
    c = end;
  }
  if (diff.empty()) {
    return {};
  }
  // Without this, "./zp5.ini" would become "a/./zp5.ini".
  const std::string_view name = path.substr(0, 2) == "./" ? path.substr(2) : path;
  return "--- " + DiffHeaderName("a/", name) + "\n+++ " + DiffHeaderName("b/", name) + "\n" + diff;
}

}  // namespace zp5::check
