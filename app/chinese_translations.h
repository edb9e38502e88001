// Qt's own texts in Chinese: message-box buttons ("确定", "取消") and the folder browser, whatever
// the machine's locale, from Qt's translation files (qtbase_zh_CN).
#pragma once

#include <QString>

class QCoreApplication;

namespace nc {

// Installs the translations into `application` and makes Chinese (China) the default locale.
// False, with the reason in `failure`, when the translation file cannot be loaded; Qt's own texts
// then stay in English.
bool installChineseTranslations(QCoreApplication& application, QString& failure);

}  // namespace nc
