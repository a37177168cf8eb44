#include "FocusAnnouncement.h"

#include <QAccessible>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace forms {

namespace {

// Installed only from a field's focus-in until Qt reports its focus to screen readers (or the event loop next
// runs): no other report is held back or reordered.
QPointer<QObject> enteringField;
QAccessible::UpdateHandler passOnTo = nullptr;

void stopHolding();

void holdBackUntilFocus(QAccessibleEvent* event)
{
    const QAccessible::Event type = event->type();
    if (event->object() == enteringField) {
        if (type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged)
            return; // read with the focus, which follows
        if (type == QAccessible::Focus)
            stopHolding();
    }
    if (passOnTo) {
        passOnTo(event);
        return;
    }
    // Without a handler, Qt hands the report to the platform's screen-reader bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    if (enteringField)
        QAccessible::installUpdateHandler(holdBackUntilFocus);
}

void stopHolding()
{
    if (!enteringField)
        return;
    enteringField = nullptr;
    QAccessible::installUpdateHandler(passOnTo);
}

class FocusInWatcher : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && QAccessible::isActive() && !enteringField) {
            enteringField = watched;
            passOnTo = QAccessible::installUpdateHandler(holdBackUntilFocus);
            QTimer::singleShot(0, watched, [] { stopHolding(); });
        }
        return false;
    }
};

} // namespace

void announceFocusFirst(QLineEdit* edit)
{
    edit->installEventFilter(new FocusInWatcher(edit));
}

} // namespace forms
