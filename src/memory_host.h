// Runs of zp5 in memory: a host whose configuration, output and console are
// strings, for the unit tests, the reproducibility test, the fuzzers, the
// benchmarks and the browser build. Also the output's line ends as this host
// writes them.
#ifndef ZP5_MEMORY_HOST_H
#define ZP5_MEMORY_HOST_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dos_text.h"
#include "host.h"

namespace zp5 {

/// The files and the console of one run, before and after it.
struct MemoryFiles {
  std::optional<std::string> ini;          ///< bytes of the configuration; nullopt: no such file
  std::size_t iniPiece = 0;                ///< nonzero: each read gives at most this many bytes,
                                           ///< as a pipe may
  std::optional<std::size_t> readFailsAt;  ///< reads give the bytes before this offset,
                                           ///< and the read at it fails
  int failingOpen = 0;                     ///< nonzero: this open of the configuration (1, 2) fails
  bool readsInterrupted = false;    ///< each read is interrupted by a signal once before it reads
  bool outOpenFails = false;        ///< the output file cannot be created
  bool outWriteFails = false;       ///< every write to the output fails
  std::optional<bool> cp866;        ///< the console's character set; nullopt: the locale's
  std::size_t outNameLimit = 4095;  ///< the longest output name the host takes, on every target
  bool emptyFolder = false;         ///< the folder holds zp5.ini alone: an output name through a
                             ///< folder inside it, or naming a folder, fails (empty_folder.h)
  std::optional<std::string> outName;  ///< name the output was created under
  std::string out;                     ///< bytes written to the output
  std::string stdoutText;
  std::string stderrText;
  int consoleWrites = 0;             ///< writes to standard output and standard error
  bool consoleWhileOutOpen = false;  ///< a console write came while the output was open
};

/// A host over `files`: the configuration is files.ini under whatever name
/// it is opened by; an output name is the configuration's own when it names
/// `protectedName`, also through leading "./".
class MemoryHost final : public Host {
 public:
  explicit MemoryHost(MemoryFiles& files) : files_(files) {}

  bool OpenInput(const char* name) override;
  ReadResult ReadInput(char* buffer, std::size_t size) override;
  void CloseInput() override;
  bool CreateOutput(const std::string& name, const char* protectedName) override;
  bool WriteOutput(const char* bytes, std::size_t size) override;
  bool CloseOutput() override;
  void WriteToConsole(ConsoleStream stream, std::string_view text) override;
  bool ConsoleUsesCp866() override;
  std::size_t OutputNameLimit() override;

 private:
  MemoryFiles& files_;
  std::size_t readOffset_ = 0;
  bool interrupted_ = false;  ///< the read about to be made was interrupted already
  bool outOpen_ = false;
  int opens_ = 0;
};

/// One whole run over `files`; returns the exit status.
int RunZP5InMemory(MemoryFiles& files);

/// The result of RunInMemory.
struct MemoryRun {
  int status = 0;
  MemoryFiles files;
};

/// A whole run over a copy of `files`.
MemoryRun RunInMemory(MemoryFiles files);

/// A whole run over the configuration `ini`, read in pieces of `piece`
/// bytes at most (0: in chunks of the stream's own size).
MemoryRun RunInMemory(std::string_view ini, std::size_t piece = 0);

/// `lfText` with each "\n" written as the host's line end (CR LF on Windows).
std::string WithHostLineEnds(std::string_view lfText);

}  // namespace zp5

#endif  // ZP5_MEMORY_HOST_H
