/*
 * Lays a picture and a caption in one row on a coloured frame; widgets added to the row later land
 * right of the caption.
 */
#include "titlestrip.h"

#include "appstyle.h"

#include <QHBoxLayout>
#include <QLabel>

TitleStrip::TitleStrip(AppIcons::IconId icon, const QString &caption, QWidget *parent)
    : QFrame(parent), m_layout(new QHBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    setLineWidth(1);
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    QPalette strip = palette();
    strip.setBrush(QPalette::All, QPalette::Window, QBrush(AppStyle::instance()->color(3)));
    setPalette(strip);
    // Without this a plain child frame would not paint the window brush set above.
    setAutoFillBackground(true);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(1);

    const AppIcons *icons = AppIcons::instance();
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(icons->icon(icon).pixmap(icons->buttonIconSize()));
    m_layout->addWidget(iconLabel);
    auto *captionLabel = new QLabel(caption, this);
    // The caption takes the spare width, which pushes later widgets to the right edge.
    captionLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_layout->addWidget(captionLabel);
}
