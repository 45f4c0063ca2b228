/*
 * Checks that a profile snapshot, built once from a file, answers reads exactly as
 * ReadProfileString does on the file itself. One test crosses tricky contents with lists of
 * section and key names and compares both readers. The others rewrite the file after the snapshot
 * is built, and build snapshots from paths that hold no regular file.
 */
#include "profile/profile_snapshot.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile/profile_access.h"
#include "support/temp_dir.h"

namespace parvelox {
namespace {

using testing::FixturePath;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Files that exercise the lookup rules: first copies, first keys, folding, blanks, quotes, NUL,
// odd line ends, double-byte names and long values.
std::vector<std::string> TrickyContents() {
  // The explicit length 28 keeps the text after the NUL, which would otherwise end the literal at
  // "k=ab". In the next entry 0x83 0x5D is ゾ, whose trail byte equals "]", and 0x83 0x61 and 0x83
  // 0x41 are ヂ and ア, which differ only by the ASCII case bit.
  return {
      ReadBytes(FixturePath("profile/shared.ini")),
      "[install]\r\ntitle=x\r\nTITLE=y\r\n[INSTALL]\r\ntitle=z\r\nother=w\r\n",
      "k=before\r\n  [ Sec ]  \r\n \t key \v =  \" a b \"  \r\n;k=c\r\nk\r\nk=1\r\n",
      std::string("[S]\r\nk=ab\0cd\r\nj='q'\r\n[S\r\nb=2", 28),
      "[\x83\x5D]\r\nk=1\r\n[S]\r\n\x83\x61=1\r\n\x83\x41=2\r\n[T]\rj=2\nk=" +
          std::string(300, 'a') + "\r\n",
      "\xEF\xBB\xBF[S]\r\nk=1\r\n[]\r\n=empty\r\n",
  };
}

const std::vector<std::string> kSections = {"PEX",     "pex", "ゾーン", " ゾーン ", "Tail",
                                            "INSTALL", "Sec", " Sec ",  "S",        "s",
                                            "T",       "ゾ",  "NONE",   ""};
const std::vector<std::string> kKeys = {"TITLE", "Output", "Nul", "Bad", "LfOnly", "CrOnly",
                                        "Last",  "K",      "k",   "j",   "b",      "key",
                                        "other", "ア",     "ヂ",  ";k",  ""};

TEST(ProfileSnapshot, AnswersEveryReadAsASingleReadWould) {
  TempDir tmp;
  const std::string file = tmp / "tricky.ini";
  for (const std::string& content : TrickyContents()) {
    WriteBytes(file, content);
    const ProfileSnapshot snapshot(file);
    // A Shift_JIS file's rule bytes are its bytes; a UTF-8 file's lose their mark.
    EXPECT_EQ(snapshot.Bytes(), content.starts_with("\xEF\xBB\xBF") ? content.substr(3) : content);
    for (const std::string& section : kSections) {
      for (const std::string& key : kKeys) {
        SCOPED_TRACE("[" + section + "] " + key + " in " + content.substr(0, 20));
        // The trailing blanks in the default show that both readers treat a missing key's default
        // alike.
        EXPECT_EQ(snapshot.ReadString(section, key, "d  "),
                  ReadProfileString(section, key, "d  ", file));
      }
    }
  }
}

TEST(ProfileSnapshot, KeepsTheVersionItRead) {
  TempDir tmp;
  const std::string file = tmp / "p.ini";
  WriteBytes(file, "[S]\r\nk=old\r\n");
  const ProfileSnapshot snapshot(file);
  // The snapshot already exists, so neither the new value nor the added key may show through.
  WriteBytes(file, "[S]\r\nk=new\r\nj=added\r\n");
  EXPECT_EQ(snapshot.ReadString("S", "k", "d"), "old");
  EXPECT_EQ(snapshot.ReadString("S", "j", "d"), "d");
}

TEST(ProfileSnapshot, WhatIsNoReadableFileReadsAsEmpty) {
  TempDir tmp;
  const std::string fifo = tmp / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // /dev/zero never ends and a FIFO without a writer blocks a plain open, so reading either like a
  // regular file would hang the test.
  for (const std::string& path : {std::string(tmp / "missing.ini"), tmp.path().string(),
                                  std::string("/dev/zero"), fifo, std::string()}) {
    SCOPED_TRACE(path);
    const ProfileSnapshot snapshot(path);
    EXPECT_EQ(snapshot.Bytes(), "");
    EXPECT_EQ(snapshot.ReadString("S", "k", "default "), "default");
  }
}

}  // namespace
}  // namespace parvelox
