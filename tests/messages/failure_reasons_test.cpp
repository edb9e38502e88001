// The core's failure reasons told in Chinese, with the reason itself after the Chinese text.
#include <gtest/gtest.h>

#include "messages/failure_reasons.h"

namespace nc {
namespace {

// Each reason is matched to a Chinese kind by its content. A prefixed URL does not change the
// kind. Two database reasons with the same path prefix are told apart by the SQLite message that
// follows: "file is not a database" and a read-only write map to different kinds. Text that
// matches nothing falls back to 下载失败.
TEST(FailureReasonsTest, EachReasonTheCoreGivesHasItsChineseText) {
  const struct {
    const char* reason;
    const char* kind;
  } cases[] = {
      {"HTTP 500", "服务器错误"},
      {"HTTP 503", "服务器错误"},
      {"HTTP 404", "页面不存在"},
      {"HTTP 403", "网站拒绝访问"},
      {"HTTP 429", "请求过于频繁"},
      {"HTTP 418", "网站拒绝了请求"},
      {"HTTP 302", "页面被转到别处"},
      {"body cut short after HTTP 200", "响应不完整"},
      {"page larger than 8388608 bytes after HTTP 200", "页面过大"},
      {"no response: timed out after 30 s", "超时"},
      {"no response: not done within the deadline of 4 s", "超时"},
      {"no response: too slow: less than 100 bytes/s over 30 s", "传输过慢"},
      {"no response: the connection closed", "连接中断"},
      {"no response: Recv failure: Connection reset by peer", "连接中断"},
      {"no connection: Failed to connect to 127.0.0.1 port 9: Connection refused", "无法连接"},
      {"no connection: the site's certificate was not accepted: SSL peer certificate", "网站证书未被接受"},
      {"stopped", "已停止"},
      {"cannot write /books/书/第1章.txt: No space left on device", "磁盘空间不足"},
      {"cannot create /books/书/第1章.txt: Permission denied", "没有写入权限"},
      {"cannot create directory /books/书: Read-only file system", "保存路径只读"},
      {"cannot create directory /books/file: not a directory", "无法创建目录"},
      {"cannot rename /books/.tmp to /books/a.txt: Input/output error", "无法写入文件"},
      {"refused /books/书: the book directory is a symbolic link", "拒绝写入符号链接目录"},
      {"cannot use /books/.novel-library.sqlite: file is not a database", "下载记录无法使用"},
      {"cannot use /books/.novel-library.sqlite: attempt to write a readonly database", "保存路径只读"},
      {"wrote /books/a.txt but library: cannot keep the record of chapter 3: database or disk is full",
       "文件已写入，但下载记录未能保存"},
      {"another writer holds /books", "另一个下载正在写入这个保存路径"},
      {"link \"//evil/x\" makes no http(s) URL on the site", "链接不在本站"},
      {"https://127.0.0.1:8443/book/3/: HTTP 503", "服务器错误"},
      {"https://127.0.0.1:8443/book/3/: no response: timed out after 30 s", "超时"},
      {"something nobody foresaw", "下载失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // reasonKindText gives the kind alone, which is the part the window can show without the
    // English reason.
    EXPECT_EQ(reasonKindText(c.reason), c.kind);
    // chineseReason appends the untouched reason in full-width parentheses, so "HTTP 404" becomes
    // 页面不存在（HTTP 404）.
    EXPECT_EQ(chineseReason(c.reason), std::string(c.kind) + "（" + c.reason + "）");
  }
}

TEST(FailureReasonsTest, OnlyAWholeStatusLineCountsAsAnHttpStatus) {
  // A status needs exactly three digits after "HTTP ", so four digits, or a letter among them,
  // fall back to the generic kind.
  EXPECT_EQ(reasonKindText("HTTP 5000"), "下载失败");
  EXPECT_EQ(reasonKindText("HTTP 5x0"), "下载失败");
  // An empty reason gives empty text, not the fallback kind with empty parentheses.
  EXPECT_EQ(chineseReason(""), "");
}

}  // namespace
}  // namespace nc
