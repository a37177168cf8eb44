// Writes the dialer commands that the Windows check starts under Wine, built by core exactly as the program
// builds them, each with the arguments the dialer must receive (format: cross/smoke.cpp).

#include "core/DialCommand.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

struct Fields {
    QString entry, user, password;
};

const Fields cases[] = {
    {"Home", "anna", ""},
    {"", "", ""},
    {"My Provider", "anna maria", "pass word"},
    {"Say \"hi\"", "back\\slash", "ends in\\"},
    {"C:\\dir\\", "\\\\server\\\"q", "tab\there"},
    {"quote at end\"", "\"", "\\\""},
    {"two  blanks ", " ", "\"\""},
    {"-a", "--show-secrets", "a&b|c>d^e%PATH%!"},
    {"Caffè Ünïcode", "日本語", "pässwörd€"},
    // Outside the Basic Multilingual Plane: two UTF-16 units each.
    {"😀 smile", "𝄞", "x😀"},
};

QByteArray caseLine(const core::DialCommand& command, const QStringList& received)
{
    const QStringList commandPart = {command.verb, command.workingDirectory, QString::number(command.showCommand),
                                     command.parameters};
    return (commandPart.join(u'\x1f') + u'\x1e' + received.join(u'\x1f')).toUtf8() + '\n';
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_cases FILE\n");
        return 1;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    for (const Fields& fields : cases) {
        const auto command = core::connectCommand(fields.entry, fields.user, fields.password, core::Platform::Windows);
        if (!command.refusal.isEmpty()) {
            std::fprintf(stderr, "refused: %s\n", qPrintable(fields.entry));
            return 1;
        }
        file.write(caseLine(command, {fields.entry, fields.user, fields.password}));
    }
    file.write(caseLine(core::disconnectCommand(core::Platform::Windows), {QStringLiteral("/DISCONNECT")}));
    return file.flush() ? 0 : 1;
}
