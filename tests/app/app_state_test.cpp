// The program's state read whole from any thread, and the category drop-down's handler.
#include "app/app_state.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/category_choice.h"
#include "pool/thread_pool.h"

namespace nc {
namespace {

const Text kOrigin{"https://novel.example"};

TEST(SelectCategoryTest, StoresBothUrlsOfTheChosenRowOnly) {
  const CategoryTable table(kOrigin);
  AppState state;
  EXPECT_EQ(state.listingTemplate(), "");
  selectCategory(state, table, -1);  // no selection
  EXPECT_EQ(state.refererUrl(), "");
  // Rows map to a sortid one above their index: row 8 gives sortid=9 with /top/ as referer, and
  // row 1 gives sortid=2 with /wuxia/.
  selectCategory(state, table, 8);
  EXPECT_EQ(state.listingTemplate(), kOrigin + "/json?sortid=9&page=**");
  EXPECT_EQ(state.refererUrl(), kOrigin + "/top/");
  // Row 7 is chosen and at once replaced by row 1, so only the last selection's URLs remain.
  selectCategory(state, table, 7);
  selectCategory(state, table, 1);
  EXPECT_EQ(state.categoryUrls().listingTemplate, kOrigin + "/json?sortid=2&page=**");
  EXPECT_EQ(state.categoryUrls().refererUrl, kOrigin + "/wuxia/");
  selectCategory(state, table, 9);  // out of range: unchanged
  EXPECT_EQ(state.refererUrl(), kOrigin + "/wuxia/");
}

TEST(AppStateTest, StartsEmptyWithAnIdlePool) {
  AppState state;
  EXPECT_EQ(state.codePage(), 936);
  EXPECT_TRUE(state.downloadDir().empty());
  EXPECT_FALSE(state.mergeChapters());
  EXPECT_EQ(state.downloadPool().threadCount(), 0);
  EXPECT_EQ(state.downloadPool().state(), ThreadPool::kIdle);
  const DownloadSettings settings = state.downloadSettings();
  EXPECT_FALSE(settings.pooledMode);
  EXPECT_FALSE(settings.singleThreadMode);
  EXPECT_EQ(settings.minThreadsText, "5");
  EXPECT_EQ(settings.maxThreadsText, "10");
}

TEST(AppStateTest, OsVersionIsTheKernelsMajorAndMinor) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  unsigned major = 0, minor = 0;
  // The release must start with two dotted numbers for the expected value to be built.
  ASSERT_EQ(std::sscanf(names.release, "%u.%u", &major, &minor), 2);
  AppState state;
  // Each part is masked to one byte, with major in the high byte: major 5 and minor 15 give (5 <<
  // 8) | 15 = 1295.
  EXPECT_EQ(state.osVersion(), ((major & 0xFF) << 8) | (minor & 0xFF));
}

TEST(AppStateTest, WorkersAlwaysReadWholeValues) {
  AppState state;
  // The two values differ in both fields, so a read that mixed one field of each would fail the
  // check below.
  const CategoryUrls first{Text("https://a/json?sortid=1&page=**"), Text("https://a/xuanhuan/")};
  const CategoryUrls second{Text("https://b/json?sortid=2&page=**"), Text("https://b/wuxia/")};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      // The writer alternates between the two values 2000 times while the main thread keeps
      // reading until the writer sets done.
      state.setCategoryUrls(i % 2 ? first : second);
      state.setDownloadDir(i % 2 ? "/tmp/a" : "/tmp/bbbbbbbb");
    }
    done = true;
  });
  while (!done) {
    const CategoryUrls urls = state.categoryUrls();
    const bool whole = (urls.listingTemplate == first.listingTemplate && urls.refererUrl == first.refererUrl) ||
                       (urls.listingTemplate == second.listingTemplate && urls.refererUrl == second.refererUrl) ||
                       urls.listingTemplate.empty();
    ASSERT_TRUE(whole);
    const std::filesystem::path dir = state.downloadDir();
    ASSERT_TRUE(dir.empty() || dir == "/tmp/a" || dir == "/tmp/bbbbbbbb");
  }
  writer.join();
}

}  // namespace
}  // namespace nc
