/*
 * Makes Chinese (China) the default locale, then loads Qt's qtbase translation for it from Qt's
 * translations folder and installs it.
 */
#include "app/chinese_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace nc {

bool installChineseTranslations(QCoreApplication& application, QString& failure) {
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  // The default locale changes even when the load below fails.
  QLocale::setDefault(chinese);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(&application);
  if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    failure = QStringLiteral("no qtbase_zh_CN.qm in ") + folder;
    // The translator is parented to the application; deleting it here leaves no unused translator
    // behind.
    delete translator;
    return false;
  }
  if (!QCoreApplication::installTranslator(translator)) {
    failure = QStringLiteral("the Chinese translations could not be installed");
    delete translator;
    return false;
  }
  return true;
}

}  // namespace nc
