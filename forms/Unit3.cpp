/*
 * Builds a fixed-layout window whose third label serves as a mail link. The constructor makes the
 * window that label's event filter. A left click caught there runs Label3Click, which puts
 * "mailto:" before the compile-time address and passes the link to the system service.
 */
#include "Unit3.h"

#include "forms/Look.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#ifndef NOLVAR_MAIL_ADDRESS
// The build may define another address, but QStringLiteral needs it as a quoted literal.
#define NOLVAR_MAIL_ADDRESS "nolvar@example.org"
#endif

TFrmAutore::TFrmAutore(os::System& system, QWidget* parent)
    : InfoWindow("FrmAutore", QStringLiteral("Autor Info"), {370, 206}, parent)
    , m_system(system)
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(72, 19, 233, 150);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

    Label1 = forms::makeLabel(Panel1, "Label1", 16, 24, QStringLiteral("The Nolvar developers"));
    Label2 = forms::makeLabel(Panel1, "Label2", 16, 56, QStringLiteral("\u00a9 2026 The Nolvar developers"));
    Label3 = forms::makeLabel(Panel1, "Label3", 16, 88, QStringLiteral("Send me an e-mail"));
    QFont linkFont = forms::designFont(16, true);
    linkFont.setUnderline(true);
    Label3->setFont(linkFont);
    Label3->setGeometry(16, 88, 152, 19);
    QPalette palette = Label3->palette();
    // Without a colour group, setColor changes them all, so the link looks the same in an inactive
    // window.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Active, QPalette::Highlight));
    Label3->setPalette(palette);
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);

    OKButton = addOkButton("OKButton", 141, 175);
}

QString TFrmAutore::mailAddress()
{
    return QStringLiteral(NOLVAR_MAIL_ADDRESS);
}

bool TFrmAutore::eventFilter(QObject* watched, QEvent* event)
{
    // A label has no click of its own: a left-button release over it is the click.
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt sends the release to the label that was pressed even if the cursor has left it, so
        // the rectangle test drops those: at 152 by 19, (151, 18) counts and (152, 18) does not.
        if (mouse->button() == Qt::LeftButton && Label3->rect().contains(mouse->position().toPoint())) {
            Label3Click();
            return true;
        }
    }
    return InfoWindow::eventFilter(watched, event);
}

// Handed to the desktop, which opens the mail program on its own; the window stays as it is.
void TFrmAutore::Label3Click()
{
    m_system.openLink(QStringLiteral("mailto:") + mailAddress(), window()->windowHandle());
}
