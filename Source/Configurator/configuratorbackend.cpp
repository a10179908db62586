/*
 * Builds the checked integer and boolean operations on the findText() and saveString() of a
 * concrete store. Reading changes the caller's value only when the stored text is valid; a refused
 * text goes through noteReplaced() into m_replaced.
 */
#include "configuratorbackend.h"

void ConfiguratorBackend::integer(const QString &key, int &value, int minimum, int maximum)
{
    if (isWriting()) {
        QString text = QString::number(value);
        saveString(key, text);
        return;
    }
    QString text;
    if (!findText(key, text))
        return;
    bool ok = false;
    // With bounds 0 to 100 and a value of 9, a stored "250" parses but is refused: the value stays
    // 9 and "250 → 9" is noted.
    const int stored = text.trimmed().toInt(&ok);
    if (ok && stored >= minimum && stored <= maximum)
        value = stored;
    else
        noteReplaced(key, text, QString::number(value));
}

bool ConfiguratorBackend::parseBoolean(const QString &text, bool *ok)
{
    const QString word = text.trimmed();
    const bool isTrue = word == QLatin1String("1") || word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    const bool isFalse =
        word == QLatin1String("0") || word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
    if (ok)
        *ok = isTrue || isFalse;
    // Any other word also gives false, so only ok tells it from a real "false".
    return isTrue;
}

void ConfiguratorBackend::boolean(const QString &key, bool &value)
{
    if (isWriting()) {
        saveString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
        return;
    }
    QString text;
    if (!findText(key, text))
        return;
    bool ok = false;
    const bool stored = parseBoolean(text, &ok);
    if (ok)
        value = stored;
    else
        noteReplaced(key, text, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void ConfiguratorBackend::noteReplaced(const QString &key, const QString &stored, const QString &taken)
{
    // A blank value is named as such: "key=" alone reads like a missing one.
    const QString shown = stored.trimmed().isEmpty() ? QStringLiteral("(пусто)") : stored;
    // One arg() call fills all three places, so a "%2" inside the stored text stays as it is.
    m_replaced.append(QStringLiteral("%1=%2 → %3").arg(describeKey(key), shown, taken));
}
