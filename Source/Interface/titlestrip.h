#pragma once

#include "appicons.h"

#include <QFrame>

class QHBoxLayout;

// The raised strip at the top of the log and graph windows: the window's picture and caption,
// followed by the buttons the window adds to `strip()`.
class TitleStrip : public QFrame
{
public:
    TitleStrip(AppIcons::IconId icon, const QString &caption, QWidget *parent);

    QHBoxLayout *strip() const { return m_layout; }

private:
    QHBoxLayout *m_layout;
};
