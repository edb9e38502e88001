#include "app/notice_fetch.h"

#include <string_view>

#include "script/json_object.h"
#include "text/code_page.h"
#include "web/com_web_request.h"
#include "web/web_request.h"

namespace nc {
namespace {

// Paths of the notice's values, as the notice file is laid out.
constexpr std::string_view kReleasePath = "date['version_number']";
constexpr std::string_view kInformationPath = "date.Attributes.information";
constexpr std::string_view kUpdateTextPath = "date.Attributes['Check-for-updates']";
constexpr std::string_view kDownloadLinkPath = "date.Attributes['download_link']";
constexpr std::string_view kPictureSwitchPath = "date['Picture_on']";
constexpr std::string_view kFirstPicturePath = "date.Attributes['Picture_output 1']";
constexpr std::string_view kSecondPicturePath = "date.Attributes['Picture_output 2']";
constexpr std::string_view kDebugPath = "date.debug";

// Start-up, About and exit wait for these fetches: each is over within a few seconds whatever
// the server does (no answer, or an answer that trickles).
constexpr int kFetchSilenceSeconds = 3;
constexpr long kFetchDeadlineMs = 4000;

TransferBounds fetchBounds() {
  TransferBounds bounds;
  bounds.deadlineMs = kFetchDeadlineMs;
  return bounds;
}

bool successStatus(const Text& status) {
  return status.size() >= 3 && status.view().front() == '2';
}

void readValues(const JsonObject& json, NoticeValues& values) {
  const auto at = [&json](std::string_view path) { return json.getText(Text(path)); };
  values.namesRelease = json.exists(Text(kReleasePath));
  values.release = at(kReleasePath);
  values.downloadLink = at(kDownloadLinkPath);
  values.information = at(kInformationPath);
  values.updateText = at(kUpdateTextPath);
  values.pictureSwitch = at(kPictureSwitchPath);
  values.firstPicture = at(kFirstPicturePath);
  values.secondPicture = at(kSecondPicturePath);
  values.debug = at(kDebugPath);
}

}  // namespace

NoticeValues fetchNotice(const Text& url, const std::atomic<bool>* cancel) {
  NoticeValues values;
  WebRequestCall call;
  call.url = url;
  call.timeoutSeconds = kFetchSilenceSeconds;
  call.bounds = fetchBounds();
  call.cancel = cancel;
  (void)WebRequest(call);
  if (!call.bodyComplete || !successStatus(call.status)) {
    values.failure = "the notice " + textToUtf8(url) + " could not be fetched: " + textToUtf8(call.status);
    return values;
  }
  // The notice is a UTF-8 file: its body bytes are converted (the page text WebRequest returns
  // holds them unconverted, labelled as code page 936).
  JsonObject json;
  if (!json.parse(utf8ToText(call.responseBody.view()))) {
    values.failure = "the notice " + textToUtf8(url) + " is no JSON";
    return values;
  }
  values.read = true;
  readValues(json, values);
  return values;
}

ByteSet fetchNoticePicture(const Text& url, const std::atomic<bool>* cancel) {
  ComWebRequestCall call;
  call.url = url;
  call.timeoutSeconds = kFetchSilenceSeconds;
  call.bounds = fetchBounds();
  call.cancel = cancel;
  return ComWebRequest(call);
}

}  // namespace nc
