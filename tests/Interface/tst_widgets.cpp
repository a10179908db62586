/*
 * Checks the application's own widgets one at a time, mostly by building a widget inside the test,
 * driving it through calls or simulated keys and clicks, and comparing its state and signals.
 * Expected sizes and header sheets come from the shared style object, which is rebuilt from the
 * shared settings; tests that change a setting therefore rebuild the style before looking at a
 * widget, and a cleanup step restores the usual mode after each test. Two helpers support the
 * tests: an event filter that counts paints, and a small keyed tree that can be torn down and
 * rebuilt under a view.
 */
#include "appearancesetup.h"
#include "appicons.h"
#include "appstyle.h"
#include "hbutton.h"
#include "hcombobox.h"
#include "hgroupbox.h"
#include "hmessagebox.h"
#include "hpathpicker.h"
#include "hsplitter.h"
#include "htableview.h"
#include "htreemodel.h"
#include "htreemodelitem.h"
#include "htreeview.h"
#include "settings.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Installed as an event filter on a widget, it counts the paint events that widget receives. Tests
// set count back to zero before the step they want to measure.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false lets the event go on to the widget, so counting does not stop the
        // painting.
        return false;
    }
};

// Rows "a" (key 10, children key 11 and 12) and "b" (key 20, child key 21); a rebuild deletes
// every item and makes it anew with the same keys.
class KeyedTree : public HTreeModel
{
public:
    KeyedTree()
    {
        m_rootItem = new HTreeModelItem(nullptr);
        build();
    }
    ~KeyedTree() override { delete m_rootItem; }

    // The reset calls must enclose the deletion: they tell attached views to drop their indexes
    // before the items behind them disappear. The root item stays, only its children are replaced.
    void rebuild()
    {
        beginResetModel();
        m_rootItem->clearChildren();
        build();
        endResetModel();
    }

    // Searches the whole tree and returns an invalid index when no item has the key. Indexes do
    // not survive rebuild(), so callers look the key up again each time instead of keeping the
    // result.
    QModelIndex find(int key) const
    {
        for (const QModelIndex &index : collectModelIndexes(const_cast<KeyedTree *>(this)))
            if (index.data(KeyRole).toInt() == key)
                return index;
        return QModelIndex();
    }

private:
    // Adds items without announcing inserted rows, so once a view is attached it may run only
    // inside a model reset, as rebuild() does.
    void build()
    {
        for (int top : {10, 20}) {
            HTreeModelItem *row = add(m_rootItem, top);
            add(row, top + 1);
            if (top == 10)
                add(row, top + 2);
        }
    }
    // Links the two items both ways: the child gets its parent in the constructor, and the parent
    // gets the child through appendChild().
    static HTreeModelItem *add(HTreeModelItem *parent, int key)
    {
        auto *item = new HTreeModelItem(parent);
        item->setKey(key);
        item->setText(QString::number(key));
        parent->appendChild(item);
        return item;
    }
};

} // namespace

class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void buttonConstruction();
    void buttonMinimumSize_data();
    void buttonMinimumSize();
    void buttonHighlightRepaints();
    void buttonHighlightPaintsUnderneath();

    void comboDeleteKey_data();
    void comboDeleteKey();
    void comboOtherKeys();

    void groupBoxLayout();
    void messageBoxTitle();

    void pathPickerTyped_data();
    void pathPickerTyped();
    void pathPickerSameTextEmitsNothing();
    void pathPickerOtherModeOpensNoDialog();

    void splitterFirstSize_data();
    void splitterFirstSize();

    void tableHeaderSheets_data();
    void tableHeaderSheets();
    void tableSetupDefault();
    void tableFitHeightToRows();
    void tableResetSelection();

    void treeHeaderStyle();
    void treeStateSurvivesRebuild_data();
    void treeStateSurvivesRebuild();

private:
    // One folder shared by the path tests; QTemporaryDir deletes it together with the test object.
    QTemporaryDir m_dir;
};

void TestWidgets::initTestCase()
{
    setupAppearance();
    // Without a usable folder the path tests would fail for reasons unrelated to the picker, so
    // the run stops here.
    QVERIFY(m_dir.isValid());
}

// Settings and style are shared objects, so a header mode set by one test would leak into the
// next. The rebuild is needed as well, because storing the value alone does not redo the style.
void TestWidgets::cleanup()
{
    Settings::instance()->setValue(idHeaderFontMode, 1u);
    AppStyle::instance()->rebuildStyle();
}

void TestWidgets::buttonConstruction()
{
    HButton plain;
    QCOMPARE(plain.key(), uchar(0));
    QCOMPARE(plain.flags(), uchar(0));
    QCOMPARE(plain.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(plain.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);

    HButton keyed(QStringLiteral("Считать"), 7, AppIcons::instance()->icon(AppIcons::iconClear));
    QCOMPARE(keyed.key(), uchar(7));
    QCOMPARE(keyed.text(), QStringLiteral("Считать"));
    QVERIFY(!keyed.icon().isNull());
    QCOMPARE(keyed.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    // Replaces both values together: key 7 becomes 9 and the caption changes with it.
    keyed.setKeyAndText(9, QStringLiteral("Записать"));
    QCOMPARE(keyed.key(), uchar(9));
    QCOMPARE(keyed.text(), QStringLiteral("Записать"));

    // 0x06 sets bits 0x02 and 0x04 at once. Clearing 0x02 afterwards must leave the other bit
    // alone, so 0x04 remains.
    keyed.setFlags(0x06, true);
    QVERIFY(keyed.testFlags(0x02));
    QVERIFY(!keyed.testFlags(0x01));
    keyed.setFlags(0x02, false);
    QCOMPARE(keyed.flags(), uchar(0x04));
}

// The extra column holds the pixels added to the text width. With an icon 16 pixels wide, mode 0
// would add 36, mode 1 adds 20 and mode 2 would add 21.
void TestWidgets::buttonMinimumSize_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("extra"); // -1: unchanged
    const int icon = AppIcons::instance()->buttonIconSize().width();
    QTest::newRow("0 text and icon") << 0 << icon + 20;
    QTest::newRow("1 text only") << 1 << 20;
    QTest::newRow("2 tight icon") << 2 << icon + 5;
    QTest::newRow("3 changes nothing") << 3 << -1;
    QTest::newRow("-1 changes nothing") << -1 << -1;
}

void TestWidgets::buttonMinimumSize()
{
    QFETCH(int, mode);
    QFETCH(int, extra);
    HButton button(QStringLiteral("Поиск устройств"));
    // A size no valid mode would produce, so an untouched minimum can be told from a computed one.
    button.setMinimumSize(3, 4);
    button.updateMinimumSize(mode);
    if (extra < 0) {
        QCOMPARE(button.minimumSize(), QSize(3, 4));
        return;
    }
    const AppStyle *style = AppStyle::instance();
    QCOMPARE(button.minimumHeight(), style->itemHeight());
    // The text is measured with the style's font metrics, the same source the expected height
    // comes from.
    QCOMPARE(button.minimumWidth(), style->fontMetrics()->horizontalAdvance(button.text()) + extra);
}

void TestWidgets::buttonHighlightRepaints()
{
    HButton button(QStringLiteral("Записать"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    PaintCounter counter;
    button.installEventFilter(&counter);
    // Lets paints left over from showing the window arrive first, so that they are not counted as
    // highlight repaints.
    QCoreApplication::processEvents();
    counter.count = 0;

    button.setHighlighted(true);
    // The repaint arrives through the event loop, so the compare retries until it has been
    // counted.
    QTRY_COMPARE(counter.count, 1);
    QVERIFY(button.testFlags(HButton::flagHighlighted));

    counter.count = 0;
    button.setHighlighted(true);                      // no change, no repaint
    button.setFlags(HButton::flagHighlighted, false); // flags alone never repaint
    // Gives a wrongly scheduled repaint the chance to arrive; without this the zero would prove
    // nothing.
    QCoreApplication::processEvents();
    QCOMPARE(counter.count, 0);
}

void TestWidgets::buttonHighlightPaintsUnderneath()
{
    HButton button(QStringLiteral("Записать"));
    button.resize(120, 30);
    const QColor orange(255, 163, 26);
    // Shows that the corner is not orange to begin with, so the second grab can only match because
    // of the highlight. grab() renders the button without showing it.
    QVERIFY(button.grab().toImage().pixelColor(0, 0) != orange);
    button.setHighlighted(true);
    // The rounded button leaves its corner to the fill below it.
    QCOMPARE(button.grab().toImage().pixelColor(0, 0), orange);
}

void TestWidgets::comboDeleteKey_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("middle entry") << 1 << "COM2" << QStringList{"COM1", "COM3"};
    QTest::newRow("first entry") << 0 << "COM1" << QStringList{"COM2", "COM3"};
    // Row -1 yields an invalid index. The signal is still expected once, with an empty text, and
    // no entry is removed.
    QTest::newRow("no current entry") << -1 << "" << QStringList{"COM1", "COM2", "COM3"};
}

void TestWidgets::comboDeleteKey()
{
    QFETCH(int, current);
    QFETCH(QString, removed);
    QFETCH(QStringList, left);
    HComboBox box;
    QVERIFY(box.isEditable());
    box.addItems({"COM1", "COM2", "COM3"});
    // The row is set in the popup's list, not in the box itself: the Delete key acts on the entry
    // marked there.
    box.view()->setCurrentIndex(box.model()->index(current, 0));
    QSignalSpy spy(&box, &HComboBox::signalRemoveItem);

    QTest::keyClick(box.view(), Qt::Key_Delete);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), removed);
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    QCOMPARE(texts, left);
}

void TestWidgets::comboOtherKeys()
{
    HComboBox box;
    box.addItems({"COM1", "COM2"});
    box.view()->setCurrentIndex(box.model()->index(0, 0));
    QSignalSpy spy(&box, &HComboBox::signalRemoveItem);
    // Down moves the mark from row 0 to row 1, which shows that keys other than Delete still reach
    // the list. Backspace must not count as Delete.
    QTest::keyClick(box.view(), Qt::Key_Down);
    QTest::keyClick(box.view(), Qt::Key_Backspace);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.view()->currentIndex().row(), 1);
}

void TestWidgets::groupBoxLayout()
{
    HGroupBox box(QStringLiteral("Параметры порта"));
    box.setupLayout();
    // The cast gives null for any other kind of layout, so the test also fixes the vertical
    // arrangement.
    auto *layout = qobject_cast<QVBoxLayout *>(box.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(5, 5, 5, 5));
    QCOMPARE(layout->spacing(), 3);
}

void TestWidgets::messageBoxTitle()
{
    HMessageBox box;
    // Nothing here sets a title, so it has to come from the constructor. The expected text
    // includes the version and must change along with it.
    QCOMPARE(box.windowTitle(), QStringLiteral("HART Pelmix 0.59"));
}

// Mode 0 takes any existing path, mode 1 only an existing folder, and mode 5 any text that is not
// empty. The kind column is a word that the test turns into a real path, because the temporary
// folder's name is not fixed.
void TestWidgets::pathPickerTyped_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("file mode, file") << 0 << "file" << true;
    QTest::newRow("file mode, folder passes too") << 0 << "folder" << true;
    QTest::newRow("file mode, missing") << 0 << "missing" << false;
    QTest::newRow("folder mode, folder") << 1 << "folder" << true;
    QTest::newRow("folder mode, file") << 1 << "file" << false;
    QTest::newRow("folder mode, missing") << 1 << "missing" << false;
    QTest::newRow("free mode, missing") << 5 << "missing" << true;
    QTest::newRow("free mode, empty") << 5 << "empty" << false;
}

void TestWidgets::pathPickerTyped()
{
    QFETCH(int, mode);
    QFETCH(QString, kind);
    QFETCH(bool, accepted);

    const QString file = m_dir.filePath("conf.ini");
    // Opening for writing creates the file; its content does not matter, only that it exists.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString folder = m_dir.filePath("sub");
    QVERIFY(QDir().mkpath(folder));
    const QString typed = kind == "file"      ? file
                          : kind == "folder"  ? folder
                          : kind == "missing" ? m_dir.filePath("nothing/here")
                                              : QString();

    HPathPicker picker;
    QCOMPARE(picker.mode(), uchar(1));
    picker.setMode(uchar(mode));
    QSignalSpy spy(&picker, &HPathPicker::signalChanged);
    // Setting the path from code is silent and unchecked: "/old" is stored without a signal and
    // serves as the value a refused entry must leave in place.
    picker.setPath(QStringLiteral("/old"));
    QCOMPARE(spy.count(), 0);

    picker.lineEdit()->setText(typed);
    QTest::keyClick(picker.lineEdit(), Qt::Key_Return);
    // Return is what submits the text. An accepted path gives exactly one signal and becomes the
    // new path; a refused one gives none.
    QCOMPARE(spy.count(), accepted ? 1 : 0);
    QCOMPARE(picker.path(), accepted ? typed : QStringLiteral("/old"));
    // A refused text stays where the user typed it.
    QCOMPARE(picker.lineEdit()->text(), typed);
}

void TestWidgets::pathPickerSameTextEmitsNothing()
{
    HPathPicker picker;
    // The folder exists and would be accepted in the default folder mode, so the missing signal is
    // due to the unchanged text and not to a refusal.
    picker.setPath(m_dir.path());
    QSignalSpy spy(&picker, &HPathPicker::signalChanged);
    picker.lineEdit()->setText(m_dir.path());
    QTest::keyClick(picker.lineEdit(), Qt::Key_Return);
    QCOMPARE(spy.count(), 0);
}

void TestWidgets::pathPickerOtherModeOpensNoDialog()
{
    HPathPicker picker;
    picker.setMode(2);
    QSignalSpy spy(&picker, &HPathPicker::signalChanged);
    QTest::mouseClick(picker.button(), Qt::LeftButton); // would block in a dialog otherwise
    QCOMPARE(spy.count(), 0);
    QCOMPARE(picker.button()->text(), QStringLiteral("Выбрать..."));
    QCOMPARE(picker.lineEdit()->alignment(), Qt::AlignRight | Qt::AlignVCenter);
}

// The second panel absorbs the difference and later panels keep their size: from 100, 100, 100 a
// first size of 50 frees 50 pixels, giving 50, 150, 100. The total stays the same.
void TestWidgets::splitterFirstSize_data()
{
    QTest::addColumn<int>("panels");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("narrower first") << 3 << 50 << QList<int>{50, 150, 100};
    QTest::newRow("wider first") << 3 << 150 << QList<int>{150, 50, 100};
    QTest::newRow("two panels") << 2 << 60 << QList<int>{60, 140};
    QTest::newRow("size 0 changes nothing") << 3 << 0 << QList<int>{100, 100, 100};
    QTest::newRow("same size changes nothing") << 3 << 100 << QList<int>{100, 100, 100};
    QTest::newRow("one panel changes nothing") << 1 << 50 << QList<int>{100};
}

void TestWidgets::splitterFirstSize()
{
    QFETCH(int, panels);
    QFETCH(int, size);
    QFETCH(QList<int>, expected);
    HSplitter splitter(Qt::Horizontal);
    splitter.setHandleWidth(1);
    QList<int> initial;
    for (int i = 0; i < panels; ++i) {
        splitter.addWidget(new QWidget);
        initial << 100;
    }
    // Room for 100 pixels per panel plus one pixel for each handle between them: three panels need
    // 302. With an exact fit the splitter has no reason to scale the sizes.
    splitter.resize(100 * panels + (panels - 1), 50);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    splitter.setSizes(initial);
    // Confirms the starting sizes, so that a later mismatch can be blamed on setFirstSize().
    QCOMPARE(splitter.sizes(), initial);
    splitter.setFirstSize(size);
    QCOMPARE(splitter.sizes(), expected);
}

void TestWidgets::tableHeaderSheets_data()
{
    QTest::addColumn<unsigned>("headerMode");
    QTest::addColumn<QString>("sheet");
    // The leading space belongs to the expected sheet, since the texts are compared character by
    // character.
    QTest::newRow("bold headers") << 1u << " QHeaderView{font-weight:600;}";
    QTest::newRow("normal headers get no sheet") << 0u << "";
}

void TestWidgets::tableHeaderSheets()
{
    QFETCH(unsigned, headerMode);
    QFETCH(QString, sheet);
    Settings::instance()->setValue(idHeaderFontMode, headerMode);
    // The order matters: the mode is stored, the style rebuilt from it, and only then is the view
    // created, because its headers take the sheet on construction.
    AppStyle::instance()->rebuildStyle();
    HTableView view;
    QCOMPARE(view.horizontalHeader()->styleSheet(), sheet);
    QCOMPARE(view.verticalHeader()->styleSheet(), sheet);
}

void TestWidgets::tableSetupDefault()
{
    HTableView view;
    view.setupDefault();
    // isHidden() reports an explicit hide even though the view is never shown; isVisible() would
    // be false for both tables here and could not tell them apart.
    QVERIFY(view.verticalHeader()->isHidden());
    QCOMPARE(view.verticalHeader()->defaultSectionSize(), AppStyle::instance()->itemHeight());
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(view.viewport()->testAttribute(Qt::WA_Hover));

    HTableView list;
    list.setupDragList();
    QVERIFY(!list.verticalHeader()->isHidden());
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(list.dragEnabled() && list.acceptDrops() && list.showDropIndicator());
    // One call switches dragging, dropping and the drop indicator together.
    list.setDragDropEnabled(false);
    QVERIFY(!list.dragEnabled() && !list.acceptDrops() && !list.showDropIndicator());
}

void TestWidgets::tableFitHeightToRows()
{
    QStandardItemModel model(4, 2);
    HTableView view;
    // The model has to be set before a row can be hidden, as the row does not exist until then.
    view.setModel(&model);
    view.setupDefault();
    // Keeps the scroll bar out of the first two measurements, so each step adds just one part to
    // the height.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setRowHidden(2, true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int row = AppStyle::instance()->itemHeight();

    view.horizontalHeader()->hide();
    view.fitHeightToRows();
    // Four rows less the hidden one: with an item height of 20 this would be 60.
    QCOMPARE(view.height(), 3 * row); // the hidden row does not count
    // Equal limits mean the height is fixed, so a surrounding layout cannot stretch or shrink the
    // table.
    QCOMPARE(view.minimumHeight(), view.maximumHeight());

    view.horizontalHeader()->show();
    view.fitHeightToRows();
    QCOMPARE(view.height(), 3 * row + view.horizontalHeader()->height());

    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll bar needs the event loop to be laid out before its height can be counted.
    QCoreApplication::processEvents();
    view.fitHeightToRows();
    QCOMPARE(view.height(),
             3 * row + view.horizontalHeader()->height() + view.horizontalScrollBar()->height());
}

void TestWidgets::tableResetSelection()
{
    QStandardItemModel model(3, 1);
    HTableView view;
    view.setModel(&model);
    view.setupDefault();
    view.selectRow(1);
    QVERIFY(view.selectionModel()->hasSelection());
    view.resetSelection();
    QVERIFY(!view.selectionModel()->hasSelection());
    // The current index is kept apart from the selection in Qt, and clearing only the selection
    // would leave it valid.
    QVERIFY(!view.selectionModel()->currentIndex().isValid());

    HTableView empty; // no selection model: nothing to do
    empty.resetSelection();
}

void TestWidgets::treeHeaderStyle()
{
    Settings *settings = Settings::instance();
    AppStyle *style = AppStyle::instance();
    settings->setValue(idHeaderFontMode, 0u);
    style->rebuildStyle();
    // A view created in normal mode has no sheet at all, unlike one switched from bold to normal
    // further down, which gets an explicit weight of 400.
    HTreeView plain;
    QVERIFY(plain.header()->styleSheet().isEmpty());

    settings->setValue(idHeaderFontMode, 1u);
    style->rebuildStyle();
    HTreeView bold;
    QCOMPARE(bold.header()->styleSheet(), QStringLiteral(" QHeaderView{font-weight:600;}"));
    // This view was created before the mode changed; the call brings its header in line with the
    // rebuilt style.
    plain.updateHeaderStyle();
    QCOMPARE(plain.header()->styleSheet(), QStringLiteral(" QHeaderView{font-weight:600;}"));

    // Switching bold headers off replaces the bold sheet by the normal one.
    settings->setValue(idHeaderFontMode, 0u);
    style->rebuildStyle();
    bold.updateHeaderStyle();
    QCOMPARE(bold.header()->styleSheet(), QStringLiteral(" QHeaderView{font-weight:400;}"));
    // QMetaType::type() returns UnknownType for a name nobody has registered, so this passes only
    // if "QVector" was registered by then.
    QVERIFY(QMetaType::type("QVector") != QMetaType::UnknownType);
}

void TestWidgets::treeStateSurvivesRebuild_data()
{
    QTest::addColumn<bool>("restoreCurrent");
    QTest::newRow("with the current row") << true;
    QTest::newRow("branches only") << false;
}

void TestWidgets::treeStateSurvivesRebuild()
{
    QFETCH(bool, restoreCurrent);
    // Declared before the view so that it is destroyed after it.
    KeyedTree model;
    HTreeView view;
    view.setModel(&model);
    view.expand(model.find(10));
    // Key 12 is a child of 10, so the restored current row lies inside a branch that must be
    // expanded again as well.
    view.selectionModel()->setCurrentIndex(model.find(12), QItemSelectionModel::ClearAndSelect);

    // The state is stored in the model, not the view, and must be saved before the rebuild deletes
    // the items. Afterwards only values such as the keys can link old rows to new ones.
    view.saveExpandedState(&model);
    model.rebuild();
    // Proves that the reset really lost the expansion, so the checks below depend on the restore.
    QVERIFY(!view.isExpanded(model.find(10)));
    view.restoreExpandedState(&model, restoreCurrent);

    QVERIFY(view.isExpanded(model.find(10)));
    // Key 20 was never expanded, so restoring must not simply open every branch.
    QVERIFY(!view.isExpanded(model.find(20)));
    if (restoreCurrent) {
        QCOMPARE(view.currentIndex(), model.find(12));
        QVERIFY(view.selectionModel()->isSelected(model.find(12)));
    } else {
        // The reset cleared the current row, and without the request it stays cleared.
        QVERIFY(!view.currentIndex().isValid());
    }
    // The store is empty afterwards in both cases.
    for (int key : {10, 11, 12, 20, 21})
        QVERIFY(!model.isStoredExpanded(model.find(key)) && !model.isStoredCurrent(model.find(key)));
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
