#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "util/windows_names.h"

// Which files the package folder gathers, in which order, and how each one's presence is tested.
// The gathering executes this plan and the dry run prints it, so the two can never disagree.
namespace parvelox {

struct GatherStep {
  std::string text;     // the field's or row's text, a relative path taken from the package
                        // file's folder, as the copy takes it
  bool presenceTested;  // false for the .pex: its text is copied without a test of its own
};

// The .pex, the description file, the icon, then every row in list order; a field or row that
// is "" names no file and has no step. A later file of the same name wins in the folder.
std::vector<GatherStep> PlanGathering(const Session& session);

// Whether the step's presence test passes: the text as it stands, quotes and all, names a file
// or folder (a .pex always passes; its copy decides).
bool PassesPresenceTest(const GatherStep& step);

// Why a step's file did not reach the package folder.
enum class GatherProblem {
  kNone,
  kNotFound,      // nothing at the path, or its presence test failed
  kFolder,        // a folder
  kNotPlainFile,  // a FIFO, device or socket
  kCannotRead,
  kChangedWhileCopied,  // its size or time changed while it was read, or it read short
  kUnusableName,        // a name Windows reads as a path or cannot hold
  kDiskFull,
  kCannotWrite,  // the copy in the package folder could not be made
};

struct GatherMiss {
  std::string text;  // the step's text
  GatherProblem problem = GatherProblem::kNone;
  WindowsNameFault nameFault = WindowsNameFault::kNone;  // for kUnusableName
};

// The plain files in a package folder and in its subfolders (links followed), found by one scan
// of it, so that a check of many steps need not examine the folder once per name.
class PackageFolderListing {
 public:
  struct File {
    std::string path;        // relative to the folder, as the system spells it
    bool direct = false;     // directly in the folder: the path is its name
    bool temporary = false;  // a temporary file of the tool (platform::IsTemporaryFileName)
  };

  // A folder that cannot be read, or a part of it, adds no files.
  explicit PackageFolderListing(const std::string& packageDir);

  const std::vector<File>& Files() const { return files_; }
  // The position in Files() of the file at this relative path, or Files().size() when none.
  std::size_t Find(std::string_view path) const;
  // A plain file of this name directly in the folder when it was scanned.
  bool HoldsPlainFile(std::string_view name) const;

 private:
  // Open addressing over positions in files_, at most half full: one slot of 8 bytes per file
  // where a set of the paths would spend a node each and a lookup would visit it.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t file = 0;  // kNoFile when empty
  };
  std::vector<File> files_;
  std::vector<Slot> slots_;
};

// What keeps the step's file out of `packageDir` before anything is copied: its presence test,
// then its unquoted text (a readable plain file), its bare name, and what stands at that name in
// the folder (a folder, FIFO, device or socket, also behind a link, is never replaced). kNone:
// only the copy itself can still fail. The gathering and the dry run both judge by it. A name
// that `listing` holds as a plain file stands for a plain file there without being examined
// again.
GatherMiss CheckGatherStep(const GatherStep& step, const std::string& packageDir,
                           const PackageFolderListing* listing = nullptr);

// The step's text followed by its reason in Japanese: "text（見つかりません）".
std::string GatherMissLine(const GatherMiss& miss);

// "以下のファイルをパッケージフォルダに集められませんでした" and one GatherMissLine per file, lines
// joined with kLineBreak.
std::string NotGatheredText(const std::vector<GatherMiss>& missed);

}  // namespace parvelox
