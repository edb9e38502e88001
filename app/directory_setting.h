// The download directory setting: config.ini beside the executable, section "Config", key
// "路径", in code page 936.
//
// load() reads the stored directory into the AppState; choose() runs the folder browser, stores
// the choice and makes it the download directory; open() shows the directory in the file
// manager. The label text is "当前选择路径为：\r\n\r\n" followed by the directory. A directory
// whose name code page 936 cannot hold (Korean, emoji, rare CJK) is kept whole under the key
// "路径(UTF-8)" beside an empty "路径", so it is never replaced by another directory; a stored
// UTF-8 key wins over "路径". Writing failures (a read-only directory) show no message, and the
// chosen directory is used all the same. Window thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <QString>

#include "base/status.h"
#include "text/text.h"

class QWidget;

namespace nc {

class AppState;
class WindowServices;

// config.ini in the directory of the running executable (a UTF-8 file-system path).
std::string defaultConfigPath();

// The directory label's text for `dir`.
QString directoryLabelText(const std::filesystem::path& dir);

class DirectorySetting {
 public:
  DirectorySetting(AppState& state, WindowServices& services, std::string configPath);

  const std::string& configPath() const { return configPath_; }

  // Reads the stored directory into downloadDir; returns it (empty when none is stored).
  std::filesystem::path load();

  // The folder browser, owned by `owner`. A chosen directory becomes downloadDir, is stored,
  // and is returned for the label; a cancelled browser keeps the previous directory and
  // returns nothing.
  std::optional<std::filesystem::path> choose(QWidget* owner);

  // Opens downloadDir in the file manager; an empty directory opens nothing.
  void open();

 private:
  std::filesystem::path readStored() const;
  Status store(const std::filesystem::path& dir) const;

  AppState& state_;
  WindowServices& services_;
  std::string configPath_;
};

}  // namespace nc
