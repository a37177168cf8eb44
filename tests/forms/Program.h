#pragma once

#include "forms/Infosw.h"
#include "forms/Unit1.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"

#include "forms/Dialogs.h"
#include "support/Fakes.h"

namespace testing {

inline const QDateTime Start(QDate(2026, 12, 13), QTime(14, 5, 7));

/** The program as start-up leaves it: the main window, built against fakes, and the hidden information windows. */
template <typename ClockT> struct BasicProgram {
    BasicProgram(FakeSystem preset, ClockT startClock)
        : system(std::move(preset))
        , clock(std::move(startClock))
    {
        form.setInformationWindows([this] { return &infoSw; }, [this] { return &autore; }, [this] { return &guide; });
    }

    FakeSystem system;
    ClockT clock;
    TForm1 form{system, clock};
    TFrmInfoSw infoSw;
    TFrmAutore autore{system};
    TForm4 guide;
};

/** Started at `Start` on a clock that stands still unless told otherwise. */
struct Program : BasicProgram<FakeClock> {
    explicit Program(FakeSystem preset = {}, FakeClock startClock = FakeClock(Start))
        : BasicProgram(std::move(preset), std::move(startClock))
    {}
};

/** The texts ShowMessage is asked to show while it lives, in order, instead of boxes. */
struct Messages {
    Messages()
    {
        forms::setShowMessageHook([this](const QString& text) { shown << text; });
    }
    ~Messages() { forms::setShowMessageHook({}); }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    QStringList shown;
};

} // namespace testing
