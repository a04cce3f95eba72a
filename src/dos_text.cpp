// DOS text streams over the host's files, or over memory for tests.
#include "dos_text.h"

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zp5 {

MemoryFiles* gMemoryFiles = nullptr;

namespace {

const char* FindByte(const char* first, const char* last, char byte) {
  return static_cast<const char*>(std::memchr(first, byte, static_cast<std::size_t>(last - first)));
}

// Marks the unread part of the data plain when it holds neither CR nor
// Ctrl-Z, so that lines inside it can be handed out without a copy.
void ClassifyChunk(DosTextIn& in) {
  in.chunkIsPlain =
      FindByte(in.next, in.end, '\r') == nullptr && FindByte(in.next, in.end, kCtrlZ) == nullptr;
  in.newlinesMarked = false;
  in.chunkHasCrLf = false;
}

#if defined(__x86_64__) && defined(__GNUC__)
// True when the processor and the system support AVX2 (the operating system
// saves the wide registers); asked once, the first time a chunk is marked.
bool HasAvx2() {
  static const bool has = [] {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0 ||
        (ecx & bit_AVX) == 0) {
      return false;
    }
    unsigned xcr0 = 0;
    unsigned xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    constexpr unsigned kSseAndAvxState = 6;
    if ((xcr0 & kSseAndAvxState) != kSseAndAvxState) {
      return false;
    }
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0;
  }();
  return has;
}

#endif

// What a chunk holds besides its lines' bytes.
enum class ChunkKind : uint8_t {
  kPlain,  // no CR and no Ctrl-Z
  kCrLf,   // no Ctrl-Z, and every CR stands right before an LF
  kOther,  // a Ctrl-Z, or a CR elsewhere
};

struct SpecialBytes {
  bool cr = false;
  bool ctrlZ = false;
};

#if defined(__x86_64__) && defined(__GNUC__)
// MarkNewlines' LF marks for AVX2, 64 bytes at a time, and whether CR and
// Ctrl-Z bytes occur.
__attribute__((target("avx2"))) SpecialBytes MarkNewlinesAvx2(const char* data, std::size_t size,
                                                              uint64_t* newlines) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i ctrlZ = _mm256_set1_epi8(kCtrlZ);
  __m256i crSeen = _mm256_setzero_si256();
  __m256i ctrlZSeen = _mm256_setzero_si256();
  for (std::size_t block = 0; block < size; block += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + block + 32));
    const auto lowMarks = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)));
    const auto highMarks = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)));
    newlines[block / 64] = lowMarks | (uint64_t{highMarks} << 32);
    crSeen = _mm256_or_si256(
        crSeen, _mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)));
    ctrlZSeen = _mm256_or_si256(
        ctrlZSeen, _mm256_or_si256(_mm256_cmpeq_epi8(low, ctrlZ), _mm256_cmpeq_epi8(high, ctrlZ)));
  }
  return {_mm256_testz_si256(crSeen, crSeen) == 0, _mm256_testz_si256(ctrlZSeen, ctrlZSeen) == 0};
}
#endif

// The marks of the bytes equal to `byte` among the 64 at `data`.
uint64_t MarkBytes(const char* data, char byte) {
  uint64_t marks = 0;
#ifdef __SSE2__
  const __m128i wanted = _mm_set1_epi8(byte);
  for (std::size_t part = 0; part < 64; part += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + part));
    marks |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))}
             << part;
  }
#else
  for (std::size_t i = 0; i < 64; ++i) {
    marks |= uint64_t{data[i] == byte} << i;
  }
#endif
  return marks;
}

// True when every CR among the `size` bytes at `data` stands right before
// an LF of newlines[] (a CR at the very end has none).
bool EveryCrBeforeLf(const char* data, std::size_t size, const uint64_t* newlines) {
  const std::size_t words = (size + 63) / 64;
  for (std::size_t word = 0; word < words; ++word) {
    uint64_t crs = MarkBytes(data + word * 64, '\r');
    if (word == size / 64) {
      crs &= (uint64_t{1} << (size % 64)) - 1;
    }
    const uint64_t nextLf = word + 1 < words ? newlines[word + 1] << 63 : 0;
    if ((crs & ~((newlines[word] >> 1) | nextLf)) != 0) {
      return false;
    }
  }
  return true;
}

// Marks every LF of the `size` bytes at `data` in newlines[] and tells what
// else they hold. Reads whole blocks of 64 bytes, up to 63 bytes past the
// data; marks past it are cleared.
ChunkKind MarkNewlines(const char* data, std::size_t size, uint64_t* newlines) {
  SpecialBytes special;
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasAvx2()) {
    special = MarkNewlinesAvx2(data, size, newlines);
  } else
#endif
  {
    special.cr = FindByte(data, data + size, '\r') != nullptr;
    special.ctrlZ = FindByte(data, data + size, kCtrlZ) != nullptr;
    for (std::size_t block = 0; block < size && !special.ctrlZ; block += 64) {
      newlines[block / 64] = MarkBytes(data + block, '\n');
    }
  }
  if (special.ctrlZ) {
    return ChunkKind::kOther;
  }
  if (size % 64 != 0) {
    newlines[size / 64] &= (uint64_t{1} << (size % 64)) - 1;
  }
  if (!special.cr) {
    return ChunkKind::kPlain;
  }
  return EveryCrBeforeLf(data, size, newlines) ? ChunkKind::kCrLf : ChunkKind::kOther;
}

// Makes the next part of the file current. False at the end of the data.
bool Refill(DosTextIn& in) {
  if (in.ended || (in.file == nullptr && in.pieces.empty())) {
    in.ended = true;
    return false;
  }
  std::size_t got = 0;
  if (in.file == nullptr) {
    got = in.pieces.copy(in.chunk,
                         in.pieceSize < kStreamBufferSize ? in.pieceSize : kStreamBufferSize);
    in.pieces.remove_prefix(got);
  } else {
    got = std::fread(in.chunk, 1, kStreamBufferSize, in.file);
  }
  if (got == 0) {
    in.ended = true;  // end of file, or a read error: both end the scan
    return false;
  }
  in.next = in.chunk;
  in.end = in.chunk + got;
  const ChunkKind kind = MarkNewlines(in.chunk, got, in.newlines);
  in.chunkIsPlain = kind == ChunkKind::kPlain;
  in.newlinesMarked = kind != ChunkKind::kOther;
  in.chunkHasCrLf = kind == ChunkKind::kCrLf;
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
  if (gMemoryFiles != nullptr) {
    if (!gMemoryFiles->ini || std::strcmp(name, "zp5.ini") != 0) {
      return false;
    }
    const std::string& ini = *gMemoryFiles->ini;
    if (gMemoryFiles->iniPiece != 0) {
      in.pieces = ini;
      in.pieceSize = gMemoryFiles->iniPiece;
      in.next = in.end = in.chunk;
    } else {
      in.next = ini.data();
      in.end = in.next + ini.size();
      ClassifyChunk(in);
    }
  } else {
    in.file = std::fopen(name, "r+b");
    if (in.file == nullptr) {
      return false;
    }
    in.next = in.end = in.chunk;
  }
  in.isOpen = true;
  in.ended = false;
  return true;
}

bool GetDosLine(DosTextIn& in, std::string_view& line) {
  in.line.clear();
  bool pieced = false;  // the line is being put together in in.line
  for (;;) {
    if (in.next == in.end && (in.ended || !Refill(in))) {
      line = in.line;
      return pieced && !in.line.empty();
    }
    const char* newline = FindByte(in.next, in.end, '\n');
    const char* stop = newline != nullptr ? newline + 1 : in.end;
    if (in.chunkIsPlain) {
      if (newline != nullptr && !pieced) {
        line = std::string_view(in.next, static_cast<std::size_t>(stop - in.next));
        in.next = stop;
        return true;
      }
      in.line.append(in.next, stop);
    } else {
      const char* ctrlZ = FindByte(in.next, stop, kCtrlZ);
      if (ctrlZ != nullptr) {
        AppendWithoutCr(in.line, in.next, ctrlZ);
        in.next = in.end;
        in.ended = true;
        line = in.line;
        return !in.line.empty();
      }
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
  if (in.file != nullptr) {
    (void)std::fclose(in.file);  // opened for reading only in practice: nothing to lose
  }
  in.file = nullptr;
  in.isOpen = false;
  in.ended = true;
  in.pieces = {};
  in.next = in.end = nullptr;
  in.newlinesMarked = false;
  in.chunkHasCrLf = false;
  in.line.clear();
}

namespace {

#ifdef _WIN32
std::FILE* CreateHostFile(const std::string& name, const char* protectedName) {
  std::error_code ec;
  if (std::filesystem::equivalent(name, protectedName, ec) && !ec) {
    return nullptr;
  }
  return std::fopen(name.c_str(), "wb");
}
#else
// Opens without truncating first, so that the identity with the protected
// file is checked on the very file that will be written.
std::FILE* CreateHostFile(const std::string& name, const char* protectedName) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return nullptr;
  }
  struct stat opened {};
  struct stat guarded {};
  const bool known = ::fstat(fd, &opened) == 0;
  if (!known || (::stat(protectedName, &guarded) == 0 && opened.st_dev == guarded.st_dev &&
                 opened.st_ino == guarded.st_ino)) {
    ::close(fd);
    return nullptr;
  }
  // An empty file is left untruncated: on ext4 a truncation to zero makes
  // the close wait for the new data to be allocated on disk.
  if (S_ISREG(opened.st_mode) && opened.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
  }
  return file;
}
#endif

// "./zp5.ini" and "zp5.ini" name the same memory file.
bool SameMemoryName(std::string_view name, std::string_view other) {
  while (name.substr(0, 2) == "./") {
    name.remove_prefix(2);
  }
  return name == other;
}

void WriteOut(DosTextOut& out, const char* bytes, std::size_t size) {
  if (out.failed || size == 0) {
    return;
  }
  if (out.file == nullptr) {
    if (gMemoryFiles == nullptr || gMemoryFiles->outWriteFails) {
      out.failed = true;
    } else {
      gMemoryFiles->out.append(bytes, size);
    }
  } else if (std::fwrite(bytes, 1, size, out.file) != size) {
    out.failed = true;
  }
}

void FlushOut(DosTextOut& out) {
  WriteOut(out, out.buffer, out.used);
  out.used = 0;
}

void PutBytes(DosTextOut& out, const char* bytes, std::size_t size) {
  if (size > kStreamBufferSize - out.used) {
    FlushOut(out);
    if (size >= kStreamBufferSize) {
      WriteOut(out, bytes, size);
      return;
    }
  }
  std::memcpy(out.buffer + out.used, bytes, size);
  out.used += size;
}

}  // namespace

bool CreateDosTextOut(DosTextOut& out, const std::string& name, const char* protectedName) {
  out.file = nullptr;
  out.isOpen = false;
  out.failed = false;
  out.used = 0;
  if (name.empty() || name.find('\0') != std::string::npos) {
    return false;
  }
  if (gMemoryFiles != nullptr) {
    if (gMemoryFiles->outOpenFails || SameMemoryName(name, protectedName)) {
      return false;
    }
    gMemoryFiles->outName = name;
    gMemoryFiles->out.clear();
  } else {
    out.file = CreateHostFile(name, protectedName);
    if (out.file == nullptr) {
      return false;
    }
    // The stream has its own buffer; should this fail, stdio buffers too,
    // and every failure still shows at the flush and the close.
    (void)std::setvbuf(out.file, nullptr, _IONBF, 0);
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

namespace {

constexpr std::size_t kWord = sizeof(uint64_t);

// The keyed lines of one marked chunk, for PutDosLineValues: from the line
// at `start`, each line whose first bytes match keyWord under keyMask has the
// value after its `keySize` key bytes copied to buffer + used, in whole
// 32-byte blocks (the bytes past a value are overwritten by the next one or
// lie past the used part); with kCrLf a CR before the LF is dropped.
// Returns the start of the first line left: one that is not keyed, or one
// that goes on past the chunk.
template <bool kCrLf>
[[gnu::always_inline]] inline std::size_t CopyKeyedValues(
    const char* chunk, const uint64_t* newlines, std::size_t size, std::size_t start,
    std::size_t keySize, uint64_t keyWord, uint64_t keyMask, char* buffer, std::size_t& used) {
  constexpr std::size_t kCopyBlock = 32;
  const std::size_t words = (size + 63) / 64;
  std::size_t word = start / 64;
  uint64_t marks = newlines[word] & (~uint64_t{0} << (start % 64));
  for (;;) {
    while (marks == 0) {
      if (++word == words) {
        return start;
      }
      marks = newlines[word];
    }
    uint64_t first = 0;
    std::memcpy(&first, chunk + start, kWord);  // past the data: slack, and no match
    if ((first & keyMask) != keyWord) {
      return start;
    }
    const std::size_t newline = word * 64 + static_cast<std::size_t>(std::countr_zero(marks));
    marks &= marks - 1;
    const char* const value = chunk + start + keySize;
    const std::size_t length = newline + 1 - (start + keySize);
    std::size_t copied = 0;
    do {  // a value holds at least its LF
      std::memcpy(buffer + used + copied, value + copied, kCopyBlock);
      copied += kCopyBlock;
    } while (copied < length);
    if (kCrLf && chunk[newline - 1] == '\r') {  // inside the value: a key holds no CR
      buffer[used + length - 2] = '\n';
      used -= 1;
    }
    used += length;
    start = newline + 1;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loop with the copies in single AVX2 moves.
template <bool kCrLf>
__attribute__((target("avx2"))) std::size_t CopyKeyedValuesAvx2(
    const char* chunk, const uint64_t* newlines, std::size_t size, std::size_t start,
    std::size_t keySize, uint64_t keyWord, uint64_t keyMask, char* buffer, std::size_t& used) {
  return CopyKeyedValues<kCrLf>(chunk, newlines, size, start, keySize, keyWord, keyMask, buffer,
                                used);
}
#endif

}  // namespace

void PutDosLineValues(DosTextIn& in, std::string_view key, DosTextOut& out) {
  if (kNewline.size() != 1 || !in.newlinesMarked || in.next == in.end || key.empty() ||
      key.size() > kWord) {
    return;
  }
  // The key as one masked word, compared with the first 8 bytes of a line
  // (the LF ending the data never matches a key, which holds none).
  char keyBytes[kWord] = {};
  unsigned char maskBytes[kWord] = {};
  for (std::size_t i = 0; i < key.size(); ++i) {
    keyBytes[i] = key[i];
    maskBytes[i] = 0xff;
  }
  uint64_t keyWord = 0;
  uint64_t keyMask = 0;
  std::memcpy(&keyWord, keyBytes, kWord);
  std::memcpy(&keyMask, maskBytes, kWord);

  const char* const chunk = in.chunk;
  const auto size = static_cast<std::size_t>(in.end - chunk);
  const auto start = static_cast<std::size_t>(in.next - chunk);
  // The values copied from here on take at most the rest of the chunk, and
  // the last copy 31 bytes of slack: with that much room no line needs a check.
  if (kStreamBufferSize - out.used < size - start) {
    FlushOut(out);
  }
  std::size_t used = out.used;  // kept apart: the copies may alias out's members
  std::size_t left = 0;
  const bool crLf = in.chunkHasCrLf;
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasAvx2()) {
    left = crLf ? CopyKeyedValuesAvx2<true>(chunk, in.newlines, size, start, key.size(), keyWord,
                                            keyMask, out.buffer, used)
                : CopyKeyedValuesAvx2<false>(chunk, in.newlines, size, start, key.size(), keyWord,
                                             keyMask, out.buffer, used);
  } else
#endif
  {
    left = crLf ? CopyKeyedValues<true>(chunk, in.newlines, size, start, key.size(), keyWord,
                                        keyMask, out.buffer, used)
                : CopyKeyedValues<false>(chunk, in.newlines, size, start, key.size(), keyWord,
                                         keyMask, out.buffer, used);
  }
  in.next = chunk + left;
  out.used = used;
}

bool CloseDosTextOut(DosTextOut& out) {
  if (!out.isOpen) {
    return !out.failed;
  }
  FlushOut(out);
  if (out.file != nullptr) {
    if (std::fflush(out.file) != 0) {
      out.failed = true;
    }
    if (std::fclose(out.file) != 0) {
      out.failed = true;
    }
  }
  out.file = nullptr;
  out.isOpen = false;
  return !out.failed;
}

namespace {

// cppcheck-suppress constParameter ; written through by fwrite, only compared on Windows
void PutConsole(std::FILE* stream, std::string* memory, std::string_view text) {
  if (gMemoryFiles != nullptr) {
    memory->append(text);
    return;
  }
#ifdef _WIN32
  // One WriteFile for the whole text, past the C runtime: msvcrt hands a
  // console its bytes one at a time, and a UTF-8 console (chcp 65001) then
  // decodes each byte on its own and shows replacement characters. The bytes
  // go out as they stand, also into a file or a pipe.
  const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  while (!text.empty() && handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) == 0 ||
        written == 0) {
      return;  // nothing to report the failure on: the exit status still tells
    }
    text.remove_prefix(written);
  }
#else
  // A console that cannot be written to leaves nothing to report the
  // failure on: the exit status still tells.
  (void)std::fwrite(text.data(), 1, text.size(), stream);
  (void)std::fflush(stream);
#endif
}

}  // namespace

void PutStdout(std::string_view text) {
  PutConsole(stdout, gMemoryFiles != nullptr ? &gMemoryFiles->stdoutText : nullptr, text);
}

void PutStderr(std::string_view text) {
  PutConsole(stderr, gMemoryFiles != nullptr ? &gMemoryFiles->stderrText : nullptr, text);
}

void PutStderrLine(std::string_view text) {
  PutStderr(text);
  PutStderr(kNewline);
}

bool ConsoleUsesCp866() {
#ifdef _WIN32
  return GetConsoleOutputCP() == 866;
#else
  const char* locale = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = std::getenv(variable);
    if (locale != nullptr && *locale != '\0') {
      break;
    }
  }
  if (locale == nullptr) {
    return false;
  }
  const char* codeset = std::strchr(locale, '.');
  if (codeset == nullptr) {
    return false;
  }
  std::string name;  // lower case, letters and digits only: "IBM-866" -> "ibm866"
  for (const char* p = codeset + 1; *p != '\0' && *p != '@'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (std::isalnum(c) != 0) {
      name += static_cast<char>(std::tolower(c));
    }
  }
  return name == "cp866" || name == "ibm866" || name == "866" || name == "csibm866";
#endif
}

}  // namespace zp5
