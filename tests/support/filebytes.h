#pragma once

#include <QByteArray>
#include <QString>

// A file's bytes as the program left them, empty when it cannot be read; and a file written whole
// with the given bytes (true when all of them went in).
QByteArray readFileBytes(const QString &path);
bool writeFileBytes(const QString &path, const QByteArray &bytes);
