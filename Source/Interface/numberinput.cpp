/*
 * Reads and repairs number texts by the rules of a given locale, keeping no state between calls.
 * readReal first settles the decimal mark, then checks the grouping and only then lets QLocale
 * convert; in another order a comma meant as a decimal mark could pass for a separator. readInt
 * skips the first step, and repair filters the text in place without checking that a number
 * results.
 */
#include "numberinput.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace {
// The program's number format writes and reads no group separators at all.
bool readsGroups(const QLocale &locale)
{
    return !(locale.numberOptions() & QLocale::RejectGroupSeparator);
}
} // namespace

bool NumberInput::isGroupedAsLocale(const QString &text, const QLocale &locale)
{
    const QChar separator = locale.groupSeparator();
    int start = 0;
    // Skips a sign or other lead-in but stops at a separator, so that ",123" yields an empty first
    // group and is refused.
    while (start < text.size() && !text.at(start).isDigit() && text.at(start) != separator)
        ++start;
    int end = start;
    while (end < text.size() && (text.at(end).isDigit() || text.at(end) == separator))
        ++end;
    // A separator after the first run of digits is in the fraction or beyond: "1.234,5" fails here
    // in English.
    if (text.indexOf(separator, end) >= 0)
        return false;
    const QStringList groups = text.mid(start, end - start).split(separator);
    for (int i = 0; i < groups.size(); ++i) {
        const int digits = groups.at(i).size();
        // "12,345" splits into 12 and 345 and passes; "2,5" leaves a group of one digit and fails.
        // A single group means there was no separator, so "12345" and an empty text pass.
        if (i == 0 ? (digits < 1 || digits > 3) : digits != 3)
            return groups.size() == 1;
    }
    return true;
}

void NumberInput::unifyDecimalMark(QString &text, const QLocale &locale)
{
    const QChar point = locale.decimalPoint();
    QChar other;
    if (point == QLatin1Char('.'))
        other = QLatin1Char(',');
    else if (point == QLatin1Char(','))
        other = QLatin1Char('.');
    if (other.isNull() || !text.contains(other))
        return;
    // In English "1,234.5" and "12,345" stay as they are, while "2,5" becomes "2.5". A locale that
    // rejects group separators never gets here, so there "1,234" becomes "1.234".
    if (readsGroups(locale) && other == locale.groupSeparator() &&
        (text.contains(point) || isGroupedAsLocale(text, locale)))
        return;
    text.replace(other, point);
}

bool NumberInput::readReal(const QString &text, const QLocale &locale, double &value)
{
    QString unified = text;
    unifyDecimalMark(unified, locale);
    if (!isGroupedAsLocale(unified, locale))
        return false;
    bool ok = false;
    const double number = locale.toDouble(unified, &ok);
    // The caller's value is written only on success and keeps its old number otherwise.
    if (ok)
        value = number;
    return ok;
}

bool NumberInput::readInt(const QString &text, const QLocale &locale, int &value)
{
    if (!isGroupedAsLocale(text, locale))
        return false;
    bool ok = false;
    const int number = locale.toInt(text, &ok);
    if (ok)
        value = number;
    return ok;
}

void NumberInput::repair(QString &text, const QLocale &locale, bool real)
{
    const QChar point = locale.decimalPoint();
    // For reals both marks are decimal marks, also where the locale groups with one of them.
    if (real)
        unifyDecimalMark(text, locale);
    // Where one character both groups and marks decimals, removing it from a real would lose the
    // decimal mark.
    if (!real || locale.groupSeparator() != point)
        text.remove(locale.groupSeparator());
    // A minus pasted from a document (U+2212) is the program's minus.
    text.replace(QChar(0x2212), locale.negativeSign());
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : qAsConst(text)) {
        const bool digit = (c.unicode() < 128 && c.isDigit()) || (c.unicode() >= 128 && c.isNumber());
        // The locale's own signs count as signs too (U+2212 in some locales).
        const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-') || c == locale.negativeSign() ||
                          c == locale.positiveSign();
        if (digit || sign || c == QLatin1Char('E') || c == QLatin1Char('e') || c == point)
            kept.append(c);
    }
    text = kept;
}

bool NumberInput::endsEditing(const QEvent *event)
{
    // A popup such as the context menu takes the focus only for a while, so the edit goes on.
    if (event->type() == QEvent::FocusOut)
        return static_cast<const QFocusEvent *>(event)->reason() != Qt::PopupFocusReason;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key == Qt::Key_Enter || key == Qt::Key_Return;
    }
    return false;
}
