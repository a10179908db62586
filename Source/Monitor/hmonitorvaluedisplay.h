#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

// A tile of the monitor page: a header strip with the variable's caption and a colour box in its
// graph's colour, and below it the last value in large type with its units. Painted through the
// application style, so it follows the colour scheme.
class HMonitorValueDisplay : public QWidget
{
    Q_OBJECT

public:
    HMonitorValueDisplay(const QString &caption, int key, QWidget *parent = nullptr);

    int key() const { return m_key; }
    const QString &caption() const { return m_caption; }
    int headerHeight() const { return m_headerHeight; }
    const QFont &valueFont() const { return m_valueFont; }

    // Each repaints the tile when what it shows changes.
    void setValue(double value);
    void setUnit(const QString &units);
    void setDecimals(int decimals);
    // Why the value is not current (a device gone, another one at its address, no line): the tile
    // shows "-" with this word instead of a value. Empty for a current value.
    void setAbsence(const QString &text);
    const QString &absence() const { return m_absence; }
    void setColor(const QColor &color);
    const QColor &color() const { return m_color; }

    QSize sizeHint() const override;
    // "-" without a current value; otherwise the value with the stored decimals, a blank and the
    // units.
    QString valueText() const;

signals:
    void signalValueChanged(double value);
    void signalClicked();

public slots:
    void onValueChanged(double value);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Repaints when the value's line shows other text than it last did.
    void showText();
    // The frame and the header, painted through the style once for a size, state and colour.
    const QPixmap &frame();

    int m_key;
    double m_value;
    int m_headerHeight;
    int m_decimals = 7;
    QColor m_color;
    QIcon m_icon;
    QString m_caption;
    QString m_units;
    QString m_absence;
    QSize m_sizeHint{-1, -1};
    QFont m_valueFont;
    // What the value's line shows: the value text and the absence word.
    QString m_shown;
    QPixmap m_frame;
    int m_frameState = 0;
};
