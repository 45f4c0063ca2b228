/*
 * Unpacks an archive with a real command-line extractor and returns the results of the extraction
 * and of a second testing or listing run, plus the unpacked files as a map from relative path to
 * bytes. Such maps can be compared directly, and NamesAsCp932 converts the names where a test
 * needs them in CP932.
 */
#include "support/extractors.h"

#include <iconv.h>

#include <stdexcept>

#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace parvelox::testing {

namespace fs = std::filesystem;

std::string Cp932Of(const std::string& utf8) {
  iconv_t converter = ::iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 in iconv");
  std::string in = utf8;
  // CP932 uses at most two bytes per character and UTF-8 at least one, so this is always large
  // enough. For ア, three bytes in, the buffer has 10 bytes; iconv writes 2, leaves outLeft at 8,
  // and the string is cut to 2.
  std::string out(in.size() * 2 + 4, '\0');
  char* inPointer = in.data();
  char* outPointer = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t converted = ::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  ::iconv_close(converter);
  // Checked after iconv_close so that the converter is released before the exception.
  if (converted == static_cast<std::size_t>(-1)) throw std::runtime_error("not CP932: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

FileTree ReadTree(const fs::path& root) {
  FileTree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    // The slash keeps an empty folder apart from an empty file.
    if (it->is_directory())
      tree[relative + "/"] = "";
    else
      tree[relative] = ReadBytes(it->path());
  }
  return tree;
}

ProcessResult RunProcess(const std::vector<std::string>& argv) {
  ProgramOptions options;
  options.env = {{"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}};
  const ProgramResult run = RunProgram(argv, options);
  return {run.status, run.out + run.err};
}

const char* NameOf(Extractor extractor) {
  switch (extractor) {
    case Extractor::kLhasa:
      return "lhasa";
    case Extractor::kSevenZip:
      return "7z";
    case Extractor::kBsdtar:
      return "bsdtar";
  }
  return "?";
}

Extraction ExtractWith(Extractor extractor, const fs::path& archive, const fs::path& into) {
  // bsdtar's -C needs an existing folder. It should be empty, since ReadTree returns whatever lies
  // in it, even after a failed extraction.
  fs::create_directories(into);
  const std::string a = archive.string();
  const std::string dir = into.string();
  Extraction extraction;
  switch (extractor) {
    case Extractor::kLhasa:
      extraction.extract = RunProcess({"lhasa", "-xfw=" + dir, a});
      extraction.test = RunProcess({"lhasa", "t", a});
      break;
    case Extractor::kSevenZip:
      extraction.extract = RunProcess({"7z", "x", "-y", "-o" + dir, a});
      extraction.test = RunProcess({"7z", "t", a});
      break;
    case Extractor::kBsdtar:
      extraction.extract = RunProcess({"bsdtar", "-xf", a, "-C", dir});
      extraction.test = RunProcess({"bsdtar", "-tvf", a});
      break;
  }
  extraction.tree = ReadTree(into);
  return extraction;
}

FileTree NamesAsCp932(const FileTree& tree) {
  FileTree converted;
  for (const auto& [name, bytes] : tree) converted[Cp932Of(name)] = bytes;
  return converted;
}

}  // namespace parvelox::testing
