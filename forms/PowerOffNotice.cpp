#include "PowerOffNotice.h"

#include "core/Schedule.h"
#include "forms/Look.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace forms {

namespace {
constexpr int ClientWidth = 320;
constexpr int ClientHeight = 116;

// A plain window is a nameless panel to a screen reader; as an alert it is announced when it shows.
QAccessibleInterface* noticeAccessible(const QString&, QObject* object)
{
    if (auto* notice = qobject_cast<TPowerOffNotice*>(object))
        return new QAccessibleWidget(notice, QAccessible::AlertMessage);
    return nullptr;
}

void installNoticeAccessible()
{
    QAccessible::installFactory(noticeAccessible);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installNoticeAccessible)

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
    // A screen reader speaks an alert's name, then its labels, the countdown's as it stands then; it does not
    // announce the countdown every second. A description would have the message and the hint spoken twice.
    setFixedSize(ClientWidth, ClientHeight);
}

void TPowerOffNotice::showTimeLeft(const QDateTime& deadline, const QDateTime& now)
{
    lblTimeLeft->setText(QStringLiteral("This PC powers off in %1 s").arg(core::secondsLeft(deadline, now)));
    lblTimeLeft->adjustSize();
}

void TPowerOffNotice::present(const QDateTime& deadline, const QDateTime& now, const core::FormatSettings& formats)
{
    showTimeLeft(deadline, now);
    setAccessibleName(core::powerOffMomentText(deadline, formats));
    // A Wayland client cannot raise a window the user has covered, but a window it maps anew comes on top with
    // the focus: a notice already shown is shown afresh.
    if (isVisible() && QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        hide();
    show();
    raise();
    activateWindow();
    // As a message box does: each request is announced, also one that finds the notice already open.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace forms
