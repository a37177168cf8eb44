#pragma once

#include "forms/InfoWindow.h"
#include "system/System.h"

class QFrame;
class QLabel;
class QPushButton;

/** The author's details with the mail link; shown modally from the "&?" menu, hidden when closed. */
class TFrmAutore : public forms::InfoWindow {
    Q_OBJECT
public:
    /** `system` opens the mail link and must outlive the window. */
    explicit TFrmAutore(os::System& system, QWidget* parent = nullptr);

    /** The address the mail link writes to, fixed when the program is built. */
    static QString mailAddress();

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* OKButton;

public slots:
    void Label3Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    os::System& m_system;
};
