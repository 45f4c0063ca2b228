#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Runs the independent LHA extractors installed on the machine (lhasa, 7-Zip, bsdtar) so that
// tests can check what they make of an archive.
namespace parvelox::testing {

// Every file and folder under a root: relative path (folders end in "/") -> bytes ("" for
// folders). Names are kept as the raw bytes on disk.
using FileTree = std::map<std::string, std::string>;
FileTree ReadTree(const std::filesystem::path& root);

struct ProcessResult {
  int exitCode = -1;   // -1 when the program could not be started or did not exit normally
  std::string output;  // standard output, then standard error
};
// Runs a program found on PATH, in the C.UTF-8 locale, and waits for it.
ProcessResult RunProcess(const std::vector<std::string>& argv);

enum class Extractor { kLhasa, kSevenZip, kBsdtar };
inline constexpr Extractor kAllExtractors[] = {Extractor::kLhasa, Extractor::kSevenZip,
                                               Extractor::kBsdtar};
const char* NameOf(Extractor extractor);

struct Extraction {
  ProcessResult extract;  // the extracting run
  ProcessResult test;     // the extractor's own integrity test ("t"); bsdtar lists instead
  FileTree tree;          // what the extraction left in its folder
};
// Extracts `archive` into the empty folder `into` and runs the extractor's test of it.
Extraction ExtractWith(Extractor extractor, const std::filesystem::path& archive,
                       const std::filesystem::path& into);

// `utf8` in CP932, with iconv's converter (independent of the one under test).
std::string Cp932Of(const std::string& utf8);
// The tree with each name converted from UTF-8 to CP932, as lhasa writes names: raw bytes.
FileTree NamesAsCp932(const FileTree& tree);

}  // namespace parvelox::testing
