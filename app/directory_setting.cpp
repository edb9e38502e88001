#include "app/directory_setting.h"

#include <filesystem>

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include "app/app_state.h"
#include "app/ini_file.h"
#include "app/qt_text.h"
#include "app/window_services.h"
#include "app/window_texts.h"
#include "download/file_writer.h"
#include "text/code_page.h"

namespace nc {
namespace {

Text configSection() {
  return utf8ToText(texts::kConfigSection);
}
Text configKey() {
  return utf8ToText(texts::kConfigKey);
}
Text configUtf8Key() {
  return utf8ToText(texts::kConfigUtf8Key);
}

}  // namespace

std::string defaultConfigPath() {
  const QString dir = QCoreApplication::applicationDirPath();
  return (dir + QLatin1Char('/') + fromUtf8(texts::kConfigFileName)).toStdString();
}

QString directoryLabelText(const std::filesystem::path& dir) {
  return fromUtf8(texts::kDirectoryLabelPrefix) + QString::fromStdString(dir.string());
}

DirectorySetting::DirectorySetting(AppState& state, WindowServices& services, std::string configPath)
    : state_(state), services_(services), configPath_(std::move(configPath)) {}

std::filesystem::path DirectorySetting::readStored() const {
  const ByteSet file = readIniFile(configPath_);
  // The UTF-8 key holds its bytes as they are (the reader hands them over as a Text, unconverted);
  // "路径" holds code page 936.
  const std::string utf8 = readIniValue(file, configSection(), configUtf8Key()).str();
  if (!utf8.empty()) return std::filesystem::path(utf8);
  return std::filesystem::path(textToUtf8(readIniValue(file, configSection(), configKey())));
}

Status DirectorySetting::store(const std::filesystem::path& dir) const {
  const std::string utf8 = dir.string();
  const Text inCodePage = utf8ToText(utf8);
  const bool lossless = textToUtf8(inCodePage) == utf8;
  ByteSet file = readIniFile(configPath_);
  file = writeIniValue(file, configSection(), configKey(), lossless ? inCodePage : Text());
  // The UTF-8 key is written only when needed, and emptied when a later choice no longer needs it.
  if (!lossless || !readIniValue(file, configSection(), configUtf8Key()).empty()) {
    // The UTF-8 bytes go into the file as they are: relabelled, not converted.
    file = writeIniValue(file, configSection(), configUtf8Key(), lossless ? Text() : Text(utf8));
  }
  return writeWholeFile(configPath_, file);
}

std::filesystem::path DirectorySetting::load() {
  state_.setDownloadDir(readStored());
  return state_.downloadDir();
}

std::optional<std::filesystem::path> DirectorySetting::choose(QWidget* owner) {
  const QString start = QString::fromStdString(state_.downloadDir().string());
  const QString chosen = services_.chooseDirectory(owner, fromUtf8(texts::kFolderBrowserTitle), start);
  if (chosen.isEmpty()) return std::nullopt;  // cancelled: the previous directory stays
  const std::filesystem::path browsed(QDir::toNativeSeparators(chosen).toStdString());
  // The download goes where the label says, even when config.ini cannot be written.
  state_.setDownloadDir(browsed);
  (void)store(browsed);  // a failed write shows no message
  return browsed;
}

void DirectorySetting::open() {
  const std::filesystem::path dir = state_.downloadDir();
  if (dir.empty()) return;
  services_.openUrl(QUrl::fromLocalFile(QString::fromStdString(dir.string())));
}

}  // namespace nc
