// Random sessions of a user on every model the simulator plays (and the generic device, a HART 5
// device and one lacking 14 and 16): after every step the device's values shown are what the
// device holds, the pending edits are the user's, and what went out was the device's value, a
// procedure's forced value or the user's edit written on purpose.
//
// CTest plays a short budget per model with fixed seeds. A longer hunt:
//   SESSIONS_SECONDS=600 [SESSIONS_SEED=n] [SESSIONS_MODEL=0xEB1C] tst_sessions
// prints the seed and the steps of the first failing session, shrunk to its shortest form; one
// session replays with SESSIONS_MODEL=0xEB1C SESSIONS_STEPS="edit:123 write:456" tst_sessions.
// pageSessions plays sessions through the real window offscreen (a short budget per model in
// CTest); the same options hunt and replay them: tst_sessions pageSessions.
#include "sessionplayer.h"

#include "modelline.h"

#include <QElapsedTimer>
#include <QtTest>
#include <random>

namespace {
// Qt Test ends a test function after five minutes unless told otherwise: a hunt plays its whole
// budget, and its last session and the shrinking take a while after it. Set before main, where
// Qt Test reads it.
const bool huntOutlivesQtTest = [] {
    if (qEnvironmentVariableIsSet("SESSIONS_SECONDS") && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT",
                QByteArray::number((qint64(qEnvironmentVariableIntValue("SESSIONS_SECONDS")) + 900) * 1000));
    return true;
}();
} // namespace

class TestSessions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }
    void sessions_data();
    void sessions();
    void pageSessions_data() { sessions_data(); }
    void pageSessions();
    void replays_data();
    void replays();
    void pageReplays_data();
    void pageReplays();

private:
    void hunt(bool page, qint64 budgetMs);
    void replay(bool page);
};

void TestSessions::sessions_data()
{
    QTest::addColumn<int>("target");
    // The list of rows comes from the registry, also when only the rows are asked for.
    ModelLine::setUpProgram();
    const QString only = qEnvironmentVariable("SESSIONS_MODEL");
    const QList<SessionPlayer::Target> targets = SessionPlayer::targets();
    for (int i = 0; i < targets.size(); ++i) {
        if (only.isEmpty() || targets[i].name.compare(only, Qt::CaseInsensitive) == 0)
            QTest::newRow(qPrintable(targets[i].name)) << i;
    }
}

void TestSessions::sessions()
{
    hunt(false, 3000);
}

// Through the window a session takes about as long as on the model line: the same short budget.
void TestSessions::pageSessions()
{
    hunt(true, 3000);
}

void TestSessions::hunt(bool page, qint64 shortBudgetMs)
{
    QFETCH(int, target);
    const SessionPlayer::Target line = SessionPlayer::targets().value(target);
    auto play = [&](const QList<SessionPlayer::Step> &steps) {
        return page ? SessionPlayer::playPage(line, steps) : SessionPlayer::play(line, steps);
    };
    if (page && !line.pageDevice)
        QSKIP("no device for the window");

    const QString replay = qEnvironmentVariable("SESSIONS_STEPS");
    if (!replay.isEmpty()) {
        const QList<SessionPlayer::Step> steps = SessionPlayer::parse(replay);
        QVERIFY2(!steps.isEmpty(), "SESSIONS_STEPS: kind:seed separated by blanks");
        const QString failure = play(steps);
        QVERIFY2(failure.isEmpty(), qPrintable(line.name + ": " + failure));
        return;
    }

    const bool hunting = qEnvironmentVariableIsSet("SESSIONS_SECONDS");
    const qint64 budgetMs = hunting ? 1000 * qEnvironmentVariableIntValue("SESSIONS_SECONDS") : shortBudgetMs;
    // A seed nobody chose: a new one each run unless SESSIONS_SEED gives it, mixed with the model's
    // name so that every model plays sessions of its own. Printed, and with every failure.
    const quint32 base = qEnvironmentVariableIsSet("SESSIONS_SEED")
                             ? quint32(qEnvironmentVariable("SESSIONS_SEED").toUInt())
                             : std::random_device()();
    const quint32 first = base ^ quint32(qHash(line.name));
    qInfo("%s: SESSIONS_SEED=%u (first session seed %u)", qPrintable(line.name), base, first);
    QElapsedTimer clock;
    clock.start();
    int played = 0;
    int stepsPlayed = 0;
    // A hunt goes on past a failure and reports each kind of fault once, shrunk.
    QStringList kinds;
    QStringList reports;
    for (quint32 seed = first; played == 0 || clock.elapsed() < budgetMs; ++seed, ++played) {
        // The first session of a run plays every kind of step; the rest are drawn at random.
        const QList<SessionPlayer::Step> steps =
            played == 0 ? SessionPlayer::tourSession(seed, page) : SessionPlayer::randomSession(seed, page);
        stepsPlayed += steps.size();
        // A window session may crash the program: its seed and steps are out before it plays.
        if (hunting && page)
            qInfo("session seed %u: %s", seed, qPrintable(SessionPlayer::describe(steps)));
        QString failure = play(steps);
        if (failure.isEmpty())
            continue;
        const QString kind = SessionPlayer::faultKind(failure);
        if (kinds.contains(kind))
            continue;
        kinds << kind;
        QString report = QStringLiteral("%1, SESSIONS_SEED=%2, session seed %3%4: %5\n  steps: %6")
                             .arg(line.name)
                             .arg(base)
                             .arg(seed)
                             .arg(played == 0 ? QStringLiteral(" (every kind)") : QString())
                             .arg(failure, SessionPlayer::describe(steps));
        if (hunting || qEnvironmentVariableIsSet("SESSIONS_SHRINK")) {
            const QList<SessionPlayer::Step> shortest = SessionPlayer::shrink(line, steps, &failure, page);
            report += QStringLiteral("\n  shortest: SESSIONS_MODEL=%1 SESSIONS_STEPS=\"%2\"\n  %3")
                          .arg(line.name, SessionPlayer::describe(shortest), failure);
        }
        if (!hunting)
            QFAIL(qPrintable(report));
        qInfo("FAULT %s", qPrintable(report));
        reports << report;
    }
    qInfo("%s: %d sessions (%d steps) in %lld ms, %d kinds of fault", qPrintable(line.name), played, stepsPlayed,
          clock.elapsed(), int(reports.size()));
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
}

// Sessions that once failed, replayed as they stand.
void TestSessions::replays_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("steps");
    // ОСТРА-В: a PV unit and a new PV assignment written together; the unit went out first and
    // landed on the old PV, and the new PV kept its own.
    QTest::newRow("PV unit written with a new PV assignment 0xEB0F")
        << QStringLiteral("0xEB0F")
        << QStringLiteral("edit:1638896468 otherQuantity:1877356205 readAll:3936454497 write:3212918110");
    // ОСТРА-В: a pressure unit typed (the range followed it), the PV moved to the level, then to the
    // flow, and the flow's unit typed: the range went out in the pressure unit after the device took
    // the flow's.
    QTest::newRow("range edit left in a pressure unit 0xEB0F")
        << QStringLiteral("0xEB0F") << QStringLiteral("otherQuantity:2850511919 otherQuantity:2850511919 write:1626606323");
    // ОСТРА-А1: the PV unit typed, the factory restore's reply lost, then 44 answered 64: the range
    // unit read back made the PV unit the device's by the model's rule (the checker took any number
    // of a value a refused write carried for that write's).
    QTest::newRow("PV unit by the rule after a refused unit 0xEB1C")
        << QStringLiteral("0xEB1C")
        << QStringLiteral("edit:1113494680 restoreLost:3448276849 fault64:1385154612 write:2562627561");
    // HART 5: a file of the reply preambles (which the device never tells) written and refused with
    // 32: the file's number is the user's choice (the checker wanted the device to hold it).
    QTest::newRow("file of an untold value refused hart5") << QStringLiteral("hart5")
                                                           << QStringLiteral("fault:1132654782 fileUntold:3343613221");
    // МОЛД-Р: a variable's unit typed under its own number and again as TV (the same variable), both
    // written: the device holds the one sent last, and the page shows it (the checker wanted the
    // first).
    QTest::newRow("one variable's unit typed twice 0xEB15")
        << QStringLiteral("0xEB15")
        << QStringLiteral("edit:637318798 edit:1533831484 edit:2635600398 fault64:1401507752 write:1989003330 "
                          "edit:2181129757 write:1903729092");
    // ОСТРА-В: «Выбор PV» typed; the device then measured that very quantity (read) and moved on
    // to another (read again): the edit was done once the device held it (the checker wanted it
    // pending still).
    QTest::newRow("edit held by the device, then moved 0xEB0F")
        << QStringLiteral("0xEB0F")
        << QStringLiteral("otherQuantity:2452967818 edit:2169280007 unitBeforeQuantity:866629697");
    // A unit write the device took changed its limits, range and the variables' units (44 on
    // ОСТРА-А1, ОСТРА-А2, ФЕНН-А; 51 on ОСТРА-В; 53 on the others), and none of it was read back.
    const QString unitWrite =
        QStringLiteral("edit:3071714933 edit:2588848963 edit:2340255427 edit:1819583497 write:2774094101");
    for (const char *model : {"0xEB09", "0xEB0B", "0xEB0F", "0xEB15", "0xEB16", "0xEB18", "0xEB1C"})
        QTest::newRow(QByteArray("unit write ").append(model).constData()) << QString::fromLatin1(model) << unitWrite;
    // PV's damping written (34): the device keeps it as the damping of the variable mapped to PV,
    // which 54 reports, and none of it was read back.
    QTest::newRow("damping write 0xEB02") << "0xEB02" << "edit:1216736537 write:2144511797";
    QTest::newRow("damping write 0xEB04") << "0xEB04" << "edit:652417775 write:2844613959";
    QTest::newRow("damping write 0xEB09") << "0xEB09" << "edit:2563484691 write:866599396";
    QTest::newRow("damping write 0xEB18") << "0xEB18" << "edit:1782048565 write:3408582464";
    // The mapping written (51) changes PV's classification (8), which was not read back.
    QTest::newRow("mapping write 0xEB0F") << "0xEB0F" << "edit:988703130 write:3895658011";
    // КАВТОН-ДАЛМ: the output's assignment typed made its unit (which follows the assignment) the
    // device's at once, before any write.
    QTest::newRow("output assignment 0xEB15") << "0xEB15" << "edit:993791628";
    // The loop-current mode written by 6: the simulated ФЕНН-Б and ГАЛД-В reported another one in 129.
    QTest::newRow("loop-current mode 0xEB11") << "0xEB11" << "edit:2215253703 write:4174149870";
    QTest::newRow("loop-current mode 0xEB14") << "0xEB14" << "edit:2047766392 write:2849362850";
    // ОСТРА-А1: "Геркон" typed on the page, the same value typed into "Запись сервисных параметров"
    // and written: the device holds what the user chose, no edit is left (the checker had it lost).
    QTest::newRow("edit settled by a procedure 0xEB1C") << "0xEB1C" << "edit:4030845299 procedure:2093992662";
    // КАВТОН-ФЕНН Б: "Градуировка R 0...4000 Ом" switches the diagnostics off with a constant of its
    // own (170 in 147) that equals the user's pending edit: no leak (the checker took it for one).
    QTest::newRow("procedure's constant equal to an edit 0xEB11") << "0xEB11" << "edit:1256650067 procedure:2661488027";
    // HART 5: the device's own file loaded made the loop-current mode (which the address command
    // does not carry) an edit from the address rule; the next address typed dropped it unwritten.
    QTest::newRow("own file, then the address hart5")
        << "hart5" << "saveLoad:1667113855 editWide:3356153458 write:2310163085 editWide:1446449916";
    // ЗОЛТ-А: a damping held outside the program's limits, another setting written: the gauge takes
    // its damping from the averaging again, and the page still showed the old one.
    QTest::newRow("damping after another setting 0xEB1B") << "0xEB1B" << "edit:1076027357 oddDevice:510026229 write:3530825776";
    // ОСТРА-А1: the PV unit typed, then typed back to the device's; the range unit its rule made an
    // edit follows it back (the checker took that for an edit dropped).
    QTest::newRow("unit typed back 0xEB1C") << "0xEB1C" << "edit:2579874314 editWide:254225499";
    // HART 5: a write into like devices sent the response preambles (59) that neither device ever
    // reported, a default of the program (a like device answering 64 to every write showed it).
    QTest::newRow("unread value in a copy hart5") << "hart5" << "saveLoad:2651529177 faultLike:2153028200 writeLike:217701484";
    // ОСТРА-В holding a classification of another quantity: a pressure unit written moves it to the
    // pressure class, and the page kept showing the old class as the device's.
    QTest::newRow("class after a unit write 0xEB0F") << "0xEB0F" << "oddList:4123331792 edit:2235212137 write:2124842730";
    // The like device holding a damping past the program's limits (6000): a later step showed it
    // bounded to 5000 (the checker's own look at a request put it through the editor's limits).
    QTest::newRow("odd damping then an edit 0xEB0C") << "0xEB0C" << "oddDevice:2428138560 edit:3681395289";
    // A range write left unanswered on a device holding a unit outside the list (250): its file
    // still carries the unit as the device told it, and the like device takes it as an edit (the
    // checker took only values whose last exchange succeeded for the file's).
    QTest::newRow("unanswered range, file into a like device 0xEB0C")
        << "0xEB0C"
        << "oddList:2673804369 readAll:3657599840 editWide:312463773 fault:4079957908 write:1032869077 fault:44458233 "
           "saveLoadLike:2332932354";
    // A file of a device holding a damping past the limits (-3.4e38), or a unit of another quantity
    // (psi for a flowmeter's PV), loaded into the like device: the load was refused.
    QTest::newRow("odd damping in a file for the like device 0xEB16")
        << "0xEB16" << "oddDevice:564889873 saveLoadLike:3238031494";
    QTest::newRow("odd unit in a file for the like device 0xEB16") << "0xEB16" << "oddList:3 saveLoadLike:1";
    // That unit copied into the like device, which refuses it (2): the copy stays its edit, the
    // range that hangs on it unsent (the checker took the edit for one nobody made).
    QTest::newRow("odd unit copied and refused 0xEB18") << "0xEB18" << "oddList:3 writeLike:1";
    // ЗОЛТ-А: the upper limit typed past the tank, 134 refused with 3: the lower limit it carried is
    // still the device's, and the next "Записать" sends it as the device holds it.
    QTest::newRow("limits after a refused write 0xEB1B") << "0xEB1B" << "edit:4145323920 write:301984861 write:1734447011";
    // ОСТРА-А1: the damping written, then a copy or a file into the like device that refuses 34:
    // the value it did not take stays its edit, the user's choice.
    QTest::newRow("copy refused 0xEB1C") << "0xEB1C" << "edit:211246398 write:1238694060 fault:312049499 writeLike:1794801908";
    // ОСТРА-Б2: the loop-current mode written off, copied, then written on and a file of it loaded
    // into the like device: the address rule's derived mode had settled the file's as the device's.
    QTest::newRow("loop-current mode of a like file 0xEB02")
        << "0xEB02"
        << "edit:3173684015 write:4155421203 writeLike:1059709852 saveLoad:2683795910 edit:4210678096 "
           "write:1986785357 saveLoadLike:3067042608";
    QTest::newRow("file refused 0xEB1C")
        << "0xEB1C" << "edit:211246398 write:1238694060 write:247796445 fault:312049499 saveLoadLike:1794801908";
    // HART 5: the device's own file held the reply preambles its command 0 does not tell (the
    // program's starting value); loaded, the value counted as the device's and a copy into the like
    // device sent it in 59.
    // A file of the preambles written twice: the device took the first, so its own file holds them
    // and loading it again is no edit.
    QTest::newRow("untold value written, then its own file hart5")
        << "hart5" << "fileUntold:3109441758 fileUntold:3477989974";
    QTest::newRow("untold value copied hart5") << "hart5" << "saveLoad:1100260961 fault:3942019500 writeLike:2326513486";
    // HART 5: the descriptor typed and refused (16), the device's own file loaded over the edit, the
    // tag typed and 64 to its write: 18 carries the descriptor the device reported in 13 and still
    // holds, its last exchange (the refused 18) failed (the checker took it for a value nobody told).
    QTest::newRow("told value after a refused write hart5")
        << "hart5"
        << "edit:919464286 fault:2358814655 write:1492465039 saveLoad:3044558581 edit:1948520320 fault64:1661046945 "
           "write:1371872606";
    // БРЕК-А keeps its range in its level's unit: the PV unit written again after a refusal and
    // taken, the range went out in the unit the device held before and moved it back there.
    QTest::newRow("range after a unit taken 0xEB12") << "0xEB12" << "readAll:1 unitRefused:1 write:1 write:2";
    // HART 5: the reply preambles a file put on the like device, written there later and taken:
    // the like device's own file holds the number it took, and loaded again it is no edit (the
    // checker took it for a value the device never reports).
    QTest::newRow("untold value taken, own file again hart5")
        << "hart5" << "fileUntoldLike:545739464 writeLike:3506688455 saveLoadLike:1412943954 fileUntoldLike:739404915";
    // «Восстановить заводскую конфигурацию» taken by the device, its reply lost: the values the
    // device held before stayed shown as its own where the program forgot them only on a confirmed
    // reply (ТРЕЛ-Б and ФЕНН-А alike, the two ТРЕЛ-А models alike, ОСТРА-А1, the dual-input models).
    for (const char *model : {"0xEB08", "0xEB0C", "0xEB1C", "0xEB11"})
        QTest::newRow(QByteArray("restore unconfirmed ").append(model).constData())
            << QString::fromLatin1(model) << QStringLiteral("restoreLost:1");
    // ОСТРА-А1: a serial number written into the service block, then the factory restore, its reply
    // lost: the factory copy's serial number is the device id again, and the program kept talking
    // to the old long address and showing the old number.
    QTest::newRow("serial number back by a restore 0xEB1C")
        << "0xEB1C" << "procedure:1507872818 write:3736368762 procedureInputs:1279922414 restoreLost:2073737991";
    // ОСТРА-А1: a range edit equal to what the restored device holds, copied into the like device:
    // the copy carried the source's value (the checker took the source's page, which had forgotten
    // it, for the source).
    QTest::newRow("copy of a value the restore left 0xEB1C")
        << "0xEB1C"
        << "edit:3960702101 edit:1040864343 edit:60104643 unitRefused:3345670821 write:1222497897 write:334130063 "
           "edit:760351664 edit:3459105013 restoreLost:4086062234 copyRestored:4014433591";
    // ТРЕЛ-К: after a confirmed restore, a write the device leaves unanswered: 129 carries the
    // output type the read just before it told (the checker took only values shown as read after
    // the step, and the silent write left it failed).
    QTest::newRow("read again before a silent write after a restore 0xEB19")
        << "0xEB19" << "editWide:2024395146 restoreOverEdit:428051123 fault:108673837 write:35451930";
    // ТРЕЛ-А: an edit, a restore whose reply was lost, the write of the edit unanswered, then the
    // file into the like device: the file holds what the read before the write told, under the
    // edit (the checker knew such a value only without an edit).
    QTest::newRow("told value under an edit, file into the like device 0xEB0C")
        << "0xEB0C" << "edit:1224911701 restoreLost:2102540226 oddList:1390973976 write:3105892114 saveLoadLike:3835338417";
    // ОСТРА-В: another program left QV in an odd unit, then a zero set; the simulated device had put
    // the unit into QV's slot only, and the zero set brought back the unit of the variable QV shows.
    QTest::newRow("odd QV unit, then a zero set 0xEB0F") << "0xEB0F" << "oddList:3048070251 procedure:3861659516";
}

void TestSessions::replays()
{
    replay(false);
}

// A row of replays or pageReplays.
void TestSessions::replay(bool page)
{
    QFETCH(QString, model);
    QFETCH(QString, steps);
    if (qEnvironmentVariableIsSet("SESSIONS_MODEL") || qEnvironmentVariableIsSet("SESSIONS_SECONDS"))
        QSKIP("a hunt or a replay of its own");
    for (const SessionPlayer::Target &target : SessionPlayer::targets()) {
        if (target.name.compare(model, Qt::CaseInsensitive) != 0)
            continue;
        const QString failure = page ? SessionPlayer::playPage(target, SessionPlayer::parse(steps))
                                     : SessionPlayer::play(target, SessionPlayer::parse(steps));
        QVERIFY2(failure.isEmpty(), qPrintable(target.name + ": " + failure));
        return;
    }
    QFAIL(qPrintable(model + " is no target"));
}

// Window sessions that once failed, replayed as they stand.
void TestSessions::pageReplays_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("steps");
    // "Ручной" chosen for the fixed current's mode: its rule starts the procedure that sends the
    // current, and the check must come after that procedure, not while it runs.
    QTest::newRow("fixed current mode typed") << QStringLiteral("0xEB1C")
                                              << QStringLiteral("pageWrite:3533073933 keys:472177966");
    // HART 5: 266 typed for the fixed current, bounded to 20 mA, then «Установить ток 20 мА»: the
    // procedure's own 20 is no leak of the edit (the window has no replay to tell them apart).
    QTest::newRow("procedure's 20 mA equal to an edit hart5")
        << QStringLiteral("hart5") << QStringLiteral("fault:4108559618 keys:2129952045 pageProcedure:2320168979");
    // «4 мА» chosen for the fixed current's mode by the keys before a write the device leaves
    // unanswered and refuses: the current its rule sent is no value of the user's write.
    QTest::newRow("fixed current mode typed before a refused write")
        << QStringLiteral("0xEB0E")
        << QStringLiteral("pageResentRefused:886010003 pageWrite:1251862862 pageOddDevice:2125064876 "
                          "pageOddDevice:2748084533 pageRead:1651039068 pageProcedure:2326822292 keys:2361085803 "
                          "keys:1579096530 pageResentRefused:2581375141");
    // A write left unanswered marks the high alarm current it carried unchanged as failed; a
    // later write of it refused leaves it so: the refusal is not what marked it.
    QTest::newRow("refused write after a silent one")
        << QStringLiteral("0xEB0C")
        << QStringLiteral("menu:3539224155 pageOddList:1473596517 pageProcedure:3821050318 "
                          "pageOddDevice:2559808719 keys:3679891261 keys:4222315451 fault:2446210425 "
                          "pageWrite:3692312166 pageProcedure:2414578379 pageResentRefused:1498259394");
    // ЗИЛД-А «Восстановить заводскую конфигурацию»: the output block the user wrote before goes back
    // to the factory copy; its menu, not read again by the procedure, shows nothing as the device's.
    QTest::newRow("factory restore leaves no menu stale")
        << QStringLiteral("0xEB06")
        << QStringLiteral("pageResentRefused:316081648 pageWrite:1708774664 pageProcedure:2319068738");
}

void TestSessions::pageReplays()
{
    replay(true);
}

QTEST_MAIN(TestSessions)
#include "tst_sessions.moc"
