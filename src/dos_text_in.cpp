// The configuration's chunks and lines, with CR dropped and Ctrl-Z ending it.
#include "dos_text_in.h"

#include <cstring>

namespace zp5 {

namespace {

const char* FindByte(const char* first, const char* last, char byte) {
  return static_cast<const char*>(std::memchr(first, byte, static_cast<std::size_t>(last - first)));
}

// Makes the next part of the file current. False at the end of the data.
bool Refill(DosTextIn& in) {
  if (in.ended || in.endsAtCtrlZ) {
    in.ended = true;
    return false;
  }
  const ReadResult read = in.host->ReadInput(in.chunk, kStreamBufferSize);
  if (read.status != ReadStatus::kData) {
    in.ended = true;  // end of file, or a read error: both end the scan
    return false;
  }
  in.next = in.chunk;
  in.end = in.chunk + read.size;
  // A Ctrl-Z ends the file: the data stops in front of it, and no later
  // read is made.
  const char* const ctrlZ = FindByte(in.next, in.end, kCtrlZ);
  if (ctrlZ != nullptr) {
    in.end = ctrlZ;
    in.endsAtCtrlZ = true;
  }
  in.kind = MarkNewlines(in.chunk, static_cast<std::size_t>(in.end - in.chunk), in.newlines);
  return true;
}

// Appends [first, last) to `line` without its CR bytes.
void AppendWithoutCr(std::string& line, const char* first, const char* last) {
  while (first != last) {
    const char* cr = FindByte(first, last, '\r');
    const char* stop = cr != nullptr ? cr : last;
    line.append(first, stop);
    first = cr != nullptr ? cr + 1 : last;
  }
}

}  // namespace

bool OpenDosTextIn(DosTextIn& in, const char* name) {
  CloseDosTextIn(in);
  if (!in.host->OpenInput(name)) {
    return false;
  }
  in.isOpen = true;
  in.ended = false;
  in.endsAtCtrlZ = false;
  in.next = in.end = in.chunk;
  return true;
}

// Lines are read whole, however long: the text past a 127th byte is part of
// its line, never taken for a line of its own that could start with a key.
bool GetDosLine(DosTextIn& in, std::string_view& line) {
  in.line.clear();
  bool pieced = false;  // the line is being put together in in.line
  for (;;) {
    if (in.next == in.end && !Refill(in)) {
      line = in.line;
      return pieced && !in.line.empty();
    }
    const char* newline = FindByte(in.next, in.end, '\n');
    const char* stop = newline != nullptr ? newline + 1 : in.end;
    if (in.kind == ChunkKind::kPlain) {
      if (newline != nullptr && !pieced) {
        line = std::string_view(in.next, static_cast<std::size_t>(stop - in.next));
        in.next = stop;
        return true;
      }
      in.line.append(in.next, stop);
    } else {
      AppendWithoutCr(in.line, in.next, stop);
    }
    pieced = true;
    in.next = stop;
    if (newline != nullptr) {
      line = in.line;
      return true;
    }
  }
}

void CloseDosTextIn(DosTextIn& in) {
  if (in.isOpen) {
    in.host->CloseInput();
  }
  in.isOpen = false;
  in.ended = true;
  in.endsAtCtrlZ = false;
  in.next = in.end = nullptr;
  in.kind = ChunkKind::kOther;
  in.line.clear();
}

}  // namespace zp5
