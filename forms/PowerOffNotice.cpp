#include "PowerOffNotice.h"

#include "core/Schedule.h"
#include "forms/Look.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace forms {

namespace {
constexpr int ClientWidth = 320;
constexpr int ClientHeight = 116;
} // namespace

TPowerOffNotice::TPowerOffNotice(const QString& message)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PowerOffNotice"));
    setWindowTitle(QCoreApplication::applicationName());
    applyDesignLook(this);
    // The main window alone decides when the program ends; a notice left open must not keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);

    lblMessage = makeLabel(this, "lblMessage", 16, 14, message, true);
    lblTimeLeft = makeLabel(this, "lblTimeLeft", 16, 38, QString(), true);
    lblHint = makeLabel(this, "lblHint", 16, 60, QStringLiteral("Closing this notice does not cancel the power-off."));
    btnCancel = new QPushButton(QStringLiteral("&Cancel power-off"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(16, 84, 121, 23);
    btnCancel->setDefault(true);
    setFixedSize(ClientWidth, ClientHeight);
}

void TPowerOffNotice::showTimeLeft(const QDateTime& deadline, const QDateTime& now)
{
    lblTimeLeft->setText(QStringLiteral("This PC powers off in %1 s").arg(core::secondsLeft(deadline, now)));
    lblTimeLeft->adjustSize();
}

void TPowerOffNotice::present()
{
    // A Wayland client cannot raise a window the user has covered, but a window it maps anew comes on top with
    // the focus: a notice already shown is shown afresh.
    if (isVisible() && QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        hide();
    show();
    raise();
    activateWindow();
}

} // namespace forms
