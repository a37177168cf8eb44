#pragma once

#include "core/FormatSettings.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace forms {

/**
 * The warning shown while a power-off this program asked for counts down: the request's message, the seconds
 * left and a button that cancels it. Not modal, above other windows, and not tied to the main window, so it shows
 * even while that one is minimised. Closing it leaves the power-off pending, as its text says.
 */
class TPowerOffNotice : public QWidget {
    Q_OBJECT
public:
    explicit TPowerOffNotice(const QString& message);

    /** Shows the seconds left until `deadline` as they stand at `now`. */
    void showTimeLeft(const QDateTime& deadline, const QDateTime& now);
    /**
     * Shows the notice above other windows at once, counting down to `deadline` from `now`, or brings it back on
     * top where it already shows, and has screen readers announce it as an alert named by the moment
     * ("This PC powers off at ...", in `formats`).
     */
    void present(const QDateTime& deadline, const QDateTime& now, const core::FormatSettings& formats);

    QLabel* lblMessage;
    QLabel* lblTimeLeft;
    QLabel* lblHint;
    QPushButton* btnCancel;
};

} // namespace forms
