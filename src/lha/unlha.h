#pragma once

#include <cstdint>

namespace parvelox::lha {

// Result numbers of Unlha.
enum UnlhaResult : int {
  kUnlhaOk = 0,
  kUnlhaBadCommandLine = 1,   // the command, a switch or the pattern is not understood
  kUnlhaFolderNotFound = 2,   // the base folder does not exist or is not a folder
  kUnlhaCannotReadFile = 3,   // a file of the folder cannot be read
  kUnlhaNameNotShiftJis = 4,  // a name that Shift_JIS (CP932) cannot represent
  kUnlhaCannotWrite = 5,      // the archive cannot be created or written
  kUnlhaDiskFull = 6,         // no space left for the archive
  kUnlhaBadWindowsName = 7,   // a name Windows reads as a path or cannot hold
};

// The built-in LHA archiver, reading the command line the archive command builds:
//   a ARCHIVE -x1r2a2 FOLDER/ *.*
// (arguments holding blanks in double quotes). Writes a level-2 archive of every file under
// FOLDER, to a temporary file beside ARCHIVE that is renamed when complete; the tool's own
// temporary files (platform/atomic_file.h) are never packed. `output` receives a
// short NUL-terminated summary, never more than `outputSize` bytes. Returns an UnlhaResult.
int Unlha(const char* commandLine, char* output, std::uint32_t outputSize);

}  // namespace parvelox::lha
