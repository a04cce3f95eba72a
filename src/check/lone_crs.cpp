// Lone CRs, found in the bytes the run reads, and the edits they move.
#include "check/lone_crs.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "check/habits.h"
#include "line_marks.h"

namespace zp5::check {

namespace {

// Finds CRs that no LF follows while the run's reads pass by, and later uses their places to turn
// edits counted in a line without CRs into edits of the file's bytes. TapInput forwards each read
// and shows its data, with a running file offset, to LoneCrs and Utf16Copy, which pass over bytes
// they hold already, so the input can be opened and read again. The end of the data must reach
// both: it settles a CR in last place and marks the UTF-16 copy whole. After the reading,
// ResolveEdits shifts or drops edits, and GetUtf8 converts the copy.
const char* FindCr(const char* from, const char* to) { return FindByteOrEnd(from, to, '\r'); }

}  // namespace

// Offsets must arrive in ascending order, since In searches kept_ by halving. Once kKept are held,
// just the lowest offset left out is noted, the limit that AllKeptBefore tests.
void LoneCrs::Add(uint64_t offset, const char* after, std::size_t size) {
  if (kept_.size() == kKept) {
    firstNotKept_ = std::min(firstNotKept_, offset);
    return;
  }
  kept_.push_back({offset, {}, false});
  FillAfter(after, size);
}

// The bytes after the last lone CR kept, up to the next LF.
void LoneCrs::FillAfter(const char* bytes, std::size_t size) {
  LoneCr& last = kept_.back();
  for (std::size_t i = 0; i < size && !last.afterDone; ++i) {
    if (bytes[i] == '\n' || last.after.size() == kAfterKept) {
      last.afterDone = true;
    } else if (bytes[i] != '\r') {
      last.after += bytes[i];
    }
  }
}

void LoneCrs::Scan(uint64_t offset, const char* bytes, std::size_t size) {
  // An empty read at scannedTo_ stops here too, so *from below has a byte to look at. A read that
  // overlaps goes on: with 10 bytes scanned, 8 bytes at offset 6 give a skip of 4.
  if (offset + size <= scannedTo_ || offset > scannedTo_) {
    return;  // seen before, or not following what was seen
  }
  const auto skip = static_cast<std::size_t>(scannedTo_ - offset);
  const char* from = bytes + skip;
  const char* const to = bytes + size;
  if (pendingCr_ && *from != '\n') {
    Add(scannedTo_ - 1, from, static_cast<std::size_t>(to - from));
  }
  pendingCr_ = false;
  if (!kept_.empty() && !kept_.back().afterDone) {
    FillAfter(from, static_cast<std::size_t>(to - from));
  }
  for (const char* cr = FindCr(from, to); cr != to; cr = FindCr(cr + 1, to)) {
    if (cr + 1 == to) {
      pendingCr_ = true;  // the next read tells
    } else if (cr[1] != '\n') {
      Add(offset + static_cast<uint64_t>(cr - bytes), cr + 1,
          static_cast<std::size_t>(to - cr - 1));
    }
  }
  scannedTo_ = offset + size;
}

void LoneCrs::End(uint64_t offset) {
  if (pendingCr_ && offset == scannedTo_) {
    Add(scannedTo_ - 1, nullptr, 0);
    kept_.back().afterDone = true;
  }
  pendingCr_ = false;
}

// The pointers reach into kept_, so they hold only until the next Add, which may move its
// elements.
std::pair<const LoneCr*, const LoneCr*> LoneCrs::In(uint64_t from, uint64_t to) const {
  const auto byOffset = [](const LoneCr& cr, uint64_t at) { return cr.offset < at; };
  const auto first = std::lower_bound(kept_.begin(), kept_.end(), from, byOffset);
  const auto last = std::lower_bound(first, kept_.end(), to, byOffset);
  return {kept_.data() + (first - kept_.begin()), kept_.data() + (last - kept_.begin())};
}

void Utf16Copy::Scan(uint64_t offset, const char* bytes, std::size_t size) {
  if (offset == 0 && bytes_.empty()) {
    const Utf16Order order = GetUtf16Order(std::string_view(bytes, size));
    keeping_ = order != Utf16Order::kNone;
    bigEndian_ = order == Utf16Order::kBigEndian;
  }
  if (!keeping_ || offset != bytes_.size()) {
    return;  // not UTF-16, or read before
  }
  // A part of the text is of no use to GetUtf8, so a file over the limit loses its whole copy, and
  // keeping_ stays false for the reads that follow.
  if (bytes_.size() + size > kKept) {
    keeping_ = false;
    bytes_.clear();
    bytes_.shrink_to_fit();
    return;
  }
  bytes_.append(bytes, size);
}

// When a lone surrogate makes this fail, `text` already holds what was converted before it, so use
// it only after true.
bool Utf16Copy::GetUtf8(std::string& text) const {
  if (!complete_ || bytes_.size() % 2 != 0) {
    return false;
  }
  // Needs i + 1 to be in range, which the test for an even size ensures for each even i.
  const auto unit = [this](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes_[i]);
    const auto b = static_cast<unsigned char>(bytes_[i + 1]);
    return static_cast<char32_t>(bigEndian_ ? (a << 8) | b : (b << 8) | a);
  };
  text.clear();
  std::size_t i = 0;
  if (!bytes_.empty() && unit(0) == 0xfeff) {
    i = 2;  // the byte order mark
  }
  for (; i < bytes_.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xd800 && cp <= 0xdbff && i + 3 < bytes_.size() && unit(i + 2) >= 0xdc00 &&
        unit(i + 2) <= 0xdfff) {
      // Each surrogate carries ten bits: d83d de00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600,
      // written below as f0 9f 98 80.
      cp = 0x10000 + ((cp - 0xd800) << 10) + (unit(i + 2) - 0xdc00);
      i += 2;
    } else if (cp >= 0xd800 && cp <= 0xdfff) {
      return false;  // a surrogate alone: no text
    }
    if (cp < 0x80) {
      text += static_cast<char>(cp);
    } else if (cp < 0x800) {
      text += static_cast<char>(0xc0 | (cp >> 6));
      text += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      text += static_cast<char>(0xe0 | (cp >> 12));
      text += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      text += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      text += static_cast<char>(0xf0 | (cp >> 18));
      text += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
      text += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      text += static_cast<char>(0x80 | (cp & 0x3f));
    }
  }
  return true;
}

bool TapInput::Open() {
  // Counting again from 0 is what lets LoneCrs and Utf16Copy recognise a second pass as bytes
  // already seen.
  offset_ = 0;
  return input_.Open();
}

ReadResult TapInput::Read(char* buffer, std::size_t size) {
  const ReadResult read = input_.Read(buffer, size);
  if (read.status == ReadStatus::kData) {
    crs_.Scan(offset_, buffer, read.size);
    utf16_.Scan(offset_, buffer, read.size);
    offset_ += read.size;
  } else if (read.status == ReadStatus::kEnd) {
    crs_.End(offset_);
    utf16_.End(offset_);
  }
  return read;
}

void ResolveEdits(FindingList& findings, const LoneCrs& crs) {
  for (Finding& finding : findings.Kept()) {
    // Those two name the file's bytes already.
    if (finding.edits.empty() || finding.code == Code::kCtrlZ || finding.code == Code::kCrLineEnd) {
      continue;
    }
    const uint64_t end = finding.lineOffset + finding.lineLength;
    const std::pair<const LoneCr*, const LoneCr*> range = crs.In(finding.lineOffset, end);
    const LoneCr* const first = range.first;
    const LoneCr* const last = range.second;
    const auto lone = static_cast<uint64_t>(last - first);
    // Every CR of the line is a lone one, or the one before its LF.
    if (!crs.AllKeptBefore(end) || finding.lineCrs < lone || finding.lineCrs - lone > 1) {
      // An edit at a wrong byte would damage the file, so none is kept unless the counts agree:
      // lineCrs 2 with 1 lone CR fits a line ending in CR LF, lineCrs 3 does not.
      finding.edits.clear();
      continue;
    }
    for (Edit& edit : finding.edits) {
      // The offsets turn from the line's into the file's, so a second ResolveEdits on the same
      // findings would shift them again. In "a\rb=1" at file offset 0, index 1 meets the CR at 1
      // and becomes 2, the 'b'.
      const auto place = [&](uint64_t index) {
        uint64_t at = finding.lineOffset + index;
        for (const LoneCr* cr = first; cr != last && cr->offset <= at; ++cr) {
          ++at;
        }
        return at;
      };
      const uint64_t from = place(edit.offset);
      // The end is placed through the last byte covered, so CRs inside the edit are replaced with
      // it: "ab" in "a\rb" becomes offset 0, length 3. A zero length has no last byte, and the
      // subtraction could wrap below 0.
      const uint64_t to = edit.length == 0 ? from : place(edit.offset + edit.length - 1) + 1;
      edit.offset = from;
      edit.length = to - from;
    }
  }
}

}  // namespace zp5::check
