// Without the faces the window is designed with, every button still shows its whole caption with the margins of
// the design: a button grows by what the face at hand needs more, and the frames and the window hold the rows. Run with
// Wine's font folder hidden, so a close sans-serif stands in for Tahoma.
#include "LayoutChecks.h"
#include "Program.h"

#include "forms/Look.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QStyleOptionButton>
#include <QTest>

using testing::checkRowsAndFrames;
using testing::Program;

class TestCaptionFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void captionsShowWholeInAStandInFace();
};

void TestCaptionFit::initTestCase()
{
    forms::loadDesignFonts();
    QApplication::setFont(forms::designFont());
    QVERIFY2(!QFontDatabase::families().contains(QStringLiteral("Tahoma")),
             "the design face must be hidden for this test (a private mount over /usr/share/wine/fonts)");
}

void TestCaptionFit::captionsShowWholeInAStandInFace()
{
    Program p;
    p.form.show();
    QApplication::processEvents();
    int widest = 0;
    for (const forms::ScheduleRow& row : p.form.scheduleRows()) {
        QPushButton* button = row.button;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int caption = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        QVERIFY2(caption <= contents.width(), qPrintable(QStringLiteral("%1 (\"%2\", %3 px) in %4 px")
                                                             .arg(button->objectName(), button->text())
                                                             .arg(caption)
                                                             .arg(contents.width())));
        // And with the room the design gives it: in Tahoma the captions leave 10 px or more of their 97-px buttons,
        // which a wider face keeps (the buttons grew only to the frame before, and "D" and "P" touched it).
        QVERIFY2(button->width() - caption >= 10, qPrintable(QStringLiteral("%1: %2 px of caption in a %3-px button")
                                                                 .arg(button->objectName())
                                                                 .arg(caption)
                                                                 .arg(button->width())));
        widest = std::max(widest, button->width());
    }
    // The stand-in face is wider than the design's 97 px allow for some caption: this case is what is tested.
    QVERIFY2(widest > 97, "no button needed to grow in the stand-in face");
    checkRowsAndFrames(p.form);
    QDir().mkpath(QStringLiteral(NOLVAR_SCREENSHOT_DIR));
    p.form.grab().save(QStringLiteral(NOLVAR_SCREENSHOT_DIR "/window-without-design-faces.png"));
}

QTEST_MAIN(TestCaptionFit)
#include "tst_captionfit.moc"
