/*
 * Tells an English failure reason in Chinese by its kind. The page a reason may name first is set
 * aside; an HTTP status is then recognized before anything else, and only otherwise is the table
 * searched in order, its first matching row giving the text. A reason no row matches falls back to
 * a general text, and chineseReason appends the whole original reason as the detail.
 */
#include "messages/failure_reasons.h"

#include <array>

#include "site/site_failure.h"

namespace nc {
namespace {

// An exact match needs the whole reason, a prefix its start, and contains any position; all
// compare bytes case-sensitively.
enum class Match { exact, prefix, contains };

struct ReasonKind {
  Match match;
  std::string_view needle;
  std::string_view text;
};

// First match wins: a file system's or the library's own cause comes before the operation that
// met it, and "wrote ... but" (a written file whose record was lost) before both.
constexpr std::array<ReasonKind, 33> kKinds = {{
    {Match::exact, "stopped", "已停止"},
    {Match::prefix, "wrote ", "文件已写入，但下载记录未能保存"},
    {Match::contains, "body cut short", "响应不完整"},
    {Match::prefix, "page larger than", "页面过大"},
    {Match::contains, "timed out", "超时"},
    {Match::contains, "not done within the deadline", "超时"},
    {Match::contains, "too slow", "传输过慢"},
    {Match::contains, "certificate", "网站证书未被接受"},
    {Match::prefix, kNoConnectionReason, "无法连接"},
    {Match::prefix, kNoResponseReason, "连接中断"},
    {Match::exact, "no HTTP service", "网络服务不可用"},
    {Match::contains, "No space left on device", "磁盘空间不足"},
    {Match::contains, "database or disk is full", "磁盘空间不足"},
    {Match::contains, "Disk quota exceeded", "磁盘配额已满"},
    {Match::contains, "Read-only file system", "保存路径只读"},
    {Match::contains, "readonly database", "保存路径只读"},
    {Match::contains, "Permission denied", "没有写入权限"},
    {Match::contains, "File name too long", "文件名过长"},
    {Match::contains, "symbolic link", "拒绝写入符号链接目录"},
    {Match::prefix, "another writer holds", "另一个下载正在写入这个保存路径"},
    {Match::contains, "database is locked", "另一个下载正在写入这个保存路径"},
    {Match::contains, ".novel-library.sqlite", "下载记录无法使用"},
    {Match::contains, "library", "下载记录无法使用"},
    {Match::prefix, "cannot create directory", "无法创建目录"},
    {Match::prefix, "cannot resolve", "无法创建目录"},
    {Match::prefix, "cannot create", "无法写入文件"},
    {Match::prefix, "cannot write", "无法写入文件"},
    {Match::prefix, "cannot rename", "无法写入文件"},
    {Match::prefix, "cannot open", "无法打开文件"},
    {Match::contains, "makes no http(s) URL", "链接不在本站"},
    {Match::contains, "not on the site", "链接不在本站"},
    {Match::contains, "the chapter list goes on past", "章节目录页数过多"},
    {Match::contains, "site profile", "站点配置无法使用"},
}};

// Used when neither an HTTP status nor any table row matches.
constexpr std::string_view kOtherFailure = "下载失败";

bool matches(const ReasonKind& kind, std::string_view reason) {
  switch (kind.match) {
    case Match::exact:
      return reason == kind.needle;
    case Match::prefix:
      return reason.starts_with(kind.needle);
    case Match::contains:
      return reason.find(kind.needle) != std::string_view::npos;
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

std::string_view httpStatusText(int status) {
  // The order matters: 404 is caught before the general 4xx test, so 404 is "页面不存在" while 418 is
  // "网站拒绝了请求"; 302 is "页面被转到别处", and anything below 300 falls to the last line.
  if (status == 404 || status == 410) return "页面不存在";
  if (status == 401 || status == 403) return "网站拒绝访问";
  if (status == 429) return "请求过于频繁";
  if (status >= 500) return "服务器错误";
  if (status >= 400) return "网站拒绝了请求";
  if (status >= 300) return "页面被转到别处";
  return "服务器应答异常";
}

}  // namespace

std::string_view reasonKindText(std::string_view reason) {
  const std::string_view own = reasonWithoutPage(reason);
  // An HTTP status is told by its number before any table row, so a page whose address holds a
  // word such as "library" is still told by its status.
  if (const SiteFailure failure = siteFailureOf(own); failure.kind == SiteFailure::Kind::httpStatus) {
    return httpStatusText(failure.httpStatus);
  }
  for (const ReasonKind& kind : kKinds) {
    if (matches(kind, own)) return kind.text;
  }
  return kOtherFailure;
}

std::string chineseReason(std::string_view reason) {
  if (reason.empty()) return {};
  return std::string(reasonKindText(reason)) + "（" + std::string(reason) + "）";
}

}  // namespace nc
