/*
 * Builds the guide window: guideLines supplies the bilingual text, which the constructor puts in a
 * memo with an OK button below it.
 */
#include "Unit4.h"

namespace {

// Seven lines, English then Italian, exactly as the guide has always read (the tab and blanks included).
QStringList guideLines()
{
    // Neighbouring literals with no comma between them join into one entry, so a comma added or
    // lost changes the number of lines. The empty entry separates the two languages.
    return {
        QStringLiteral("Nolvar is a freeware software used for having a possibility to connect/disconnect to internet "
                       "in automatic way, \t"),
        QStringLiteral("through  a clock and a date setting,in this way is also possible to power off the computer."),
        QStringLiteral("To connect to internet in automatic way is important write name of connection, login name and "
                       "password."),
        QString(),
        QStringLiteral("Nolvar \u00e8 un software freeware che consente di impostare, attraverso la regolazione d'un "
                       "orologio e un datario, la connessione "),
        QStringLiteral("o disconnessione di interne,allo stesso modo \u00e8 possibile anche spegnare il computer"),
        QStringLiteral(
            "Per connettersi automatcamente a internet \u00e8 necessario scrivere il nome della connessione, "
            "il login e la password."),
    };
}

} // namespace

TForm4::TForm4(QWidget* parent)
    : InfoWindow("Form4", QStringLiteral("Guide"), {635, 223}, parent)
{
    // The memo ends at 8 + 145 = 153, six pixels above the button's top at 159.
    Memo1 = addMemo("Memo1", {5, 8, 620, 145}, guideLines());
    BitBtn1 = addOkButton("BitBtn1", 268, 159);
}
