#pragma once

#include <string>
#include <vector>

#include "app/session.h"
#include "util/notices.h"

namespace parvelox {

enum class InfoFileResult {
  kWritten,      // the package file and the information file are written
  kWriteFailed,  // the checks passed, but a write failed and was told; the command carries on
  kRefused,      // a refusal was told; nothing has been changed
};

// The fields an information file cannot be written without, in the order of the window's tabs.
enum class RequiredField { kTitle, kVersion, kPex, kCreatorName };

// The required fields that are "" (blanks count as content), in that order.
std::vector<RequiredField> MissingRequiredFields(const PackageInfo& info);

// The field's caption as the window shows it: "アプリケーション名(*)", "バージョン番号(*)",
// "転送するpexファイル(*)", "製作者(*)".
std::string RequiredFieldCaption(RequiredField field);

// The refusal for `missing` (not empty): "必須項目で入力されていない場所があります", then the
// caption of each empty field on a line of its own.
std::string MissingFieldsText(const std::vector<RequiredField>& missing);

// Checks the required fields, makes the package folder, saves the package file and writes the
// information file at InfoPath anew, telling `sink` each refusal and each failed write. The new
// file replaces the old one by rename (the folder is never without one); a folder or a read-only
// file at InfoPath is refused with InfoPath & CR LF & "を削除できませんでした", and a link there
// is replaced, never followed.
InfoFileResult Create_QVI(const Session& session, NoticeSink& sink);

}  // namespace parvelox
