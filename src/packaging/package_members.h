#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/session.h"
#include "packaging/gather_plan.h"

// What the archive holds: the package, that is the information file and the files it names, and
// nothing else the package folder holds. The folder is never emptied, so files of earlier runs
// that the package no longer names stay in it; they are named to the author, never packed. The
// archive commands of the window and of the batch tool and the dry run all judge by these.
namespace parvelox {

// The names in the package folder of the information file and of every file the gather plan
// copies (the name its copy gets), each once, in that order.
std::vector<std::string> PackageMemberNames(const Session& session);

// The files in the package folder, subfolders included, that are no member, the tool's temporary
// files aside: their paths relative to the folder, in order.
std::vector<std::string> FilesNotInPackage(const PackageFolderListing& listing,
                                           const std::vector<std::string>& members);

// How many of those files a message names before it counts the rest ("ほか N 件").
inline constexpr std::size_t kNotPackedNamed = 20;

// The first kNotPackedNamed paths, one a line, each after `indent`, then "ほか N 件" for the rest;
// lines joined with `lineBreak`.
std::string NotPackedLines(const std::vector<std::string>& files, const std::string& indent,
                           const std::string& lineBreak);

// The information told after an archive was made without such files: "以下のファイルはパッケージ
// にないので書庫に入れませんでした（パッケージフォルダには残してあります）" and NotPackedLines.
std::string FilesNotPackedText(const std::vector<std::string>& files);

}  // namespace parvelox
