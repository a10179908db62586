#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>

class HParameter;
class QComboBox;
class QHBoxLayout;
class ValueGuard;

// The editor of one typed value: an input widget chosen by the value's type, filled from the
// value, and writing every accepted change straight into it. Typed fields (numbers, single-line
// texts, times, dates, addresses) commit when the editing finishes; choices commit at once.
class EditField : public QWidget
{
    Q_OBJECT

public:
    explicit EditField(QWidget *parent = nullptr);
    EditField(HParameter *parameter, QWidget *parent = nullptr);
    // A device value: every read and write goes through the device page's gate.
    EditField(HParameter *parameter, std::shared_ptr<ValueGuard> guard, QWidget *parent = nullptr);

    void build(HParameter *parameter);
    // Shows the value's present content; writes nothing.
    void rebuild();
    void selectAll();
    // Drops what was typed and not yet taken: the end of the editing that follows writes nothing.
    void cancelEdit();
    void setEditorPalette(const QPalette &palette);

    HParameter *parameter() const { return m_parameter; }
    QWidget *inputWidget() const { return m_widget; }

    // What the editor writes is the user's edit; a procedure's window clears it (its values are
    // the procedure's).
    bool marksUserEdit = true;
    // When set and true, a finished editing writes nothing and the field shows the value again
    // (a device page while a procedure runs on its device).
    std::function<bool()> refusesEdits;

    // The validator's pattern of the address line: four numbers 0 to 255, leading zeros allowed.
    static QString addressPattern();

signals:
    void changed();
    void signalApply();

public slots:
    void onEdit();
    void onValueChangeStart();
    void onValueChangeFinish();
    void onListItemRemove(QString txtData);

private:
    void init();
    // Fills the widget from the value, with the value's owner locked; false when it is gone.
    bool fill(HParameter *parameter, bool created);
    // Writes the widget into the value; false when nothing was written.
    bool write();
    // Tells the user why a typed value was not taken as typed, once the editing has ended.
    void reportRefusal(const QString &text);
    // The notice of a number brought into the limits of its field.
    static QString clampedText(const HParameter &parameter, const QString &typed, const QString &bottom,
                               const QString &top, const QString &taken);
    static void addColorItem(QComboBox *box, const QColor &color);
    static void addWidthItem(QComboBox *box, int width);

    HParameter *m_parameter = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QWidget *m_widget = nullptr;
    int m_widgetType = -1;
    bool m_changePending = false;
    bool m_building = true;
    std::shared_ptr<ValueGuard> m_guard;
};
