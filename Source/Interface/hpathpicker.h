#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class HButton;

// A path line with a "choose" button. Mode 0 takes an existing file, 1 an existing folder,
// any other mode any non-empty typed text; a path that fails its mode is silently not taken.
class HPathPicker : public QWidget
{
    Q_OBJECT

public:
    explicit HPathPicker(QWidget *parent = nullptr);

    uchar mode() const { return m_mode; }
    void setMode(uchar mode) { m_mode = mode; }
    const QString &path() const { return m_path; }
    void setPath(const QString &path);
    const QString &filter() const { return m_filter; }
    void setFilter(const QString &filter) { m_filter = filter; }
    QLineEdit *lineEdit() const { return m_lineEdit; }
    HButton *button() const { return m_button; }

    void selectAll();

signals:
    void signalChanged();

private slots:
    void onButtonPressed();
    void onEditingFinished();

private:
    void accept(const QString &candidate);

    uchar m_mode = 1;
    QLineEdit *m_lineEdit;
    HButton *m_button;
    QString m_path;
    QString m_filter;
};
