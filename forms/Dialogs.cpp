/*
 * Shows a message in a modal box, or passes it to a replacement function while one is set.
 */
#include "Dialogs.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace forms {

namespace {
// Built on first call, so a hook may be set even during static initialisation.
std::function<void(const QString&)>& hook()
{
    static std::function<void(const QString&)> instance;
    return instance;
}
} // namespace

void setShowMessageHook(std::function<void(const QString&)> h)
{
    hook() = std::move(h);
}

void ShowMessage(const QString& text)
{
    if (hook()) {
        hook()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ShowMessage"));
    box.exec();
}

} // namespace forms
