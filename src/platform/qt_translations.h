#pragma once

class QCoreApplication;

namespace cineshelf {

// Installs Qt's own catalogue (qtbase: the standard dialogs' and buttons' texts) for the
// interface's language, Chinese, from Qt's translations folder. False when the catalogue is
// not installed (Debian: qt6-translations-l10n); Qt then speaks English.
bool LoadQtTranslations(QCoreApplication& app);

}  // namespace cineshelf
