// Shrinking and replay: a failing session cut to its shortest form, the kind of a fault, and a
// session's steps as text and back.
#include "sessionplayer.h"
#include "sessionstate.h"

#include <QRegularExpression>

using namespace sessions;

QStringList SessionPlayer::kindNames()
{
    QStringList names;
    for (int kind = 0; kind < kindCount; ++kind)
        names << QString::fromLatin1(kinds[kind].name);
    return names;
}


QString SessionPlayer::faultKind(const QString &failure)
{
    const QString step = failure.section(QLatin1Char('('), 1, 1).section(QLatin1Char(')'), 0, 0);
    const QString check = failure.section(QStringLiteral("): "), 1).section(QLatin1Char('\n'), 0, 0);
    // The checks on one value name it; the others (file, write into like devices) are one kind each.
    const bool perValue = check.startsWith(QStringLiteral("(a)")) || check.startsWith(QStringLiteral("(b)"));
    QStringList words = check.split(QLatin1Char(' ')).mid(0, perValue ? 4 : 1);
    for (QString &word : words)
        word.remove(QRegularExpression(QStringLiteral("^[0-9]+|=.*$")));
    return step + QLatin1Char(' ') + words.join(QLatin1Char(' '));
}

QList<SessionPlayer::Step> SessionPlayer::shrink(const Target &target, QList<Step> steps, QString *failure, bool page)
{
    // The same fault: the same check on the same value.
    auto signature = [](const QString &text) { return faultKind(text).section(QLatin1Char(' '), 1); };
    const QString wanted = signature(*failure);
    for (int i = steps.size() - 1; i >= 0; --i) {
        QList<Step> shorter = steps;
        shorter.removeAt(i);
        const QString result = page ? playPage(target, shorter) : play(target, shorter);
        if (!result.isEmpty() && signature(result) == wanted) {
            steps = shorter;
            *failure = result;
        }
    }
    return steps;
}

QString SessionPlayer::describe(const QList<Step> &steps)
{
    QStringList parts;
    for (const Step &step : steps)
        parts << QStringLiteral("%1:%2").arg(QString::fromLatin1(kinds[step.kind].name)).arg(step.seed);
    return parts.join(QLatin1Char(' '));
}

QList<SessionPlayer::Step> SessionPlayer::parse(const QString &text)
{
    QList<Step> steps;
    const QStringList names = kindNames();
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int kind = names.indexOf(part.section(QLatin1Char(':'), 0, 0));
        bool ok = false;
        const quint32 seed = part.section(QLatin1Char(':'), 1).toUInt(&ok);
        if (kind < 0 || !ok)
            return {};
        steps << Step{kind, seed};
    }
    return steps;
}

