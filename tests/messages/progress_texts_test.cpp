// The window's line of what runs and how a download ended.
#include <gtest/gtest.h>

#include "messages/progress_texts.h"

namespace nc {
namespace {

TEST(ProgressTextsTest, CrawlAndListCounts) {
  EXPECT_EQ(crawlProgressText(120), "正在获取书单：已列出 120 本");
  EXPECT_EQ(bookListText(0), "书单共 0 本");
}

TEST(ProgressTextsTest, DownloadNamesItsBookAndCountsOnlyFailuresThereAre) {
  // The expected text reads these fields as 8 books with 2 done and 160 chapters with 45 done. The
  // last field is chaptersFailed, still zero.
  DownloadProgress::Snapshot progress{8, 2, 160, 45, 0};
  // With one book there is only its name, and zero failures leave the failure part out.
  EXPECT_EQ(downloadProgressText(progress, "斗破", 1), "正在下载《斗破》：已完成 2 / 8 本，45 / 160 章");
  progress.chaptersFailed = 3;
  // Four books add 等 4 本 after the first book's name.
  EXPECT_EQ(downloadProgressText(progress, "斗破", 4),
            "正在下载《斗破》等 4 本：已完成 2 / 8 本，45 / 160 章，3 章失败");
  // An empty name with a zero count drops the book part entirely.
  EXPECT_EQ(downloadProgressText(progress, "", 0), "正在下载：已完成 2 / 8 本，45 / 160 章，3 章失败");
}

TEST(ProgressTextsTest, TheEndSaysStoppedDoneOrFailedWithItsCounts) {
  DownloadSummary done;
  done.books = 8;
  done.chaptersWritten = 160;
  EXPECT_EQ(downloadEndText(done), "下载完成：8 本书，本次写入 160 章");

  DownloadSummary failed = done;
  failed.chaptersWritten = 150;
  failed.chaptersAlreadyThere = 5;
  failed.chaptersFailed = 2;
  failed.indexPagesFailed = 1;
  // Any failure count changes the heading and adds the pointer to each book's status hint. Only
  // nonzero counts are listed.
  EXPECT_EQ(downloadEndText(failed),
            "下载结束，有失败：8 本书，本次写入 150 章，5 章已有，2 章失败，1 本目录页无法打开"
            "（失败原因见各书“下载状态”的提示）");

  DownloadSummary stopped = done;
  stopped.books = 3;
  stopped.chaptersWritten = 40;
  stopped.stopped = true;
  // Stopped with no failures: a different heading, and no hint.
  EXPECT_EQ(downloadEndText(stopped), "下载已停止：3 本书，本次写入 40 章");

  // The site ended it: one message says why and that starting again resumes.
  DownloadSummary halted = stopped;
  halted.stopped = false;
  halted.siteHalt.kind = SiteHalt::Kind::notAnswering;
  EXPECT_EQ(downloadEndText(halted),
            "下载已中止（网站已停止响应），重新开始下载即可从中断处继续：3 本书，本次写入 40 章");
  halted.siteHalt.kind = SiteHalt::Kind::waitTooLong;
  // waitTooLong shows the wait the site asked for, here 24 hours.
  halted.siteHalt.asked = std::chrono::hours(24);
  halted.chaptersFailed = 1;
  EXPECT_EQ(downloadEndText(halted),
            "下载已中止（网站要求等待 24 小时），重新开始下载即可从中断处继续：3 本书，本次写入 40 章，1 章失败"
            "（失败原因见各书“下载状态”的提示）");
}

}  // namespace
}  // namespace nc
