#include "numberinput.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QString>

void NumberInput::repair(QString &text, const QLocale &locale, bool real)
{
    const QChar point = locale.decimalPoint();
    text.remove(locale.groupSeparator());
    if (real) {
        if (point == QLatin1Char('.'))
            text.replace(QLatin1Char(','), QLatin1Char('.'));
        else if (point == QLatin1Char(','))
            text.replace(QLatin1Char('.'), QLatin1Char(','));
    }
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
    if (event->type() == QEvent::FocusOut)
        return static_cast<const QFocusEvent *>(event)->reason() != Qt::PopupFocusReason;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key == Qt::Key_Enter || key == Qt::Key_Return;
    }
    return false;
}
