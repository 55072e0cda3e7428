/*
 * Installs Qt's Simplified Chinese qtbase catalogue, loaded from Qt's translations folder, so the
 * standard dialogs' texts match the interface.
 */
#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace cineshelf {

bool LoadQtTranslations(QCoreApplication& app) {
    // Parented to the application, so an installed translator lives as long as the application
    // does.
    auto* translator = new QTranslator(&app);
    if (!translator->load(
            QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China),
            QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace cineshelf
