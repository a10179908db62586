#pragma once

#include <QList>
#include <QWidget>
#include <memory>

class EditField;
class HParameter;
class QLabel;
class QLayout;
class ValueGuard;

// An editor with its caption. The editor form holds one value's field with its name above it
// (mode 0), to its left (mode 1) or no name at all (mode 2, the table cell editor); the list form
// holds one caption over a row of fields.
class PrField : public QWidget
{
    Q_OBJECT

public:
    enum Flag : uchar
    {
        flagList = 0x01,
        flagUnitText = 0x02
    };

    PrField(HParameter *parameter, QWidget *parent, uchar layoutMode);
    PrField(HParameter *parameter, int id, QWidget *parent, uchar layoutMode);
    // A cell editor of a device value, read and written through the device page's gate.
    PrField(HParameter *parameter, int id, std::shared_ptr<ValueGuard> guard, QWidget *parent, uchar layoutMode);
    // The list form.
    PrField(const QString &caption, QWidget *parent);

    void addField(HParameter *parameter);
    void setUnitText(const QString &text);
    void setUnitFromParameter(HParameter *parameter);
    void setLabelAlignment(int alignment);
    void refresh();
    void setFieldHeight(int height);

    HParameter *parameter() const;
    EditField *field() const { return m_field; }
    const QList<EditField *> &fields() const { return m_fields; }
    QLabel *label() const { return m_label; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    bool testFlag(uchar mask) const { return (m_flags & mask) != 0; }
    void setFlag(uchar mask, bool on);
    static void clearLayoutSpacing(QLayout *layout);

signals:
    void changed();
    void signalShow();

public slots:
    void selectAll();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build(HParameter *parameter, uchar layoutMode, std::shared_ptr<ValueGuard> guard);

    EditField *m_field = nullptr;
    QList<EditField *> m_fields;
    QLabel *m_label = nullptr;
    int m_id = -1;
    uchar m_flags = 0;
};
