/*
 * Base for dialogs that are hidden rather than destroyed when closed, so one object can be shown
 * repeatedly. The constructor sets the identity, look and size, and derived windows then add their
 * memo and button as children, which Qt deletes with the window. No layout manages them, so they
 * keep their pixel geometry when the window is resized.
 */
#include "InfoWindow.h"

#include "forms/Look.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace forms {

InfoWindow::InfoWindow(const char* name, const QString& caption, QSize clientSize, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    applyDesignLook(this);
    resize(clientSize);
}

void InfoWindow::setVisible(bool visible)
{
    // The first showing is placed by the system; later ones come back where the user left the window.
    if (visible && m_lastPosition)
        move(*m_lastPosition);
    else if (!visible && isVisible())
        m_lastPosition = pos();
    // Comes last: the position is read while the window is still shown, and set before it appears.
    // Hiding an already hidden window leaves the stored position alone.
    QDialog::setVisible(visible);
}

QPushButton* InfoWindow::addOkButton(const char* name, int x, int y)
{
    auto* button = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, 77, 27);
    button->setFont(buttonFont());
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(palette);
    button->setDefault(true);
    // accept() hides the dialog and ends a running exec() with Accepted.
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    return button;
}

QPlainTextEdit* InfoWindow::addMemo(const char* name, QRect geometry, const QStringList& lines)
{
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setGeometry(geometry);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setPlainText(lines.join(u'\n'));
    return memo;
}

} // namespace forms
