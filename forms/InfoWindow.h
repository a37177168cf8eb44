#pragma once

#include <QDialog>

#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace forms {

/**
 * What the three information windows share: sizeable, the design look, an OK button that closes with the modal
 * result OK, and coming back where it was last closed, with its contents untouched.
 */
class InfoWindow : public QDialog {
    Q_OBJECT
public:
    void setVisible(bool visible) override;

protected:
    InfoWindow(const char* name, const QString& caption, QSize clientSize, QWidget* parent);

    /** The OK kind of button: caption and glyph, 77 x 27, MS Sans Serif 11 px bold, the default button. */
    QPushButton* addOkButton(const char* name, int x, int y);
    /** A read-only memo with both scroll bars and no wrapping. */
    QPlainTextEdit* addMemo(const char* name, QRect geometry, const QStringList& lines);

private:
    std::optional<QPoint> m_lastPosition;
};

} // namespace forms
