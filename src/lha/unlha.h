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
  kUnlhaNotReadBack = 8,      // the archive written does not decode to the files packed
};

// The built-in LHA archiver, reading the command line the archive command builds:
//   a ARCHIVE -x1r2a2 FOLDER/ *.*              every file under FOLDER, subfolders included
//   a ARCHIVE -x1r2a2 FOLDER/ NAME [NAME ...]  the files of these names directly in FOLDER
// An argument holding a blank or a double quote is put in double quotes, and a double quote in
// it is written twice. Writes a level-2 archive to a temporary file beside ARCHIVE, reads it back
// (every header's CRC, every member decoded and its data CRC compared) and renames it onto ARCHIVE
// only when it is whole: whatever stood at ARCHIVE stays as it was on every other way out. The
// tool's own temporary files (platform/atomic_file.h) are never packed by "*.*". `output`
// receives a short NUL-terminated summary, never more than `outputSize` bytes. Returns an
// UnlhaResult.
int Unlha(const char* commandLine, char* output, std::uint32_t outputSize);

}  // namespace parvelox::lha
