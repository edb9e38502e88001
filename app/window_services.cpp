#include "app/window_services.h"

#include <algorithm>

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "app/program.h"
#include "app/window_texts.h"

namespace nc {
namespace {

// What the box itself shows of a text at most; the rest is under its details.
constexpr int kShownLines = 20;
constexpr int kShownCharacters = 600;

// The first lines of `text`, cut at kShownLines lines or kShownCharacters characters; `text`
// itself when it fits.
QString shownPart(const QString& text) {
  int end = 0;
  for (int line = 0; line < kShownLines && end < text.size(); ++line) {
    const int lineEnd = text.indexOf(QLatin1Char('\n'), end);
    end = lineEnd < 0 ? text.size() : lineEnd + 1;
  }
  end = std::min<int>(end, kShownCharacters);
  if (end >= text.size()) return text;
  return text.left(end).trimmed() + QStringLiteral(" …");
}

// `text` with a zero-width space after every kLongestUnbrokenRun characters of a run that has no
// space, so that a long word (a URL) wraps in the box instead of widening it past the screen.
constexpr int kLongestUnbrokenRun = 60;
QString breakableText(const QString& text) {
  QString result;
  result.reserve(text.size() + text.size() / kLongestUnbrokenRun);
  int run = 0;
  for (const QChar character : text) {
    result += character;
    run = character.isSpace() ? 0 : run + 1;
    if (run == kLongestUnbrokenRun) {
      result += QChar(0x200B);
      run = 0;
    }
  }
  return result;
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
  auto box = std::make_unique<QMessageBox>(icon, caption, QString(), buttons);
  box->setTextFormat(Qt::PlainText);
  const QString shown = shownPart(text);
  box->setText(breakableText(shown));
  if (shown != text) box->setDetailedText(text);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

void QtWindowServices::showMessage(const QString& text, MessageIcon icon) {
  makeMessageBox(icon == MessageIcon::error ? QMessageBox::Critical : QMessageBox::Information,
                 fromUtf8(texts::kMessageCaption), text, QMessageBox::Ok)
      ->exec();
}

bool QtWindowServices::confirm(const QString& text, const QString& caption) {
  const auto box = makeMessageBox(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel);
  box->setDefaultButton(QMessageBox::Ok);
  box->setEscapeButton(QMessageBox::Cancel);
  box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return box->exec() == QMessageBox::Ok;
}

void QtWindowServices::openUrl(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

QString QtWindowServices::chooseDirectory(QWidget* owner, const QString& title, const QString& start) {
  // The browser lists files too, and its path can be typed in.
  return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::DontUseNativeDialog);
}

void QtWindowServices::endProgram(int exitCode) {
  EndProgram(exitCode);
}

}  // namespace nc
