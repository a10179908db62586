#pragma once

class QCoreApplication;

// Qt's own texts (file dialogs, standard buttons, context menus of the edit fields) in Russian, from
// the translations installed with Qt. False when they are not installed: the texts stay English.
bool installQtTranslations(QCoreApplication &app);
