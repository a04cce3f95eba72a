// The output stream and the output guard.
#include "dos_text_out.h"

namespace zp5 {

namespace {

void WriteOut(DosTextOut& out, const char* bytes, std::size_t size) {
  if (out.failed || size == 0) {
    return;
  }
  // A failed write is remembered and reported at the end of the run: the
  // output would be incomplete, and a build must not take it for a table.
  if (!out.host->WriteOutput(bytes, size)) {
    out.failed = true;
  }
}

// Texts this large go out in a write of their own rather than through the
// buffer: a long line arrives in parts of a whole chunk, and copying those
// once more would cost a tenth of the run.
constexpr std::size_t kDirectWriteSize = kStreamBufferSize / 4;

void PutBytes(DosTextOut& out, const char* bytes, std::size_t size) {
  if (size > kStreamBufferSize - out.used || size >= kDirectWriteSize) {
    FlushDosTextOut(out);
    if (size >= kDirectWriteSize) {
      WriteOut(out, bytes, size);
      return;
    }
  }
  std::memcpy(out.buffer + out.used, bytes, size);
  out.used += size;
}

}  // namespace

bool CreateDosTextOut(DosTextOut& out, const std::string& name, const char* protectedName) {
  out.isOpen = false;
  out.failed = false;
  out.used = 0;
  // A NUL byte would end the name the system sees early: another file than
  // the one the configuration names would be written.
  if (name.empty() || name.find('\0') != std::string::npos) {
    return false;
  }
  // A name the system would refuse as too long is refused here: the scan
  // keeps only its first OutputNameLimit + 1 bytes.
  if (name.size() > out.host->OutputNameLimit()) {
    return false;
  }
  // The guard: an output that is zp5.ini itself would truncate the very
  // configuration the later scans still read.
  if (!out.host->CreateOutput(name, protectedName)) {
    return false;
  }
  out.isOpen = true;
  return true;
}

void PutDosTextSlow(DosTextOut& out, std::string_view text) {
  if constexpr (kNewline.size() == 1) {
    PutBytes(out, text.data(), text.size());
  } else {
    for (;;) {
      const std::size_t newline = text.find('\n');
      PutBytes(out, text.data(), newline == std::string_view::npos ? text.size() : newline);
      if (newline == std::string_view::npos) {
        return;
      }
      PutBytes(out, kNewline.data(), kNewline.size());
      text.remove_prefix(newline + 1);
    }
  }
}

void FlushDosTextOut(DosTextOut& out) {
  WriteOut(out, out.buffer, out.used);
  out.used = 0;
}

bool CloseDosTextOut(DosTextOut& out) {
  if (!out.isOpen) {
    return !out.failed;
  }
  FlushDosTextOut(out);
  if (!out.host->CloseOutput()) {
    out.failed = true;
  }
  out.isOpen = false;
  return !out.failed;
}

void DropDosTextOut(DosTextOut& out) {
  out.isOpen = false;
  out.failed = false;
  out.used = 0;
}

}  // namespace zp5
