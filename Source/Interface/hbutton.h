#pragma once

#include <QIcon>
#include <QPushButton>

// The program's push button: a key for the creating page, a highlight flag and a minimum size
// that follows the program's item height.
class HButton : public QPushButton
{
    Q_OBJECT

public:
    enum Flag : uchar
    {
        flagHighlighted = 0x01
    };

    explicit HButton(QWidget *parent = nullptr);
    HButton(const QString &text, QWidget *parent = nullptr);
    HButton(const QString &text, uchar key, QWidget *parent = nullptr);
    HButton(const QString &text, uchar key, const QIcon &icon, QWidget *parent = nullptr);

    uchar key() const { return m_key; }
    void setKey(uchar key) { m_key = key; }
    void setKeyAndText(uchar key, const QString &text);

    uchar flags() const { return m_flags; }
    bool testFlags(uchar mask) const { return (m_flags & mask) != 0; }
    void setFlags(uchar mask, bool on);
    void setHighlighted(bool on);

    // Mode 1: text only; 2: text and icon, tight; 0: text and icon. Other modes change nothing.
    void updateMinimumSize(int mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void init(uchar key);

    uchar m_key = 0;
    uchar m_flags = 0;
};
