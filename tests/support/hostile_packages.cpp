/*
 * Builds a table of troublesome package files, each with the messages and status expected of the
 * batch run and of the window, and the folder tree they are tried in. HostileScene's constructor
 * lays out the sources, the package folder and an old archive; WriteHostilePackageFile then runs a
 * row's arrange step, asks it for its lines and stores them in the row's encoding. Rows hold
 * functions instead of finished texts, because paths and messages depend on the scene. Asking a
 * scene for a source path can also create that file, so building the lines puts the listed files
 * on disk.
 */
#include "support/hostile_packages.h"

#include <stdexcept>
#include <utility>

#include "lha/unlha.h"
#include "platform/native_path.h"
#include "platform/shift_jis.h"
#include "util/path_text.h"

namespace parvelox::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCrLf = "\r\n";

// Joins with CR LF between the lines and none after the last. The break is added only once there
// is text, so an empty first line would leave no trace.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : kCrLf) + line;
  return text;
}

// The package file as the window writes it, with these .pex, description file and rows.
std::string PackageLines(const HostileScene& scene, const std::string& pex,
                         const std::string& readme, const std::vector<std::string>& rows) {
  // N counts the .pex as file 1, so the rows are numbered from 2: two rows give N=3 and the keys 2
  // and 3. Breaks are a bare "\n" here and become CR LF when the file is written.
  std::string lines = "[INSTALL]\nTITLE=スターハンター\nVERSION=1.02\nREADME=" + readme +
                      "\nICON=" + scene.Source("icon.pid") + "\n[FILES]\nPEX=" + pex +
                      "\nN=" + std::to_string(rows.size() + 1) + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i)
    lines += std::to_string(i + 2) + "=" + rows[i] + "\n";
  return lines;
}

// A package with nothing wrong in its values. Rows that use it unchanged get their trouble from
// the file's name, its encoding or the state of the package folder.
std::string PlainPackage(const HostileScene& scene) {
  return PackageLines(scene, scene.Source("game.pex"), scene.Source("ReadMe.TXT"),
                      {scene.Source("data/STAGE1.DAT")});
}

// Takes its name from the package file but lies in the package folder: game.pvx gives
// pkg/game.qvi.
std::string InfoFileOf(const HostileScene& scene) {
  return scene.PackageDir() + "/" + StripExtension(FileNameOf(scene.PackageFile())) + ".qvi";
}

std::string InfoMadeText(const HostileScene& scene) {
  return Lines({InfoFileOf(scene), "ファイルを作成しました",
                "また、以下のディレクトリ下に必要なファイルを集めました", scene.PackageDir()});
}

// What the two commands tell when they succeed; pkg/earlier.dat is no file of the package, so
// the archive command names it after its result.
std::vector<std::string> MadeMessages(const HostileScene& scene) {
  return {InfoMadeText(scene), Lines({scene.Archive(), "アプリ格納書庫が作成されました"}),
          EarlierRunNotPackedText()};
}

// `line` is the path of the clashing file followed by the reason in full-width brackets.
std::string ClashText(const std::string& line) {
  return Lines(
      {"以下のファイルはパッケージの中でほかのファイルと名前が重なるので、何も書き込みませ"
       "んでした",
       line});
}

std::string BadNameText(const HostileScene& scene, const std::string& reason) {
  return Lines({scene.PackageFile(),
                "は Windows で使えない名前なのでパッケージファイルにできません", reason});
}

// Every step of the window refuses a name it cannot use with one message: the start dialog's OK,
// then each command (the load tells nothing).
std::vector<std::string> RefusedAtEveryStep(const std::string& text) { return {text, text, text}; }
// A clash is judged on the description, which the start dialog has not seen yet.
std::vector<std::string> RefusedByEachCommand(const std::string& text) { return {text, text}; }

// The path appears twice because the archive to be written and the listed file are the same file.
std::string ListedArchiveText(const HostileScene& scene) {
  return Lines(
      {scene.Archive(), "はパッケージのファイル（" + scene.Archive() + "）なので書庫にできません"});
}

const std::string kUtf8Advice =
    "UTF-8 のまま使うにはファイルの先頭に BOM (EF BB BF) を付け、そうでなければ Shift_JIS "
    "で保存し直してください";

// Sets only the description and the name; a field that a row does not set keeps the default from
// HostilePackage.
HostilePackage NewRow(std::string what, std::string packageName) {
  HostilePackage row;
  row.what = std::move(what);
  row.packageName = std::move(packageName);
  return row;
}

std::vector<HostilePackage> MakeTable() {
  std::vector<HostilePackage> rows;
  {
    HostilePackage row = NewRow("a listed file named like the information file", "game");
    // Gathering would put this source at pkg/game.qvi, the very path of the information file.
    row.lines = [](const HostileScene& s) {
      return PackageLines(s, s.Source("game.pex"), s.Source("ReadMe.TXT"),
                          {s.Source("data/STAGE1.DAT"), s.Source("game.qvi")});
    };
    row.batchStatus = 1;
    row.batchError = [](const HostileScene& s) {
      return ClashText(s.Source("game.qvi") + "（情報ファイル「game.qvi」と同じ名前です）");
    };
    // `row` is copied when this line runs, so batchError must be set before it: an earlier copy
    // would hold an empty function, and calling that throws. A capture by reference would dangle
    // once the block ends.
    row.windowMessages = [row](const HostileScene& s) {
      return RefusedByEachCommand(row.batchError(s));
    };
    rows.push_back(row);
  }
  {
    HostilePackage row =
        NewRow("a .pex named like the information file but for letter case", "game");
    // Here the clash comes from the .pex itself; the list of rows is empty, so N is 1.
    row.lines = [](const HostileScene& s) {
      return PackageLines(s, s.Source("GAME.QVI"), s.Source("ReadMe.TXT"), {});
    };
    row.batchStatus = 1;
    row.batchError = [](const HostileScene& s) {
      return ClashText(s.Source("GAME.QVI") +
                       "（情報ファイル「game.qvi」と大文字・小文字しか違わない名前です）");
    };
    row.windowMessages = [row](const HostileScene& s) {
      return RefusedByEachCommand(row.batchError(s));
    };
    rows.push_back(row);
  }
  {
    HostilePackage row =
        NewRow("a description file and a row whose names differ in letter case only", "game");
    row.lines = [](const HostileScene& s) {
      return PackageLines(s, s.Source("game.pex"), s.Source("READ.TXT"),
                          {s.Source("data/STAGE1.DAT"), s.Source("data/Read.txt")});
    };
    row.batchStatus = 1;
    // The row is named as the offender and the description file as the one it collides with, so
    // the order of the two paths matters.
    row.batchError = [](const HostileScene& s) {
      return ClashText(s.Source("data/Read.txt") + "（" + s.Source("READ.TXT") +
                       " と大文字・小文字しか違わない名前です）");
    };
    row.windowMessages = [row](const HostileScene& s) {
      return RefusedByEachCommand(row.batchError(s));
    };
    rows.push_back(row);
  }
  {
    HostilePackage row = NewRow("rows the list refuses at load", "game");
    // The five rows get the keys 2 to 6. Key 2 is fine; 3 repeats its name in other letter case, 4
    // is a device name despite its extension, 5 holds a tab and 6 ends in a period.
    row.lines = [](const HostileScene& s) {
      return PackageLines(
          s, s.Source("game.pex"), s.Source("ReadMe.TXT"),
          {s.Source("data/STAGE1.DAT"), "/elsewhere/Stage1.dat", s.Source("aux.txt"),
           s.Source("tab\tname.dat", false), s.Source("data/..", false)});
    };
    row.batchStatus = 1;
    // The batch run puts all four refusals into one message, each with its key in the list, and
    // writes nothing.
    row.batchError = [](const HostileScene& s) {
      return Lines(
          {s.PackageFile(), "の次の値をそのままには読み込めないので、何も書き込まずに終了します",
           "[FILES] 3 /elsewhere/Stage1.dat（同名のファイルが既に登録されています）",
           "[FILES] 4 " + s.Source("aux.txt") + "（名前が Windows の予約されたデバイス名です）",
           "[FILES] 5 " + s.Source("tab\tname.dat", false) + "（名前に制御文字があります）",
           "[FILES] 6 " + s.Source("data/..", false) + "（名前がピリオドか空白で終わっています）"});
    };
    // The window drops each bad row with a message of its own and carries on with the rest, so
    // four messages come before the three of a successful run.
    row.windowMessages = [](const HostileScene& s) {
      std::vector<std::string> messages{
          Lines({"/elsewhere/Stage1.dat", "は同名のファイルが既に登録されているので除外しました"}),
          Lines({s.Source("aux.txt"), "は Windows で使えない名前なので除外しました",
                 "名前が Windows の予約されたデバイス名です"}),
          Lines({s.Source("tab\tname.dat", false), "は Windows で使えない名前なので除外しました",
                 "名前に制御文字があります"}),
          Lines({s.Source("data/..", false), "は Windows で使えない名前なので除外しました",
                 "名前がピリオドか空白で終わっています"})};
      for (const std::string& made : MadeMessages(s)) messages.push_back(made);
      return messages;
    };
    row.windowWrites = true;
    rows.push_back(row);
  }
  {
    HostilePackage row = NewRow("a NUL inside a value", "game");
    row.lines = [](const HostileScene& s) {
      std::string lines = PlainPackage(s);
      const std::string title = "TITLE=スター";
      // The NUL lands in the middle of the title, after "スター" and before "ハンター". It is built with
      // a count, because "\0" passed as a C string would be empty.
      lines.insert(lines.find(title) + title.size(), std::string(1, '\0'));
      return lines;
    };
    row.batchStatus = 1;
    row.batchError = [](const HostileScene& s) {
      return Lines({s.PackageFile(),
                    "の次の値をそのままには読み込めないので、何も書き込まずに終了します",
                    "[INSTALL] TITLE (NUL 文字のところで切れています)"});
    };
    // The window takes a file holding a NUL byte for no package file at all.
    row.windowMessages = [](const HostileScene& s) {
      return std::vector<std::string>{
          Lines({s.PackageFile(), "はパッケージファイルではありません"})};
    };
    // The refusal comes when the file is opened, so the single message above is all the window
    // tells.
    row.windowRefusesToOpen = true;
    rows.push_back(row);
  }
  {
    HostilePackage row = NewRow("a package folder that is a symbolic link", "game");
    row.lines = PlainPackage;
    // Moves the real folder, with earlier.dat in it, out of the work folder and leaves a link
    // under its old name, so PackageDir() still gives the same path.
    row.arrange = [](const HostileScene& s) {
      fs::rename(s.Work() / "pkg", s.Root() / "elsewhere");
      fs::create_directory_symlink(s.Root() / "elsewhere", s.Work() / "pkg");
    };
    row.batchStatus = 1;
    row.batchError = [](const HostileScene& s) {
      return Lines({s.PackageDir(), "はシンボリックリンクなのでパッケージフォルダにできません"});
    };
    row.windowMessages = [row](const HostileScene& s) {
      return RefusedByEachCommand(row.batchError(s));
    };
    rows.push_back(row);
  }
  const struct {
    const char* name;
    const char* reason;
  } badNames[] = {{"CON", "名前が Windows の予約されたデバイス名です"},
                  {"a:b", "名前に Windows で使えない文字 (: * ? \" < > |) があります"}};
  for (const auto& bad : badNames) {
    HostilePackage row = NewRow(std::string("a package file named ") + bad.name + ".pvx", bad.name);
    row.lines = PlainPackage;
    // The status is 2 here, where the clashes above have 1.
    row.batchStatus = 2;
    // A copy for the closure to own: `bad` refers into badNames, which ends with this function
    // while the row lives on.
    const std::string reason = bad.reason;
    row.batchError = [reason](const HostileScene& s) { return BadNameText(s, reason); };
    row.refusedByName = true;
    row.windowMessages = [row](const HostileScene& s) {
      return RefusedAtEveryStep(row.batchError(s));
    };
    rows.push_back(row);
  }
  {
    HostilePackage row = NewRow("a package file named café.pvx", "café");
    row.lines = PlainPackage;
    row.batchStatus = 2;
    // The name breaks no Windows rule; it is refused for "é", which Shift_JIS lacks, and the
    // message names that character.
    row.batchError = [](const HostileScene& s) {
      return Lines({s.PackageFile(),
                    "は Shift_JIS で表せない文字「é」を含むのでパッケージファイルにできません"});
    };
    row.refusedByName = true;
    row.windowMessages = [row](const HostileScene& s) {
      return RefusedAtEveryStep(row.batchError(s));
    };
    rows.push_back(row);
  }
  {
    HostilePackage row = NewRow("a package file in UTF-8 without its mark", "game");
    row.lines = PlainPackage;
    row.stored = StoredAs::kUtf8;
    row.batchStatus = 1;
    row.batchError = [](const HostileScene& s) {
      return Lines({s.PackageFile(), "は UTF-8 で書かれているようです。何も書き込まずに終了します",
                    kUtf8Advice});
    };
    // Where the batch run stops, the window only warns that the values are misread, and both
    // commands then succeed: four messages in all.
    row.windowMessages = [](const HostileScene& s) {
      std::vector<std::string> messages{
          Lines({s.PackageFile(),
                 "は UTF-8 で書かれているようです。Shift_JIS として読み込んだので、値が正しく読め"
                 "ていません",
                 kUtf8Advice})};
      for (const std::string& made : MadeMessages(s)) messages.push_back(made);
      return messages;
    };
    row.windowWrites = true;
    rows.push_back(row);
  }
  {
    // The old archive would be read by the gathering and then replaced.
    HostilePackage row = NewRow("a listed file at the archive path (2=game.lzh)", "game");
    // Archive() is listed directly and not through Source(), since the scene's constructor has
    // already put a file there.
    row.lines = [](const HostileScene& s) {
      return PackageLines(s, s.Source("game.pex"), s.Source("ReadMe.TXT"),
                          {s.Source("data/STAGE1.DAT"), s.Archive()});
    };
    row.batchStatus = 2;
    row.batchError = ListedArchiveText;
    // The information file command gathers it as any listed file; the archive command refuses.
    row.windowMessages = [](const HostileScene& s) {
      return std::vector<std::string>{InfoMadeText(s), ListedArchiveText(s)};
    };
    // True although the second command refuses, because the first has written the information file
    // and gathered the files by then.
    row.windowWrites = true;
    rows.push_back(row);
  }
  {
    HostilePackage row = NewRow("a file an earlier run left in pkg/", "game");
    // The package itself is plain; the leftover is pkg/earlier.dat, which the scene's constructor
    // writes for every row.
    row.lines = PlainPackage;
    row.batchStatus = 0;
    // An empty text goes with status 0: the batch run has no error to tell.
    row.batchError = [](const HostileScene&) { return std::string(); };
    row.windowMessages = MadeMessages;
    row.windowWrites = true;
    rows.push_back(row);
  }
  {
    HostilePackage row = NewRow("a package file in UTF-8 with its mark", "game");
    row.lines = PlainPackage;
    // With the mark in front the encoding is known, so the outcome equals that of a plain package.
    row.stored = StoredAs::kUtf8WithMark;
    row.batchStatus = 0;
    row.batchError = [](const HostileScene&) { return std::string(); };
    row.windowMessages = MadeMessages;
    row.windowWrites = true;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

// Names the leftover file without its folder. The name has to match the file that HostileScene's
// constructor writes into pkg.
std::string EarlierRunNotPackedText() {
  return Lines(
      {"以下のファイルはパッケージにないので書庫に入れませんでした（パッケージフォルダには"
       "残してあります）",
       "earlier.dat"});
}

// The folders come first, as the sources and earlier.dat are written into them. Everything is in
// place when the constructor returns except the package file, which WriteHostilePackageFile adds.
HostileScene::HostileScene(const std::string& packageName) : packageName_(packageName) {
  fs::create_directories(Work() / "src" / "data");
  fs::create_directories(Work() / "pkg");
  fs::create_directories(Config());
  for (const char* name : {"game.pex", "ReadMe.TXT", "icon.pid", "data/STAGE1.DAT"}) Source(name);
  // Written before the archiver runs, so that the old archive is made from this file.
  WriteBytes(Work() / "pkg" / "earlier.dat", "gathered by an earlier run");
  // Made under a name of its own: the archiver's command line is Shift_JIS.
  const std::string made = (Work() / "earlier.lzh").string();
  const std::string command = "a " + made + " -x1r2a2 " + PackageDir() + "/ *.*";
  char output[256] = {};
  // Rows about an existing archive would prove nothing without one, so the scene fails here with
  // the archiver's own output.
  if (lha::Unlha(command.c_str(), output, sizeof output) != lha::kUnlhaOk)
    throw std::runtime_error(std::string("the old archive could not be made: ") + output);
  // From here on the old archive lies at Archive(), even for a name such as "café" that the
  // command line could not carry.
  fs::rename(made, platform::PathFromUtf8(Archive()));
}

std::string HostileScene::PackageFile() const {
  return platform::Utf8FromPath(Work()) + "/" + packageName_ + ".pvx";
}

std::string HostileScene::PackageDir() const { return platform::Utf8FromPath(Work() / "pkg"); }

// Lies beside the package file, not in pkg: the name "game" gives game.pvx and game.lzh in the
// work folder.
std::string HostileScene::Archive() const {
  return platform::Utf8FromPath(Work()) + "/" + packageName_ + ".lzh";
}

// The contents repeat the relative path, so files from different sources can be told apart by
// their bytes.
std::string HostileScene::Source(const std::string& relative, bool make) const {
  const std::string path = platform::Utf8FromPath(Work() / "src") + "/" + relative;
  if (make) WriteBytes(path, "bytes of " + relative);
  return path;
}

const std::vector<HostilePackage>& HostilePackages() {
  // Built on the first call and kept until the program ends, so references to the table and its
  // rows stay valid.
  static const std::vector<HostilePackage> table = MakeTable();
  return table;
}

void WriteHostilePackageFile(const HostilePackage& row, const HostileScene& scene) {
  // Runs before the package file is written, so a row can rearrange the scene's folders first.
  if (row.arrange) row.arrange(scene);
  // A row's lines must use a bare "\n": a CR LF already in them would come out with two CRs.
  const std::string lines = ReplaceAll(row.lines(scene), "\n", kCrLf);
  switch (row.stored) {
    case StoredAs::kShiftJis:
      // The dereference relies on the whole text being expressible in CP932.
      WriteBytes(scene.PackageFile(), *platform::Utf8ToCp932Strict(lines));
      break;
    case StoredAs::kUtf8:
      WriteBytes(scene.PackageFile(), lines);
      break;
    case StoredAs::kUtf8WithMark:
      WriteBytes(scene.PackageFile(), "\xEF\xBB\xBF" + lines);
      break;
  }
}

}  // namespace parvelox::testing
