// The user-visible texts of the crawl and the download, in UTF-8, as the window shows them.
//
// Convert with utf8ToText where a code page 936 Text is needed. Constants only; safe from
// any thread.
#pragma once

#include <array>
#include <string_view>

namespace nc::texts {

// Caption of every message box that names no other caption.
inline constexpr std::string_view kMessageCaption = "信息：";

// Catalogue crawl.
inline constexpr std::string_view kChooseCategoryFirst = "请先到【下载设置】中进行选择分类后再尝试！";
inline constexpr std::string_view kCrawlFailed = "获取失败！该网站可能已被GFW封锁，请切换网络环境后重试！";
inline constexpr std::string_view kCrawlComplete = "已经全部获取完毕！";
inline constexpr std::string_view kCrawlStopped = "已销毁获取线程";
inline constexpr std::string_view kCrawlStopFailed = "销毁线程未能成功！";
// Notes after a crawl's closing message, each with its numbers between the pieces.
// kPagesCutPrefix + pages + kPagesCutMiddle + bound + kPagesCutSuffix
inline constexpr std::string_view kPagesCutPrefix = "有 ";
inline constexpr std::string_view kPagesCutMiddle = " 页列出的书超过每页上限 ";
inline constexpr std::string_view kPagesCutSuffix = " 本，超出的部分已略过。";
// kRowBoundPrefix + bound + kRowBoundSuffix
inline constexpr std::string_view kRowBoundPrefix = "已达到单次获取的上限 ";
inline constexpr std::string_view kRowBoundSuffix = " 本，获取到此为止。";
// kLinksRefusedPrefix + count + kLinksRefusedMiddle + first reason
inline constexpr std::string_view kLinksRefusedPrefix = "已略过 ";
inline constexpr std::string_view kLinksRefusedMiddle = " 本链接不在本站的书：";

// Download dispatch.
inline constexpr std::string_view kChooseThreadMode = "请前往【多线程设置】进行设置线程模式后重试";
inline constexpr std::string_view kChooseDownloadDir = "请先到【目录设置】中选择保存路径后再尝试！";
inline constexpr std::string_view kDownloadAlreadyRunning = "当前已有下载任务正在进行！";
inline constexpr std::string_view kDirectoryInUse = "另一个下载正在写入这个保存路径，请等它结束后再试！";
// Followed by the reason.
inline constexpr std::string_view kLibraryUnavailable = "无法打开保存路径中的下载记录：";
// kThreadCountPrefix + most + kThreadCountSuffix
inline constexpr std::string_view kThreadCountPrefix = "线程数不能超过 ";
inline constexpr std::string_view kThreadCountSuffix = "，请在【多线程设置】中改小后重试";

// Book download status cell: kProgressPrefix + j + kProgressMiddle + total + kProgressSuffix.
inline constexpr std::string_view kProgressPrefix = "当前下载：";
inline constexpr std::string_view kProgressMiddle = " / ";
inline constexpr std::string_view kProgressSuffix = " 章节总数";
inline constexpr std::string_view kChapterWithoutText = "此小说已被删除或无法下载";
// Appended to the last progress text of a book: kFailedPrefix + count + kFailedSuffix.
inline constexpr std::string_view kFailedPrefix = "（";
inline constexpr std::string_view kFailedSuffix = " 章下载失败）";
// Appended, before that, when an earlier run had written some of the book's chapters:
// kNewPrefix + written now + kAlreadyThereMiddle + already there + kAlreadyThereSuffix.
inline constexpr std::string_view kNewPrefix = "（新下载 ";
inline constexpr std::string_view kAlreadyThereMiddle = " 章，已有 ";
inline constexpr std::string_view kAlreadyThereSuffix = " 章）";

// Titles of the six book list columns.
inline constexpr std::array<std::string_view, 6> kBookColumnTitles = {"序号",     "小说链接", "作者",
                                                                      "小说书名", "小说简介", "下载状态"};

}  // namespace nc::texts
