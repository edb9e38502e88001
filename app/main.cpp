// novel-crawler: the window of the novel crawler.
#include <cstdio>

#include <QApplication>

#include "app/chinese_translations.h"

#include "app/directory_setting.h"
#include "app/glyph_sheet.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/window_services.h"
#include "app/window_site.h"
#include "base/freed_memory.h"
#include "site/origins.h"

int main(int argc, char** argv) {
  nc::keepFreedMemoryForReuse();
  QApplication application(argc, argv);
  if (QString failure; !nc::installChineseTranslations(application, failure)) {
    std::fprintf(stderr, "novel-crawler: Qt's dialogs stay in English: %s\n", failure.toLocal8Bit().constData());
  }
  nc::QtWindowServices services;
  // The program-wide state (with its empty download pool) exists before any window, reading the
  // site the environment or config.ini names.
  nc::Program program(services, nc::chooseWindowSite(nc::defaultConfigPath()));
  nc::registerExitRoutine([&program] { program.exitRoutine(); });
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&program] { program.exitRoutine(); });
  nc::loadGlyphSheet();

  nc::MainWindow window(program, services, nc::defaultConfigPath(), nc::noticeServerOrigin());
  if (!window.create()) return 0;
  window.show();
  application.exec();
  program.exitRoutine();
  return 0;
}
