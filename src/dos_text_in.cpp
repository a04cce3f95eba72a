// The configuration's chunks and lines, with CR dropped and Ctrl-Z ending it.
#include "dos_text_in.h"

#include <algorithm>
#include <cstring>

#include "cpu_features.h"

#ifdef ZP5_HAVE_SSE2
#include <emmintrin.h>
#endif

namespace zp5 {

namespace {

// Reads the next chunk, trying again after an interruption. A failed read
// is not the end of the file: it is kept in readFailed, and the run stops.
ReadResult ReadChunk(DosTextIn& in, char* buffer = nullptr, std::size_t size = kStreamBufferSize) {
  for (;;) {
    const ReadResult read = in.host->ReadInput(buffer != nullptr ? buffer : in.chunk, size);
    if (read.status != ReadStatus::kInterrupted) {
      return read;
    }
  }
}

// Makes the next part of the file current. False at the end of the data.
bool Refill(DosTextIn& in) {
  if (in.ended || in.endsAtCtrlZ) {
    in.ended = true;
    return false;
  }
  const ReadResult read = ReadChunk(in);
  if (read.status != ReadStatus::kData) {
    in.ended = true;
    in.readFailed = read.status == ReadStatus::kFailed;
    return false;
  }
  in.chunkOffset += in.chunkSize;
  in.chunkSize = read.size;
  in.next = in.chunk;
  in.end = in.chunk + read.size;
  LineMarks marks = MarkNewlines(in.chunk, read.size, in.newlines);
  if (marks.hasCtrlZ) {
    // A Ctrl-Z ends the file: the data stops in front of it, and no later
    // read is made.
    in.end = FindByteOrEnd(in.next, in.end, kCtrlZ);
    in.endsAtCtrlZ = true;
    marks = MarkNewlines(in.chunk, static_cast<std::size_t>(in.end - in.chunk), in.newlines);
  }
  in.kind = marks.kind;
  in.nextCr = in.kind == ChunkKind::kPlain ? in.end : FindByteOrEnd(in.next, in.end, '\r');
  in.nextLf = FindByteOrEnd(in.next, in.end, '\n');
  return true;
}

// The next bytes of the current line that hold no CR: up to and including
// its LF, or up to a CR or the end of the chunk. The CR bytes in between are
// dropped here. False at the end of the data.
bool GetSegment(DosTextIn& in, std::string_view& segment, bool& endsLine) {
  for (;;) {
    while (in.next == in.end) {  // a chunk may hold no data: a Ctrl-Z at its start
      if (!Refill(in)) {
        return false;
      }
    }
    if (in.nextCr < in.next) {
      in.nextCr = FindByteOrEnd(in.next, in.end, '\r');
    }
    if (in.nextCr == in.next) {
      ++in.next;  // DOS text mode drops every CR
      continue;
    }
    if (in.nextLf < in.next) {
      in.nextLf = FindByteOrEnd(in.next, in.end, '\n');
    }
    const char* stop = in.nextCr;
    endsLine = in.nextLf < stop;
    if (endsLine) {
      stop = in.nextLf + 1;
    }
    segment = std::string_view(in.next, static_cast<std::size_t>(stop - in.next));
    in.next = stop;
    return true;
  }
}

// The first byte from `from` on, before `end`, that differs from the byte
// `period` bytes before it; `end` when there is none. Whole blocks are
// compared first, then the bytes of the block that differs.
const char* FindPeriodEnd(const char* from, const char* end, std::size_t period) {
#ifdef ZP5_HAVE_SSE2
  constexpr std::size_t kBlock = 64;
  while (static_cast<std::size_t>(end - from) >= kBlock) {
    __m128i same = _mm_set1_epi8(-1);
    for (std::size_t i = 0; i < kBlock; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i - period));
      same = _mm_and_si128(same, _mm_cmpeq_epi8(a, b));
    }
    if (_mm_movemask_epi8(same) != 0xffff) {
      break;
    }
    from += kBlock;
  }
#else
  constexpr std::size_t kBlock = 32;
  while (static_cast<std::size_t>(end - from) >= kBlock) {
    uint64_t differs = 0;
    for (std::size_t i = 0; i < kBlock; i += 8) {
      uint64_t a = 0;
      uint64_t b = 0;
      std::memcpy(&a, from + i, 8);
      std::memcpy(&b, from + i - period, 8);
      differs |= a ^ b;
    }
    if (differs != 0) {
      break;
    }
    from += kBlock;
  }
#endif
  while (from != end && *from == *(from - period)) {
    ++from;
  }
  return from;
}

}  // namespace

uint64_t SkipRepeatedLines(DosTextIn& in, uint64_t length) {
  // The line read must lie in this chunk: a longer one began in another.
  if (length == 0 || length > static_cast<uint64_t>(in.next - in.chunk)) {
    return 0;
  }
  const auto period = static_cast<std::size_t>(length);
  const auto same = static_cast<std::size_t>(FindPeriodEnd(in.next, in.end, period) - in.next);
  const std::size_t lines = same / period;
  in.next += lines * period;
  return lines;
}

bool OpenDosTextIn(DosTextIn& in, const char* name) {
  CloseDosTextIn(in);
  in.readFailed = false;
  in.openFailed = !in.host->OpenInput(name);
  if (in.openFailed) {
    return false;
  }
  in.isOpen = true;
  in.ended = false;
  in.endsAtCtrlZ = false;
  in.next = in.end = in.nextCr = in.nextLf = in.chunk;
  in.chunkOffset = 0;
  in.chunkSize = 0;
  return true;
}

// A line of any length is one line, read in parts: the text past a 127th
// byte is never taken for a line of its own that could start with a key.
bool GetDosLineStart(DosTextIn& in, std::string_view& part, bool& complete) {
  std::string_view segment;
  if (!GetSegment(in, segment, complete)) {
    return false;
  }
  if (complete || segment.size() >= kLineStartSize) {
    part = segment;  // the common case: straight from the chunk
    return true;
  }
  // The line's start goes on past a CR or into the next chunk.
  std::size_t held = segment.size();
  std::memcpy(in.lineStart, segment.data(), held);
  while (!complete && held < kLineStartSize) {
    if (!GetSegment(in, segment, complete)) {
      complete = true;  // the file ends inside the line's start
      break;
    }
    const std::size_t taken = std::min(segment.size(), kLineStartSize - held);
    std::memcpy(in.lineStart + held, segment.data(), taken);
    held += taken;
    if (taken < segment.size()) {
      in.next -= segment.size() - taken;  // the rest stays for GetDosLinePiece
      complete = false;
    }
  }
  part = std::string_view(in.lineStart, held);
  return true;
}

bool GetDosLinePiece(DosTextIn& in, std::string_view& part, bool& complete) {
  if (!GetSegment(in, part, complete)) {
    part = {};
    complete = true;
    return false;
  }
  return true;
}

bool HasBytesPastCtrlZ(DosTextIn& in) {
  if (!in.endsAtCtrlZ || in.readFailed) {
    return false;
  }
  const auto lineBreaksOnly = [](const char* from, const char* to) {
    return std::all_of(from, to, [](char c) { return c == '\r' || c == '\n'; });
  };
  if (!lineBreaksOnly(in.end + 1, in.chunk + in.chunkSize)) {
    return true;
  }
  // The rest of the file, read past; the chunk's data stays as it is.
  char bytes[kLineStartSize * 64];
  for (;;) {
    const ReadResult read = ReadChunk(in, bytes, sizeof bytes);
    if (read.status != ReadStatus::kData) {
      return false;
    }
    if (!lineBreaksOnly(bytes, bytes + read.size)) {
      return true;
    }
  }
}

void SkipDosLine(DosTextIn& in, bool complete) {
  std::string_view part;
  while (!complete && GetDosLinePiece(in, part, complete)) {
    // each part is dropped as it arrives
  }
}

void CloseDosTextIn(DosTextIn& in) {
  if (in.isOpen) {
    in.host->CloseInput();
  }
  in.isOpen = false;
  in.ended = true;
  in.endsAtCtrlZ = false;
  in.next = in.end = in.nextCr = in.nextLf = nullptr;
  in.kind = ChunkKind::kOther;
}

}  // namespace zp5
