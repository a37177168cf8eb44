/*
 * Builds an information window from a version label, a read-only licence text and an OK button,
 * all at fixed pixel positions. The base class constructor runs first with the name, caption and
 * size; its helpers then create the memo and the button. The licence is a list of lines that the
 * memo joins into one text. FormCreate is called last, when the children exist.
 */
#include "Infosw.h"

#include "forms/Look.h"

#include <QLabel>

namespace {

// The usage licence: a heading, then the Italian and the English half, each closed by its copyright line.
QStringList licenceLines()
{
    // Each entry is one line of the memo, which does not wrap, so long sentences are split by hand
    // over several entries and an empty QString() gives a blank line. Adjacent literals within one
    // QStringLiteral join into a single line.
    return {
        QStringLiteral("\t\t\t") + QString(54, u' ') + QStringLiteral("ITALIAN AND ENGLISH INFO"),
        QString(),
        QStringLiteral("LICENZA D'USO"),
        QString(),
        QStringLiteral(
            "Nolvar \u00e8 un software freeware: pu\u00f2 essere usato e copiato gratuitamente, da chiunque e "
            "per qualsiasi scopo,"),
        QStringLiteral("a condizione che le copie siano complete e non modificate e che nessuno chieda un compenso per "
                       "esse."),
        QString(),
        QStringLiteral("Il software \u00e8 fornito \"cos\u00ec com'\u00e8\", senza alcuna garanzia, esplicita o "
                       "implicita, di funzionamento,"),
        QStringLiteral("di commerciabilit\u00e0 o di idoneit\u00e0 a un uso particolare."),
        QString(),
        QStringLiteral("In nessun caso gli autori saranno responsabili di danni diretti o indiretti, perdite di dati, "
                       "connessioni"),
        QStringLiteral(
            "mancate o spegnimenti del computer derivanti dall'uso o dall'impossibilit\u00e0 di usare questo "
            "software."),
        QString(),
        QStringLiteral("Chi usa Nolvar accetta queste condizioni."),
        QString(),
        QStringLiteral("Copyright (C) 2026 The Nolvar developers"),
        QString(),
        QString(),
        QStringLiteral("LICENCE"),
        QString(),
        QStringLiteral("Nolvar is freeware: anyone may use and copy it free of charge, for any purpose,"),
        QStringLiteral(
            "provided that the copies are complete and unmodified and that nobody asks for payment for them."),
        QString(),
        QStringLiteral("The software is provided \"as is\", without any warranty, express or implied, that it works,"),
        QStringLiteral("that it is merchantable or that it is fit for a particular purpose."),
        QString(),
        QStringLiteral(
            "In no event shall the authors be liable for any direct or indirect damage, loss of data, missed"),
        QStringLiteral(
            "connections or shutdowns of the computer arising from the use of, or the inability to use, this "
            "software."),
        QString(),
        QStringLiteral("Whoever uses Nolvar accepts these terms."),
        QString(),
        QString(),
        QString(),
        QStringLiteral("Copyright (C) 2026 The Nolvar developers"),
    };
}

} // namespace

TFrmInfoSw::TFrmInfoSw(QWidget* parent)
    : InfoWindow("FrmInfoSw", QStringLiteral("Fendrasto info"), {785, 423}, parent)
{
    // The three member pointers have no initialisers, so code that reads them must come after
    // these assignments.
    Label1 = forms::makeLabel(this, "Label1", 8, 8, QStringLiteral("Nolvar Vers 1.0"));
    // The memo ends at 8 + 769 = 777, leaving 8 px of the 785 px width, and at 27 + 358 = 385, 6
    // px above the button, so a change to one geometry affects the others.
    Memo1 = addMemo("Memo1", {8, 27, 769, 358}, licenceLines());
    OKButton = addOkButton("OKButton", 335, 391);
    FormCreate();
}

// Nothing to prepare: the window is complete once built.
void TFrmInfoSw::FormCreate() {}
