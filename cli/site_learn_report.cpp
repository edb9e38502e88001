/*
 * Builds the text the learn and check actions print, line by line. countsText is shared by both,
 * giving chapter, part, line and request counts on one line. Check lines are padded into columns
 * by byte count, and only a working key's detail is shortened to at most kMaxDetailChars code
 * points.
 */
#include "cli/site_learn_report.h"

#include <cmath>

namespace nc::cli {
namespace {

constexpr int kPercent = 100;
constexpr std::size_t kOutcomeColumn = 10;
constexpr std::size_t kKeyColumn = 26;
constexpr std::size_t kMaxDetailChars = 60;  // a longer value found (an introduction) is cut short

// `text` cut after `most` characters (code points), with an ellipsis.
std::string shortened(const std::string& text, std::size_t most) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) start a code point. When the
    // count reaches `most` at such a byte, the text is cut just before it, so with most = 60 the
    // first 60 code points stay, followed by an ellipsis.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && characters++ == most) return text.substr(0, at) + "…";
  }
  return text;
}

std::string percent(double share) {
  // Rounded to the nearest whole percent: 0.875 gives "88%".
  return std::to_string(static_cast<int>(std::lround(share * kPercent))) + "%";
}

std::string padded(std::string text, std::size_t width) {
  // The width is in bytes, so text of multi-byte characters fills its column sooner than it looks.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string countsText(const CheckReport& report) {
  return std::to_string(report.chaptersFound) + " chapters (list pages read: " + std::to_string(report.listPages) +
         (report.listComplete ? "" : ", more not read") + "); " + std::to_string(report.chaptersRead) +
         " chapters read, " + std::to_string(report.partsJoined) + " parts joined, " +
         std::to_string(report.linesRemoved) + " lines removed; " + std::to_string(report.requests) + " requests\n";
}

}  // namespace

std::string learnReportText(const LearnedProfile& learned, const std::string& bookUrl) {
  const LearnReport& report = learned.report;
  std::string text = "Learned a site profile from " + bookUrl + "\n";
  for (const std::string& line : report.found) text += "  " + line + "\n";
  text += "  learned from " + std::to_string(report.samples.size()) + " chapters (" + std::to_string(report.partsSeen) +
          " further parts)\n";
  text += "Checked on chapters it was not learned from: " + countsText(report.check);
  text += "Confidence: " + std::string(confidenceWord(report.confidence)) + " (" + percent(report.confidence) + "); " +
          std::to_string(report.requests) + " requests in all\n";
  return text;
}

std::string checkReportText(const CheckReport& report) {
  std::string text;
  for (const KeyCheck& key : report.keys) {
    text += padded(std::string(outcomeName(key.outcome)), kOutcomeColumn);
    // A key with no detail is written bare, without padding, so no trailing blanks end the line.
    text += key.detail.empty()
                ? key.key
                : padded(key.key, kKeyColumn) +
                      (key.outcome == KeyOutcome::works ? shortened(key.detail, kMaxDetailChars) : key.detail);
    text += "\n";
  }
  text += countsText(report);
  for (const std::string& failure : report.failures) text += "failed: " + failure + "\n";
  // The verdict follows report.passed alone; the confidence is shown only when it passed.
  text += report.passed ? "The profile still reads the book (confidence " + percent(report.confidence) + ").\n"
                        : std::string("The profile no longer reads the book.\n");
  return text;
}

}  // namespace nc::cli
