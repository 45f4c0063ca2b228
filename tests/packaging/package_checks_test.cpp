#include "packaging/package_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "packaging/package_folder.h"
#include "support/package_fixture.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using testing::RecordingSink;

// A link at pkg/ would put the package's files wherever it leads, also where it leads nowhere
// yet: refused before the package file or anything else is written, and nothing appears there.
TEST(PackageChecks, APackageFolderThatIsALinkIsRefused) {
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "a link to a folder" : "a link that leads nowhere");
    RecordingSink sink;
    testing::Package p("work");
    const fs::path target = p.dir.path() / "elsewhere";
    if (targetExists) fs::create_directories(target);
    fs::create_directory_symlink(target, p.session.state.PackageDir);

    EXPECT_FALSE(CheckPackageBeforeWriting(p.session, sink));
    EXPECT_EQ(FCopy(p.session, sink).info, InfoFileResult::kRefused);

    const std::string refusal =
        p.session.state.PackageDir + "\r\nはシンボリックリンクなのでパッケージフォルダにできません";
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{refusal, refusal}));
    EXPECT_FALSE(fs::exists(p.session.state.PackagePath));
    EXPECT_EQ(fs::exists(target), targetExists);
    if (targetExists) {
      EXPECT_TRUE(fs::is_empty(target));
    }
  }
}

}  // namespace
}  // namespace parvelox
